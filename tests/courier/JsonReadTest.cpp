/*
 * Tests JsonRead, which parses text once and looks up values by a dotted path with bracketed array
 * indices. text() returns the literal of a scalar as written: numbers keep their spelling, as in
 * 30.50 and 1E5; booleans and null come out as words; strings come out unescaped. It returns
 * nothing for objects, arrays, missing members, bad indices and malformed paths. find() returns
 * the node itself, arrays included. Text that is not JSON is invalid and finds nothing. Valid JSON
 * whose root is not an object gives no text.
 */
#include "courier/JsonRead.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

namespace {

// One document holding every JSON value kind, an escaped string, nested objects, and arrays inside
// arrays, which the path cases walk through.
const char* const sample = R"({"status":"success","n":2332300120218,"f":30.50,"e":1E5,"neg":-0,"t":true,"z":false,
"nul":null,"s":"a\"b\u0103\n","obj":{"k":"v"},"data":[{"events":[{"id":"C0"},{"id":12}],"message":"m"},[7,8]]})";

struct PathCase
{
    const char* path;
    std::optional<const char*> expected; // nullopt: nothing found, or no textual value

    // Lets gtest name each parameter by its path rather than by raw bytes.
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }
};

class JsonReadPath : public ::testing::TestWithParam<PathCase>
{ };

TEST_P(JsonReadPath, TextualValue)
{
    const JsonRead json(QString::fromUtf8(sample));
    ASSERT_TRUE(json.isObject());
    const std::optional<QString> value = json.text(QString::fromUtf8(GetParam().path));
    // The expected value is compared as an optional, so an empty string result would not pass for
    // "nothing found".
    if (GetParam().expected)
        EXPECT_EQ(value, std::optional<QString>(QString::fromUtf8(*GetParam().expected)));
    else
        EXPECT_EQ(value, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonReadPath,
                         ::testing::Values(PathCase { "status", "success" }, PathCase { "n", "2332300120218" },
                                           PathCase { "f", "30.50" }, PathCase { "e", "1E5" }, PathCase { "neg", "-0" },
                                           PathCase { "t", "true" }, PathCase { "z", "false" },
                                           PathCase { "nul", "null" }, PathCase { "s", "a\"bă\n" },
                                           PathCase { "obj.k", "v" }, PathCase { "data[0].events[1].id", "12" },
                                           PathCase { "data[0].message", "m" }, PathCase { "data[1][1]", "8" },
                                           PathCase { "obj", std::nullopt },
                                           PathCase { "data[0].events", std::nullopt },
                                           PathCase { "missing", std::nullopt }, PathCase { "data[2]", std::nullopt },
                                           PathCase { "data[x]", std::nullopt }, PathCase { "data[0", std::nullopt },
                                           PathCase { "obj[0]", std::nullopt }, PathCase { "s.k", std::nullopt },
                                           PathCase { "", std::nullopt }));

// find reaches the array that text() refuses, so callers can walk its elements themselves.
TEST(JsonRead, ArraysAreFoundButHaveNoText)
{
    const JsonRead json(QString::fromUtf8(sample));
    const rapidjson::Value* events = json.find(QStringLiteral("data[0].events"));
    ASSERT_NE(events, nullptr);
    ASSERT_TRUE(events->IsArray());
    EXPECT_EQ(events->Size(), 2u);
}

TEST(JsonRead, TextThatIsNotJsonFindsNothing)
{
    // Each text fails a different way: empty, HTML, truncated, trailing text, a leading zero,
    // single quotes.
    for (const char* text :
         { "", "<html>Bad gateway</html>", "{\"status\":\"success\"", "{\"a\":1} trailing", "{\"a\":01}", "{'a':1}" }) {
        const JsonRead json(QString::fromUtf8(text));
        EXPECT_FALSE(json.isValid()) << text;
        EXPECT_EQ(json.find(QStringLiteral("a")), nullptr) << text;
        EXPECT_EQ(json.text(QStringLiteral("status")), std::nullopt) << text;
    }
}

TEST(JsonRead, ValidJsonThatIsNotAnObject)
{
    for (const char* text : { "[1,2]", "\"success\"", "42", "null" }) {
        const JsonRead json(QString::fromUtf8(text));
        EXPECT_TRUE(json.isValid()) << text;
        EXPECT_FALSE(json.isObject()) << text;
        EXPECT_EQ(json.text(QStringLiteral("status")), std::nullopt) << text;
    }
}

// 200000 nested arrays must parse without running out of stack; the result is valid JSON but not
// an object.
TEST(JsonRead, DeepNestingDoesNotExhaustTheStack)
{
    const QString deep = QString(200000, u'[') + QString(200000, u']');
    const JsonRead json(deep);
    EXPECT_TRUE(json.isValid());
    EXPECT_FALSE(json.isObject());
}

} // namespace
