#include "documents/JsonPrettyPrinter.h"

#include <gtest/gtest.h>

namespace {

struct JsonCase
{
    const char* name;
    const char* input;
    const char* expected;
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name instead of a byte
// dump of the struct.
void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.name;
}

class JsonPrettyPrinterTest : public ::testing::TestWithParam<JsonCase>
{ };

TEST_P(JsonPrettyPrinterTest, LaysOutAsExpected)
{
    // Both sides are compared as UTF-8 std::string. The unicode case's characters are therefore
    // checked as bytes.
    EXPECT_EQ(prettyPrintJson(QString::fromUtf8(GetParam().input)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, JsonPrettyPrinterTest,
    ::testing::Values(
        JsonCase { "nested",
                   R"({"info":{"service":"Standard","packages":{"parcel":1}},"awbs":[{"nr":"A1","ok":true},null]})",
                   "{\n"
                   "    \"info\": {\n"
                   "        \"service\": \"Standard\",\n"
                   "        \"packages\": {\n"
                   "            \"parcel\": 1\n"
                   "        }\n"
                   "    },\n"
                   "    \"awbs\": [\n"
                   "        {\n"
                   "            \"nr\": \"A1\",\n"
                   "            \"ok\": true\n"
                   "        },\n"
                   "        null\n"
                   "    ]\n"
                   "}" },
        JsonCase { "empty_object_and_array", R"({"o":{},"a":[],"x":[{}]})",
                   "{\n    \"o\": {},\n    \"a\": [],\n    \"x\": [\n        {}\n    ]\n}" },
        // Numbers exactly as written, also beyond 64 bits.
        JsonCase { "numbers", R"({"weight":1.50,"big":12345678901234567890,"neg":-0.0,"exp":1E+2,"int":-7})",
                   "{\n    \"weight\": 1.50,\n    \"big\": 12345678901234567890,\n    \"neg\": -0.0,\n"
                   "    \"exp\": 1E+2,\n    \"int\": -7\n}" },
        JsonCase { "member_order_kept", R"({"z":1,"a":2,"m":3})", "{\n    \"z\": 1,\n    \"a\": 2,\n    \"m\": 3\n}" },
        JsonCase { "unicode", "{\"nume\":\"\u0218tefan \\u0103\\ud83d\\ude00\"}",
                   "{\n    \"nume\": \"\u0218tefan \u0103\U0001F600\"\n}" },
        JsonCase { "escapes_stay_valid", R"(["a\"b\\c\n\t\/\u0001"])", "[\n    \"a\\\"b\\\\c\\n\\t/\\u0001\"\n]" },
        JsonCase { "already_pretty", "{\n  \"a\" : [ 1 ,2 ]\n}\n", "{\n    \"a\": [\n        1,\n        2\n    ]\n}" },
        JsonCase { "scalar", R"("text")", R"("text")" },
        // Anything that is not one JSON value comes back as it was.
        JsonCase { "empty", "", "" }, JsonCase { "missing_value", R"({"a":})", R"({"a":})" },
        JsonCase { "trailing_text", R"({"a":1} x)", R"({"a":1} x)" },
        JsonCase { "trailing_comma", R"([1,2,])", R"([1,2,])" }, JsonCase { "not_json", "Eroare 500", "Eroare 500" },
        JsonCase { "bad_surrogate", R"(["\ud800"])", R"(["\ud800"])" }));

} // namespace
