// The desktop opener asks xdg-mime which program takes the file's type before it hands the file over: xdg-open
// would report success even when nothing can show the file. Stand-ins for xdg-mime and xdg-open on PATH record
// how they were called.
#include "documents/FileOpener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class FileOpenerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void defaultApplicationIsAskedOfXdgMime_data();
    void defaultApplicationIsAskedOfXdgMime();
    void fileIsNotHandedOverWhenNothingTakesItsType();
    void fileIsHandedOverWhenAProgramTakesItsType();

private:
    // A stand-in for `name` on PATH that appends its arguments to calls.txt and runs `body`.
    void fakeProgram(const QString& name, const QByteArray& body);
    QByteArray calls() const;
    QString label() const;

    // Held by pointer so cleanup can delete the directory, with its scripts, calls.txt and
    // awb.pdf, by resetting it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // PATH as it was before init, put back by cleanup.
    QByteArray m_path;
};

void FileOpenerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = qgetenv("PATH");
    // PATH is replaced rather than extended, so the real xdg-mime and xdg-open cannot run. The "is
    // not installed" row depends on this. The scripts still start because their interpreter is
    // named by the absolute path /bin/sh.
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    // A minimal PDF header and end marker at awb.pdf. The tests expect the opener to report this
    // file's type as application/pdf.
    QFile pdf(label());
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n%%EOF\n");
}

void FileOpenerTest::cleanup()
{
    // PATH is restored before the directory is deleted, so nothing after the test looks up
    // programs in a removed directory.
    qputenv("PATH", m_path);
    m_dir.reset();
}

void FileOpenerTest::fakeProgram(const QString& name, const QByteArray& body)
{
    QFile script(m_dir->filePath(name));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script first appends "name args" to calls.txt, then runs body. For example, xdg-mime
    // called with "query default application/pdf" adds the line "xdg-mime query default
    // application/pdf".
    script.write("#!/bin/sh\necho \"" + name.toUtf8() + " $*\" >>'"
                 + QFile::encodeName(m_dir->filePath(QStringLiteral("calls.txt"))) + "'\n" + body + "\n");
    script.close();
    // Without ExeOwner the shell would not run the script, and the program would count as not
    // installed.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QByteArray FileOpenerTest::calls() const
{
    QFile file(m_dir->filePath(QStringLiteral("calls.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString FileOpenerTest::label() const
{
    return m_dir->filePath(QStringLiteral("awb.pdf"));
}

void FileOpenerTest::defaultApplicationIsAskedOfXdgMime_data()
{
    QTest::addColumn<QByteArray>("xdgMime"); // empty: no xdg-mime at all
    QTest::addColumn<int>("expected"); // 1 yes, 0 no, -1 cannot tell
    QTest::newRow("names a program") << QByteArray("echo mupdf.desktop") << 1;
    QTest::newRow("prints nothing") << QByteArray("exit 0") << 0;
    QTest::newRow("prints only blanks") << QByteArray("echo '  '") << 0;
    // A query that fails with a message and exit code 4 counts as "no" (0). Only a missing
    // xdg-mime gives "cannot tell" (-1).
    QTest::newRow("fails") << QByteArray("echo 'xdg-mime: no method' >&2; exit 4") << 0;
    QTest::newRow("is not installed") << QByteArray() << -1;
}

void FileOpenerTest::defaultApplicationIsAskedOfXdgMime()
{
    QFETCH(QByteArray, xdgMime);
    QFETCH(int, expected);
    // For the empty row no script is written, so xdg-mime is absent from PATH.
    if (!xdgMime.isEmpty())
        fakeProgram(QStringLiteral("xdg-mime"), xdgMime);
    const std::optional<bool> answer = DesktopFileOpener::hasDefaultApplication(QStringLiteral("application/pdf"));
    // Folds the optional<bool> into 1, 0 or -1 so a single int column can cover all three
    // outcomes.
    QCOMPARE(answer.has_value() ? int(*answer) : -1, expected);
    if (!xdgMime.isEmpty())
        QCOMPARE(calls(), QByteArray("xdg-mime query default application/pdf\n"));
}

void FileOpenerTest::fileIsNotHandedOverWhenNothingTakesItsType()
{
    fakeProgram(QStringLiteral("xdg-mime"), "exit 0");
    fakeProgram(QStringLiteral("xdg-open"), "exit 0");
    DesktopFileOpener opener;
    QVERIFY(!opener.open(label()));
    // Only the xdg-mime line is recorded, so xdg-open was never started.
    QCOMPARE(calls(), QByteArray("xdg-mime query default application/pdf\n"));
    // A refused file is left where it was.
    QVERIFY(QFile::exists(label()));
}

void FileOpenerTest::fileIsHandedOverWhenAProgramTakesItsType()
{
    fakeProgram(QStringLiteral("xdg-mime"), "echo mupdf.desktop");
    fakeProgram(QStringLiteral("xdg-open"), "exit 0");
    DesktopFileOpener opener;
    QVERIFY(opener.open(label()));
    // xdg-open runs detached: wait for its trace.
    QTRY_VERIFY_WITH_TIMEOUT(calls().contains("xdg-open"), 5000);
    // The type query came before the hand-over.
    QVERIFY(calls().startsWith("xdg-mime query default application/pdf\n"));
    // The expected URL is built from the encoded path. On failure the message shows everything
    // recorded in calls.txt.
    QVERIFY2(calls().contains("xdg-open file://" + QFile::encodeName(label())), calls().constData());
}

QTEST_MAIN(FileOpenerTest)
#include "FileOpenerTest.moc"
