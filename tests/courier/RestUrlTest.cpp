/*
 * Tests the REST request helpers. joinRequestUrl trims whitespace around the base, drops leading
 * slashes from the resource, puts one slash between them, and adds a query after "?".
 * percentEncode leaves only letters, digits and "-._~" and writes every other UTF-8 byte as %XX;
 * formEncode differs only in writing a space as "+". encodeQuery and encodeForm join Field
 * parameters in their given order and skip headers. decodeBody follows the Content-Type charset,
 * strips a UTF-8 byte order mark, and uses UTF-8 when the charset is absent or unknown.
 */
#include "TestPrinters.h"
#include "courier/RestRequest.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase
{
    const char* base;
    const char* resource;
    const char* expected;

    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.base << " + " << c.resource; }
};

class RequestUrl : public ::testing::TestWithParam<UrlCase>
{ };

TEST_P(RequestUrl, JoinsBaseAndPath)
{
    const UrlCase& c = GetParam();
    EXPECT_EQ(joinRequestUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.resource)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestUrl,
    ::testing::Values(UrlCase { "https://api.fancourier.ro", "/login", "https://api.fancourier.ro/login" },
                      UrlCase { "https://api.fancourier.ro/", "/login", "https://api.fancourier.ro/login" },
                      UrlCase { "https://api.fancourier.ro", "reports/awb/tracking",
                                "https://api.fancourier.ro/reports/awb/tracking" },
                      UrlCase { "https://api.fancourier.ro/", "reports/awb/tracking",
                                "https://api.fancourier.ro/reports/awb/tracking" },
                      UrlCase { "  http://h:8080/api/ \t", "//awb/label", "http://h:8080/api/awb/label" },
                      UrlCase { "http://h//", "/x", "http://h//x" }));

// The query is passed already encoded and is appended as is.
TEST(RequestUrl, QueryFollowsAQuestionMark)
{
    EXPECT_EQ(joinRequestUrl(QStringLiteral("http://h/"), QStringLiteral("/awb"), "clientId=1&awb=2"),
              QStringLiteral("http://h/awb?clientId=1&awb=2"));
}

struct EncodeCase
{
    const char* text;
    const char* percent;
    const char* form;

    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.text; }
};

class FieldEncoding : public ::testing::TestWithParam<EncodeCase>
{ };

// Both encoders are checked on the same text, so their only difference shows in the space case:
// "%20" against "+".
TEST_P(FieldEncoding, EncodesAllButUnreservedCharacters)
{
    const EncodeCase& c = GetParam();
    EXPECT_EQ(percentEncode(QString::fromUtf8(c.text)), QByteArray(c.percent));
    EXPECT_EQ(formEncode(QString::fromUtf8(c.text)), QByteArray(c.form));
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldEncoding,
                         ::testing::Values(EncodeCase { "clienttest", "clienttest", "clienttest" },
                                           EncodeCase { "Abc123", "Abc123", "Abc123" },
                                           EncodeCase { "awbs[]", "awbs%5B%5D", "awbs%5B%5D" },
                                           EncodeCase { "p&a=s+s%", "p%26a%3Ds%2Bs%25", "p%26a%3Ds%2Bs%25" },
                                           EncodeCase { "a b", "a%20b", "a+b" }, EncodeCase { "-._~", "-._~", "-._~" },
                                           EncodeCase { "ș", "%C8%99", "%C8%99" }, EncodeCase { "", "", "" }));

// "1&pdf=0" as a value is encoded whole, so it cannot split into a second field. The Authorization
// header appears in neither output.
TEST(FieldEncoding, FieldsJoinInOrderAndSkipOtherParameters)
{
    const QList<RestParam> params {
        { RestParam::Kind::Header, QStringLiteral("Authorization"), QStringLiteral("Bearer x") },
        { RestParam::Kind::Field, QStringLiteral("clientId"), QStringLiteral("7032158") },
        { RestParam::Kind::Field, QStringLiteral("awbs[]"), QStringLiteral("1&pdf=0") },
        { RestParam::Kind::Field, QStringLiteral("language"), QStringLiteral("ro") },
    };
    EXPECT_EQ(encodeQuery(params), QByteArray("clientId=7032158&awbs%5B%5D=1%26pdf%3D0&language=ro"));
    EXPECT_EQ(encodeForm(params), QByteArray("clientId=7032158&awbs%5B%5D=1%26pdf%3D0&language=ro"));
}

TEST(BodyDecoding, FollowsTheCharsetOfTheContentType)
{
    const QByteArray utf8 = QStringLiteral("Livrat în Iași").toUtf8();
    EXPECT_EQ(decodeBody(utf8, "application/json"), QStringLiteral("Livrat în Iași"));
    EXPECT_EQ(decodeBody(utf8, ""), QStringLiteral("Livrat în Iași"));
    // A quoted charset name is accepted.
    EXPECT_EQ(decodeBody(utf8, "application/json; charset=\"UTF-8\""), QStringLiteral("Livrat în Iași"));
    EXPECT_EQ(decodeBody("\xEF\xBB\xBF{}", "application/json"), QStringLiteral("{}"));
    EXPECT_EQ(decodeBody("Bra\xEEla", "text/plain; charset=ISO-8859-1"), QStringLiteral("Braîla"));
    // An unknown charset falls back to UTF-8 rather than failing.
    EXPECT_EQ(decodeBody(utf8, "text/plain; charset=no-such-charset"), QStringLiteral("Livrat în Iași"));
}

} // namespace
