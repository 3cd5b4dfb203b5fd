// Every SQL statement of the program reaches libpq as fixed text with ":name" parameters: no value is ever
// spliced into it. The sources are read as text: each statement handed to exec() must be a string literal or a
// constant initialised with literals only, and no SQL literal may be joined with anything else.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

// Reviewed exceptions: the file, a piece of the flagged expression, and why it is safe.
struct Allowed
{
    // file is compared with Finding::file, a path relative to the source root; fragment only has
    // to be contained in the flagged expression after its whitespace is simplified.
    const char* file;
    const char* fragment;
    const char* reason;
};

// Each entry must match at least one finding in the whole-program test, or that test reports it as
// stale.
const Allowed kAllowed[] = {
    { "src/documents/StatusRefresh.cpp", "update awb_terti_fan set ",
      "the column list is chosen among fixed fragments of the same function; every value is a parameter" },
    { "src/widgets/CourierWaitIndicator.cpp", "QEventLoop::ExcludeUserInputEvents",
      "an event loop run with its flags, not a statement" },
};

// Comments become blanks; string and character literals are kept, so that offsets stay those of the file.
QString withoutComments(const QString& code)
{
    // Only comment characters are overwritten, and block comments keep their newlines, so out has
    // the same length and the same line breaks as code: offsets and line numbers found in it hold
    // for the source.
    QString out = code;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = code[i];
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && code[j] != c && code[j] != u'\n')
                j += code[j] == u'\\' ? 2 : 1;
            i = j + 1;
        } else if (c == u'/' && i + 1 < n && code[i + 1] == u'/') {
            // The newline itself is kept, which keeps the line count unchanged.
            while (i < n && code[i] != u'\n')
                out[i++] = u' ';
        } else if (c == u'/' && i + 1 < n && code[i + 1] == u'*') {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            for (; i < stop; ++i) {
                if (out[i] != u'\n')
                    out[i] = u' ';
            }
        } else {
            ++i;
        }
    }
    return out;
}

// Index just past the literal or bracketed group that opens at `i`.
qsizetype skipGroup(const QString& code, qsizetype i)
{
    // Unlike withoutComments, a quoted literal here does not stop at a newline.
    const QChar open = code[i];
    if (open == u'"' || open == u'\'') {
        qsizetype j = i + 1;
        while (j < code.size() && code[j] != open)
            j += code[j] == u'\\' ? 2 : 1;
        return j + 1;
    }
    // Callers pass only a quote or one of "(", "[" and "{", so the closing character is derived
    // from the opening one.
    const QChar close = open == u'(' ? u')' : open == u'[' ? u']' : u'}';
    // Only brackets of the opening kind are counted; depth reaches 1 on the first character, so
    // "(a(b)c)" returns the index just past its last ")".
    int depth = 0;
    for (qsizetype j = i; j < code.size();) {
        const QChar c = code[j];
        // A ")" inside a string such as "(\")\")" must not close the group, so literals are
        // skipped whole.
        if (c == u'"' || c == u'\'') {
            j = skipGroup(code, j);
            continue;
        }
        if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return j + 1;
        ++j;
    }
    // An unbalanced group runs to the end of the text.
    return code.size();
}

// The text of one argument or initialiser starting at `i`: up to a top-level "," or ";" or the closing bracket.
QString expressionAt(const QString& code, qsizetype i)
{
    // Groups are skipped whole, so only a top-level separator ends the expression: for
    // "db.exec(QStringLiteral("x"), p)" read from just past "exec(", the result is
    // QStringLiteral("x").
    qsizetype j = i;
    while (j < code.size()) {
        const QChar c = code[j];
        if (c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'{') {
            j = skipGroup(code, j);
            continue;
        }
        if (c == u',' || c == u';' || c == u')' || c == u']' || c == u'}')
            break;
        ++j;
    }
    return code.mid(i, j - i).trimmed();
}

// Nothing but string literals, bare or in QStringLiteral / QLatin1String / u"..."_s, one after another.
bool isLiteralOnly(const QString& expression)
{
    // One or more literal items in a row: a macro call holding one or more adjacent quoted
    // strings, or a bare or u-prefixed string with an optional _s. Any operator between the items
    // fails the match, so QStringLiteral("a") + x is rejected here, and isLiteralsJoined splits at
    // "+" and "%" before calling this.
    static const QRegularExpression literal(
        QStringLiteral(R"(^(\s*((QStringLiteral|QLatin1String|QString::fromUtf8)\s*\(\s*("([^"\\]|\\.)*"\s*)+\))"
                       R"(|u?"([^"\\]|\\.)*"(_s)?))+\s*$)"));
    // An empty expression never counts as literal-only.
    return !expression.isEmpty() && literal.match(expression).hasMatch();
}

// The \b in the pattern stops the keyword at a word boundary, so text opening with "selection" or
// "document" is not taken for SQL; the check looks only at the start of the text.
bool looksLikeSql(const QString& literal)
{
    static const QRegularExpression start(
        QStringLiteral(R"(^\s*(select|insert|update|delete|with|do|create|alter|drop|truncate|lock|copy)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return start.match(literal).hasMatch();
}

// line is 1-based, counted in the text with its comments blanked.
struct Finding
{
    QString file;
    int line = 0;
    QString expression;
};

// addConstantsFrom must be fed every source before scan runs, because a constant defined in one
// file may be handed to exec() in another; the two sets collect names from all of them.
class SqlScanner
{
public:
    std::vector<Finding> scan(const QString& file, const QString& source)
    {
        // Scanning the blanked copy ignores SQL written in comments, as in the last self-test
        // case, while offsets still map to source lines.
        const QString code = withoutComments(source);
        std::vector<Finding> out;
        auto report = [&](qsizetype at, const QString& expression) {
            // The line is the number of newlines before the offset plus one.
            out.push_back({ file, int(code.left(at).count(u'\n')) + 1, expression.simplified() });
        };

        // Statements handed to exec(): a literal, or a constant whose initialiser is literals only.
        static const QRegularExpression execCall(QStringLiteral(R"((\.|->)exec\s*\()"));
        // Only calls made through "." or "->" are matched; capturedEnd is just past the "(", so
        // expressionAt returns the first argument.
        for (auto it = execCall.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString argument = expressionAt(code, m.capturedEnd());
            // exec() with no argument, or with literals only, needs nothing more.
            if (argument.isEmpty() || isLiteralOnly(argument))
                continue;
            // A qualified name such as S::q keeps only its last part in captured(2), the same part
            // that addConstantsFrom records.
            static const QRegularExpression name(QStringLiteral(R"(^(\w+::)*(\w+)$)"));
            const QRegularExpressionMatch named = name.match(argument);
            // Anything but a plain name, such as a call or a sum, is reported, and so is a name
            // that was ever assigned something other than literals.
            if (!named.hasMatch() || !isLiteralConstant(named.captured(2)))
                report(m.capturedStart(), argument);
        }

        // SQL literals joined with anything but literals, or given values through arg() and the like.
        static const QRegularExpression stringLiteral(QStringLiteral(R"("([^"\\]|\\.)*")"));
        // Every double-quoted literal in the code is looked at, those inside exec() arguments
        // included, so one spliced statement can give more than one finding.
        for (auto it = stringLiteral.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // mid(1) drops the opening quote so that the keyword test sees the text itself.
            if (!looksLikeSql(m.captured(0).mid(1)))
                continue;
            // statementStart moves back to the macro that wraps the literal, so that the
            // expression taken covers QStringLiteral("...") + name up to the top-level ",", ";" or
            // closing bracket.
            const QString expression = expressionAt(code, statementStart(code, m.capturedStart()));
            // Example: QStringLiteral("... %1").arg(id) has no top-level "+" or "%" (the "%1" lies
            // in the skipped string), so it stays one piece, and the trailing .arg(id) makes that
            // piece fail.
            if (!isLiteralsJoined(expression))
                report(m.capturedStart(), expression);
        }

        // A variable that holds SQL text and is then added to.
        static const QRegularExpression sqlVariable(
            QStringLiteral(R"(\bQString\s+(\w+)\s*=\s*(QStringLiteral\s*\(\s*)?"([^"\\]|\\.)*")"));
        // captured(0) ends at the closing quote of the first literal of the declaration.
        for (auto it = sqlVariable.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The text from the first quote on is enough, since looksLikeSql looks only at the
            // start.
            const QString literal = m.captured(0).mid(m.captured(0).indexOf(u'"') + 1);
            if (!looksLikeSql(literal))
                continue;
            // The pattern is built for each declared name, escaped, and finds that name followed
            // by "+=" or by a call to append, arg, replace or prepend.
            const QRegularExpression grown(QStringLiteral(R"(\b%1\s*(\+=|\.\s*(append|arg|replace|prepend)\s*\())")
                                               .arg(QRegularExpression::escape(m.captured(1))));
            // The search covers all the text after the declaration, not only the function that
            // declares it.
            const QRegularExpressionMatch use = grown.match(code, m.capturedEnd());
            // The finding points at the growing use, not at the declaration.
            if (use.hasMatch())
                report(use.capturedStart(), use.captured(0));
        }
        return out;
    }

    void addConstantsFrom(const QString& source)
    {
        const QString code = withoutComments(source);
        // Every "name =" or "X::name =" in the code counts as a definition, member initialisers
        // and plain assignments alike.
        static const QRegularExpression definition(QStringLiteral(R"(\b(\w+::)?(\w+)\s*=\s*)"));
        for (auto it = definition.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(2);
            const QString value = expressionAt(code, m.capturedEnd());
            // A name assigned both literals and something else lands in both sets, and
            // isLiteralConstant then rejects it.
            if (isLiteralOnly(value))
                m_literalConstants.insert(name);
            else
                m_otherAssignments.insert(name);
        }
    }

private:
    // Known only as literal text, and never assigned anything else anywhere in the sources.
    bool isLiteralConstant(const QString& name) const
    {
        // Names are kept without their qualifier, so one short name used in two classes has a
        // single verdict across all sources.
        return m_literalConstants.count(name) && !m_otherAssignments.count(name);
    }

    static qsizetype statementStart(const QString& code, qsizetype literal)
    {
        // The pattern is anchored to the end of the text before the literal, so it matches only
        // when the literal is the macro's first argument; a bare or u"..."_s literal keeps its own
        // offset.
        static const QRegularExpression macro(QStringLiteral(R"((QStringLiteral|QLatin1String)\s*\(\s*$)"));
        const QString before = code.left(literal);
        const QRegularExpressionMatch m = macro.match(before);
        return m.hasMatch() ? m.capturedStart() : literal;
    }

    // The whole expression around an SQL literal may only join literals, with "+" or "%".
    static bool isLiteralsJoined(const QString& expression)
    {
        // The expression is cut at each top-level "+" or "%", skipping quoted text and
        // parenthesised groups, so neither "%1" in a string nor a "+" inside arguments cuts it.
        // Each piece must be literal-only; an empty piece, as before a leading "+", fails.
        qsizetype from = 0;
        for (qsizetype i = 0; i <= expression.size();) {
            // i reaching the size closes the last piece; from = ++i then steps past the operator.
            if (i == expression.size() || expression[i] == u'+' || expression[i] == u'%') {
                if (!isLiteralOnly(expression.mid(from, i - from)))
                    return false;
                from = ++i;
            } else if (expression[i] == u'"' || expression[i] == u'(') {
                i = skipGroup(expression, i);
            } else {
                ++i;
            }
        }
        return true;
    }

    std::set<QString> m_literalConstants;
    std::set<QString> m_otherAssignments;
};

// A file that cannot be opened reads as empty and so gives no finding.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each case gets a fresh scanner that learns its constants from the case itself: S::q is a literal
// constant, the assignment to q2 does not affect q, and the "+ value" in the last case sits in a
// comment.
TEST(SqlParameterisation, TheScannerFlagsSplicedValues)
{
    struct Case
    {
        const char* code;
        bool flagged;
    };
    const Case cases[] = {
        { R"c(db.exec(QStringLiteral("select * from t where a = :a ;"), p);)c", false },
        { R"c(db.exec(QStringLiteral("select * from t "
                                   "where a = :a ;"));)c",
          false },
        { R"c(const QString S::q = QStringLiteral("delete from t where id = :id"); void f() { db.exec(S::q, p); })c",
          false },
        { R"c(db.exec(QStringLiteral("select * from t where a = '") + name + QStringLiteral("'"));)c", true },
        { R"c(db.exec(QStringLiteral("select * from t where a = %1").arg(id));)c", true },
        { R"c(QString sql = QStringLiteral("delete from t where id = "); sql += QString::number(id); db.exec(sql);)c",
          true },
        { R"c(const QString q = QStringLiteral("select 1"); void f(QString x) { q2 = x; db.exec(q); })c", false },
        { R"c(void f(const QString& s) { db.exec(s); })c", true },
        { R"c(QString q = "update t set a = " % value; db.exec(q);)c", true },
        { R"c(db.exec(u"insert into t values(:v)"_s, p); // + value in a comment)c", false },
    };
    for (const Case& c : cases) {
        SqlScanner scanner;
        const QString code = QString::fromUtf8(c.code);
        scanner.addConstantsFrom(code);
        // A case counts as flagged as soon as it gives one finding.
        EXPECT_EQ(!scanner.scan(QStringLiteral("case.cpp"), code).empty(), c.flagged) << c.code;
    }
}

TEST(SqlParameterisation, NoStatementOfTheProgramIsBuiltFromValues)
{
    // File names are made relative to this root, for example src/documents/StatusRefresh.cpp,
    // which is the form kAllowed uses.
    const QDir root(QStringLiteral(WCOLVARIN_SOURCE_DIR));
    QStringList files;
    for (QDirIterator it(root.filePath(QStringLiteral("src")), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
                         QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << root.relativeFilePath(it.next());
    // A wrong root would find few or no sources and pass with nothing scanned.
    ASSERT_GT(files.size(), 20);

    // Constants from all files are collected before any file is scanned, since a constant may be
    // used in a file other than its own.
    SqlScanner scanner;
    for (const QString& file : files)
        scanner.addConstantsFrom(readAll(root.filePath(file)));

    std::set<const Allowed*> used;
    int statements = 0;
    for (const QString& file : files) {
        const QString source = readAll(root.filePath(file));
        // A raw count of "exec(" text, comments included, used only as a floor.
        statements += int(source.count(QStringLiteral("exec(")));
        for (const Finding& f : scanner.scan(file, source)) {
            const Allowed* allowed = nullptr;
            // A finding is let through by any exception with the same file whose fragment it
            // contains.
            for (const Allowed& a : kAllowed) {
                if (f.file == QLatin1String(a.file) && f.expression.contains(QLatin1String(a.fragment)))
                    allowed = &a;
            }
            if (allowed)
                used.insert(allowed);
            else
                ADD_FAILURE() << f.file.toStdString() << ":" << f.line
                              << ": SQL built from more than fixed text: " << f.expression.toStdString();
        }
    }
    EXPECT_GT(statements, 20);
    // Every exception has to have matched at least one finding.
    for (const Allowed& a : kAllowed)
        EXPECT_TRUE(used.count(&a)) << "stale exception, nothing matches it any more: " << a.file << " " << a.fragment;
}

} // namespace
