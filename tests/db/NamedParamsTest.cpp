/*
 * translateNamedParams replaces each :name placeholder with a positional $n and lists the names in
 * order of first use, a repeated name reusing its number. Colons inside single-quoted strings
 * (doubled quotes included), double-quoted identifiers, line and block comments and dollar-quoted
 * bodies are left alone, as are :: casts, a bare colon and everything after an unterminated quote.
 * Each Case gives the input, the expected text and the expected names.
 */
#include "db/NamedParams.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* sql;
    const char* expected;
    QStringList names;
};

// Prints only the SQL, so a failing case shows its input.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.sql;
}

class NamedParams : public ::testing::TestWithParam<Case>
{ };

TEST_P(NamedParams, Translates)
{
    const Case& c = GetParam();
    const NamedStatement out = translateNamedParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(out.sql.toStdString(), c.expected);
    EXPECT_EQ(out.names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedParams,
    ::testing::Values(
        Case { "select 1", "select 1", {} },
        Case { "where a = :pA and b = :pB", "where a = $1 and b = $2", { u"pA"_qs, u"pB"_qs } },
        Case { "where a = :p and b = :p", "where a = $1 and b = $1", { u"p"_qs } },
        Case { "select ':notParam' , :x", "select ':notParam' , $1", { u"x"_qs } },
        Case { "select 'it''s :no', :x", "select 'it''s :no', $1", { u"x"_qs } },
        Case { "select \"col:no\" from t", "select \"col:no\" from t", {} },
        Case { "select now()::date, :d::text", "select now()::date, $1::text", { u"d"_qs } },
        Case { "values(:a,\n--:pDataInsAwb,\n:b)", "values($1,\n--:pDataInsAwb,\n$2)", { u"a"_qs, u"b"_qs } },
        Case { "in (:t1, :t2) --'RepServ'\nand d between :d1 and :d2",
               "in ($1, $2) --'RepServ'\nand d between $3 and $4",
               { u"t1"_qs, u"t2"_qs, u"d1"_qs, u"d2"_qs } },
        Case { "/* :c */ select :x", "/* :c */ select $1", { u"x"_qs } },
        Case { "select $$ :x $$, $tag$ :y $tag$, :z", "select $$ :x $$, $tag$ :y $tag$, $1", { u"z"_qs } },
        Case { "select ':' || :a", "select ':' || $1", { u"a"_qs } },
        Case { "select 'unterminated :x", "select 'unterminated :x", {} }, Case { "select :", "select :", {} }));

} // namespace
