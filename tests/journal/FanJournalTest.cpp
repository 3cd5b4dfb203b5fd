/*
 * Tests the journal of courier exchanges: a TfProcAwbTerti client talking to the shared CourierSim
 * reports each request to a FanJournal, which writes one JSON line per exchange into a file per
 * day in its folder. The tests read those files back through JournalDay, or as raw bytes when a
 * secret must be absent in any form. The fixture keeps one simulator for the whole suite and
 * resets it before each test. Each test gets a temporary folder, a journal on it and a client
 * attached to that journal. The journal has to be flushed before its file is read, since lines
 * reach the disk through a writer of their own.
 */
#include "journal/FanJournal.h"
#include "CourierSim.h"
#include "ErrorOf.h"
#include "SmallBookings.h"
#include "TestPrinters.h"
#include "courier/FanTypes.h"
#include "courier/TfProcAwbTerti.h"
#include "journal/JournalDay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// One simulator for the suite; per test a journal in a folder of its own and a client that reports to it.
class JournalTest : public ::testing::Test
{
public:
    // One simulator serves the whole suite; SetUp resets it before every test.
    static void SetUpTestSuite() { s_sim = std::make_unique<CourierSim>(); }
    static void TearDownTestSuite() { s_sim.reset(); }

protected:
    void SetUp() override
    {
        sim().reset();
        ASSERT_TRUE(m_dir.isValid());
        // The folder is handed to the journal without being created first.
        m_folder = m_dir.filePath(QStringLiteral("jurnal"));
        journal = std::make_unique<FanJournal>(m_folder);
        CourierOptions options;
        // The 1000 ms read timeout is what makes the 3000 ms scripted delay in the time-out test
        // fail, with a journaled duration of at least 900 ms.
        options.http.connectTimeoutMs = 2000;
        options.http.readTimeoutMs = 1000;
        options.labelDirectory = m_dir.filePath(QStringLiteral("etichete"));
        courier = std::make_unique<TfProcAwbTerti>(options);
        // The client keeps a pointer to the fixture's journal; courier is declared after journal,
        // so it is destroyed first and never outlives it.
        courier->setJournal(journal.get());
    }

    static CourierSim& sim() { return *s_sim; }
    CourierAccount account() const
    {
        // The password "testing" is the secret that the first test looks for, and must not find,
        // in the file's bytes.
        return { s_sim->baseUrl(), QStringLiteral("clienttest"), QStringLiteral("testing"), QStringLiteral("7032158") };
    }

    QByteArray todayBytes()
    {
        // Flushed first, so that lines still queued are on disk before the file is read.
        journal->flush();
        QFile file(journal->filePath(QDate::currentDate()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::vector<QJsonObject> todayLines()
    {
        journal->flush();
        const JournalDay day = JournalDay::read(journal->filePath(QDate::currentDate()));
        // EXPECT rather than ASSERT, so the lines are returned even when some are damaged.
        EXPECT_EQ(day.damaged, 0);
        return day.lines;
    }

    QString bookAwb() { return courier->procAwbFanCourierInternAWB(account(), smallAwbJson(account().clientId)); }
    QString bookOrder() { return courier->procAwbFanCourierOrder(account(), smallOrderJson(account().clientId)); }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<FanJournal> journal;
    std::unique_ptr<TfProcAwbTerti> courier;

private:
    static inline std::unique_ptr<CourierSim> s_sim;
};

// A missing member reads as an empty string, so an expected empty value matches both an absent and
// an empty member.
QString text(const QJsonObject& line, const char* member)
{
    return line.value(QLatin1String(member)).toString();
}

TEST_F(JournalTest, EveryKindOfRequestIsOneMaskedLine)
{
    const DocumentKey document { QDate(2025, 3, 3), QStringLiteral("RepServ"), QStringLiteral("R7") };
    QString awb;
    QString order;
    {
        // Lines written while scope lives carry the document's type, number and date: the first
        // four expected rows, login included, and none after it.
        const TfProcAwbTerti::JournalDocument scope(*courier, document);
        // With no token yet, this booking first logs in, which is why the first expected line is
        // "token".
        awb = bookAwb(); // the login first: no token yet
        order = bookOrder();
        courier->procAwbFanCourierAWBPdf(account(), awb);
    }
    courier->procAwbFanCourierAWBStatus(account(), awb);
    courier->procAwbFanCourierOrderStatus(account(), order);
    courier->trackAwbs(account(), { awb });
    courier->awbsOfDay(account(), QDate::currentDate());
    courier->ordersOfDay(account(), QDate::currentDate());
    courier->procAwbFanCourierDeleteOrder(account(), order);
    courier->procAwbFanCourierDeleteAwb(account(), awb);
    // The login at the end gives the last line, and the token it stores is the secret searched for
    // below.
    courier->procAwbFanCourierLogin(account());
    const QString token = courier->vTokenFanCourier;
    ASSERT_FALSE(token.isEmpty());

    struct Expected
    {
        const char* operation;
        const char* method;
        const char* path;
        bool ofDocument;
    };
    // One entry per request in the order of the calls; trackAwbs journals as "status AWB" on the
    // same path as the single status query.
    const Expected expected[] = {
        { "token", "POST", "/login", true },
        { "AWB Intern", "POST", "/intern-awb", true },
        { "Order", "POST", "/order", true },
        { "print AWB", "GET", "/awb/label", true },
        { "status AWB", "GET", "/reports/awb/tracking", false },
        { "status Order", "GET", "/reports/orders/tracking", false },
        { "status AWB", "GET", "/reports/awb/tracking", false },
        { "lista AWB", "GET", "/reports/awb", false },
        { "lista comenzi", "GET", "/reports/orders", false },
        { "Delete Order", "DELETE", "/order", false },
        { "Delete AWB", "DELETE", "/awb", false },
        { "token", "POST", "/login", false },
    };
    const std::vector<QJsonObject> lines = todayLines();
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QJsonObject& line = lines[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(text(line, "operatie"), QLatin1String(e.operation));
        EXPECT_EQ(text(line, "metoda"), QLatin1String(e.method));
        EXPECT_EQ(text(line, "cale"), QLatin1String(e.path));
        EXPECT_TRUE(line.value(QStringLiteral("status")).isDouble());
        EXPECT_EQ(text(line, "eroare"), QString());
        // toInteger(-1) turns a missing duration into -1, which fails the check.
        EXPECT_GE(line.value(QStringLiteral("durata_ms")).toInteger(-1), 0);
        const QDateTime time = QDateTime::fromString(text(line, "ora"), Qt::ISODateWithMs);
        EXPECT_TRUE(time.isValid());
        EXPECT_LT(qAbs(time.secsTo(QDateTime::currentDateTime())), 120);
        EXPECT_EQ(text(line, "tip_doc"), e.ofDocument ? document.tipDoc : QString());
        EXPECT_EQ(text(line, "nr_doc"), e.ofDocument ? document.nrDoc : QString());
        EXPECT_EQ(text(line, "data_doc"), e.ofDocument ? QStringLiteral("2025-03-03") : QString());
    }
    // The user name is kept in the request and only the password is masked.
    EXPECT_EQ(text(lines[0], "cerere"), QStringLiteral("username=clienttest&password=***"));
    EXPECT_TRUE(text(lines[0], "raspuns").contains(QStringLiteral("\"token\":\"***\""))) << text(lines[0], "raspuns");
    EXPECT_TRUE(text(lines[1], "cerere").contains(QStringLiteral("Service Colvarin")));
    EXPECT_TRUE(text(lines[1], "raspuns").contains(awb));
    EXPECT_EQ(lines[2].value(QStringLiteral("status")).toInt(), 201);
    EXPECT_TRUE(text(lines[3], "raspuns").startsWith(QStringLiteral("[PDF, "))) << text(lines[3], "raspuns");
    // awbs[] appears percent-encoded as awbs%5B%5D.
    EXPECT_EQ(text(lines[3], "query"), QStringLiteral("clientId=7032158&awbs%5B%5D=%1&pdf=1&language=ro").arg(awb));
    EXPECT_EQ(text(lines[10], "query"), QStringLiteral("clientId=7032158&awb=%1").arg(awb));

    // On the file's bytes: neither secret in any form, no header.
    const QByteArray bytes = todayBytes();
    // The first 12 characters of the token are also searched for, to catch a partial leak.
    for (const QByteArray& secret : { QByteArray("testing"), token.toUtf8(), token.left(12).toUtf8(),
                                      QByteArray("Bearer"), QByteArray("Authorization") })
        EXPECT_FALSE(bytes.contains(secret)) << secret.constData();

    // Readable by their user only: the owner's bits, none for the group or the others.
    const auto ownerAndOthers = [](const QString& path) {
        // The mask keeps only the owner, group and other bits, dropping the separate user
        // permission flags that QFileInfo also reports.
        return QFileInfo(path).permissions()
            & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
               | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
               | QFileDevice::ExeOther);
    };
    // The folder is expected as rwx for the owner only, and the day's file as rw for the owner
    // only.
    EXPECT_EQ(ownerAndOthers(m_folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ownerAndOthers(journal->filePath(QDate::currentDate())),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(JournalTest, LostAnswerAndTimeOutAreJournaledWithTheirFailure)
{
    // With a token already set no login takes place, so exactly three lines are written.
    courier->vTokenFanCourier = QStringLiteral("t");
    ScriptedAnswer lost;
    lost.method = QStringLiteral("DELETE");
    lost.path = QStringLiteral("/awb");
    lost.loseAnswer = true;
    sim().script(lost);
    const QString lostMessage = errorOf([&] { courier->procAwbFanCourierDeleteAwb(account(), QStringLiteral("1")); });
    ASSERT_FALSE(lostMessage.isEmpty());

    ScriptedAnswer slow;
    slow.path = QStringLiteral("/reports/awb/tracking");
    slow.body = R"({"status":"success"})";
    // 3000 ms is far beyond the 1000 ms read timeout set in SetUp.
    slow.delayMs = 3000;
    sim().script(slow);
    const QString slowMessage = errorOf([&] { courier->procAwbFanCourierAWBStatus(account(), QStringLiteral("2")); });
    ASSERT_TRUE(slowMessage.contains(QStringLiteral("timed out"))) << slowMessage.toStdString();

    // A 5xx: its code, its body and its status line.
    sim().answer(QStringLiteral("GET"), QStringLiteral("/reports/orders/tracking"), 503, R"({"down":true})");
    const QString downMessage = errorOf([&] { courier->procAwbFanCourierOrderStatus(account(), QStringLiteral("3")); });

    const std::vector<QJsonObject> lines = todayLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(text(lines[0], "operatie"), QStringLiteral("Delete AWB"));
    // Without an HTTP answer the status is null and the client's error message goes into "eroare".
    EXPECT_TRUE(lines[0].value(QStringLiteral("status")).isNull());
    EXPECT_EQ(text(lines[0], "eroare"), lostMessage);
    EXPECT_EQ(text(lines[1], "operatie"), QStringLiteral("status AWB"));
    EXPECT_TRUE(lines[1].value(QStringLiteral("status")).isNull());
    EXPECT_EQ(text(lines[1], "eroare"), slowMessage);
    EXPECT_GE(lines[1].value(QStringLiteral("durata_ms")).toInteger(), 900);
    // A 503 answer is journaled with its code, its error and its body.
    EXPECT_EQ(lines[2].value(QStringLiteral("status")).toInt(), 503);
    EXPECT_EQ(text(lines[2], "eroare"), downMessage);
    EXPECT_EQ(text(lines[2], "raspuns"), QStringLiteral(R"({"down":true})"));
}

TEST_F(JournalTest, LongAnswerIsCutWithANoteAndSecretsAnywhereAreMasked)
{
    courier->vTokenFanCourier = QStringLiteral("t");
    // Multi-byte characters across the limit: the cut must not split one.
    QByteArray big = R"({"status":"success","data":[{"awbNumber":"5","message":")";
    while (big.size() < 100 * 1024)
        big += "\xc8\x99";
    big += R"("}]})";
    sim().answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200, big);
    // errorOf absorbs whatever the call throws; only the journaled line is checked.
    errorOf([&] { courier->procAwbFanCourierAWBStatus(account(), QStringLiteral("5")); });

    sim().answer(QStringLiteral("POST"), QStringLiteral("/login"), 200,
                 R"({"status":"success","data":{"token":"se\"cret\\tok","expiresAt":"x","refreshToken":"ascuns"}})");
    courier->procAwbFanCourierLogin(account());

    const std::vector<QJsonObject> lines = todayLines();
    ASSERT_EQ(lines.size(), 2u);
    const QString cut = text(lines[0], "raspuns");
    EXPECT_TRUE(cut.endsWith(QStringLiteral(" [raspuns taiat la 64 KB din %1 octeti]").arg(big.size())))
        << cut.right(80).toStdString();
    const QByteArray kept = cut.left(cut.indexOf(QStringLiteral(" [raspuns taiat"))).toUtf8();
    // Since each filler character is two bytes, ending on a whole character costs at most one byte
    // under the limit.
    EXPECT_LE(kept.size(), FanJournal::answerLimitBytes);
    EXPECT_GE(kept.size(), FanJournal::answerLimitBytes - 1);
    // These are the bytes of the UTF-8 replacement character, which a split character would become
    // when decoded.
    EXPECT_FALSE(kept.contains("\xef\xbf\xbd")) << "a character was split";
    EXPECT_EQ(text(lines[1], "raspuns"),
              QStringLiteral(R"({"status":"success","data":{"token":"***","expiresAt":"x","refreshToken":"***"}})"));
    // "cret" is a piece of the escaped token, so this checks that no part of it reaches the raw
    // bytes.
    EXPECT_FALSE(todayBytes().contains("cret"));
}

// Warnings of the journal, recorded instead of printed.
QStringList g_warnings;
// Only warnings are kept; messages of other types are dropped while this handler is installed.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

TEST_F(JournalTest, UnwritableFolderIsSkippedWithOneWarningAndTheActionsSucceed)
{
    // A folder below a plain file can be made by nobody, root included.
    QFile blocker(m_dir.filePath(QStringLiteral("fisier")));
    // With a plain file named "fisier", the folder fisier/jurnal cannot be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = m_dir.filePath(QStringLiteral("fisier/jurnal"));
    g_warnings.clear();
    // Installed before the journal is made and restored after it is destroyed, so that all of its
    // warnings are captured.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    QString awb;
    {
        FanJournal blocked(folder);
        courier->setJournal(&blocked);
        awb = bookAwb();
        EXPECT_EQ(courier->procAwbFanCourierDeleteAwb(account(), awb), QStringLiteral("OK"));
        blocked.flush();
        // The client is detached before blocked goes out of scope.
        courier->setJournal(nullptr);
    }
    qInstallMessageHandler(previous);
    // One warning in all, although three exchanges were handed to the journal.
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_warnings[0].contains(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The login, the creation and the deletion, each once, carried out as without a journal.
    EXPECT_EQ(sim().log().size(), 3u);
    EXPECT_EQ(sim().awbDeleted(awb), std::optional(true));
    EXPECT_FALSE(courier->vTokenFanCourier.isEmpty());
}

TEST_F(JournalTest, FilesOlderThanAMonthAreDeletedAtStartAndAgainWhileOpen)
{
    // The fixture's journal is dropped so that the files below are in place before a new journal
    // starts.
    journal.reset();
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QDate today = QDate::currentDate();
    const struct
    {
        QString name;
        bool kept;
    } files[] = {
        { FanJournal::fileName(today), true },
        { FanJournal::fileName(today.addDays(-FanJournal::keepDays)), true },
        { FanJournal::fileName(today.addDays(-FanJournal::keepDays - 1)), false },
        { FanJournal::fileName(today.addYears(-2)), false },
        { QStringLiteral("jurnal-fancourier-ieri.jsonl"), true },
        { QStringLiteral("altceva-2001-01-01.jsonl"), true },
    };
    for (const auto& f : files) {
        QFile file(QDir(m_folder).filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}\n");
    }
    // The short 100 ms given here keeps the later clean-up well within the 5 s poll below.
    FanJournal started(m_folder, nullptr, std::chrono::milliseconds(100));
    started.flush();
    for (const auto& f : files)
        EXPECT_EQ(QFileInfo::exists(QDir(m_folder).filePath(f.name)), f.kept) << f.name.toStdString();

    // A file that turns old while the program stays open (here: one put there now) goes at the next clean-up.
    const QString late = QDir(m_folder).filePath(FanJournal::fileName(today.addDays(-FanJournal::keepDays - 3)));
    QFile lateFile(late);
    ASSERT_TRUE(lateFile.open(QIODevice::WriteOnly));
    lateFile.close();
    // Polled every 20 ms, for at most 5000 ms.
    for (int waited = 0; QFileInfo::exists(late) && waited < 5000; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(QFileInfo::exists(late));
    EXPECT_TRUE(QFileInfo::exists(QDir(m_folder).filePath(FanJournal::fileName(today))));
}

// The awb[] field carries i, so each line's query reads awb%5B%5D=i and the order of the kept
// lines can be checked.
CourierExchange numbered(int i)
{
    CourierExchange exchange;
    exchange.timeMs = QDateTime::currentMSecsSinceEpoch();
    exchange.operation = QStringLiteral("status AWB");
    exchange.resource = QStringLiteral("reports/awb/tracking");
    exchange.params = { { RestParam::Kind::Field, QStringLiteral("awb[]"), QString::number(i) } };
    exchange.statusCode = 200;
    return exchange;
}

TEST_F(JournalTest, AFullQueueDropsItsOldestLinesAndSaysHowMany)
{
    // Today's file is a pipe that nobody reads yet: the writer waits in opening it, as on a disk that hangs.
    journal.reset();
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(FanJournal::fileName(QDate::currentDate())));
    // Opening a FIFO for writing blocks until a reader opens it, which holds the writer on the
    // first line.
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    auto stuck = std::make_unique<FanJournal>(m_folder);
    stuck->record(numbered(0));
    // Long enough for the writer to take the first line and block on the pipe.
    std::this_thread::sleep_for(FanJournal::writeInterval * 3);
    // total counts the first line too: queueLimit + 500 lines in all.
    const int total = static_cast<int>(FanJournal::queueLimit) + 500;
    for (int i = 1; i < total; ++i)
        stuck->record(numbered(i));

    // Everything left is written once the pipe is read and the journal closes.
    std::thread closer([&] { stuck.reset(); });
    QFile pipe(QString::fromLocal8Bit(path));
    ASSERT_TRUE(pipe.open(QIODevice::ReadOnly));
    const QByteArray written = pipe.readAll();
    closer.join();

    std::vector<QJsonObject> lines;
    for (const QByteArray& row : written.split('\n'))
        if (!row.isEmpty())
            lines.push_back(QJsonDocument::fromJson(row).object());
    const auto note = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& line) {
        return text(line, "operatie") == QLatin1String("jurnal");
    });
    ASSERT_NE(note, lines.end());
    const auto before = static_cast<int>(note - lines.begin());
    // Lines before the note went out before the queue filled; the rest beyond queueLimit were
    // dropped. With before = 1, lost = queueLimit + 500 - 1 - queueLimit = 499.
    const int lost = total - before - static_cast<int>(FanJournal::queueLimit);
    ASSERT_GT(before, 0);
    ASSERT_GT(lost, 0);
    EXPECT_EQ(text(*note, "eroare"), QStringLiteral("%1 linii pierdute").arg(lost));
    EXPECT_FALSE(text(*note, "ora").isEmpty());
    // The note, then the newest lines, all of them and in order.
    ASSERT_EQ(lines.end() - note - 1, static_cast<std::ptrdiff_t>(FanJournal::queueLimit));
    // The first line after the note is the oldest kept one, number before + lost.
    EXPECT_EQ(text(note[1], "query"), QStringLiteral("awb%5B%5D=%1").arg(before + lost));
    EXPECT_EQ(text(lines.back(), "query"), QStringLiteral("awb%5B%5D=%1").arg(total - 1));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QJsonObject& line) { return text(line, "operatie") == QLatin1String("jurnal"); }),
              1);
}

// What the window reads of a day: a line that the writer could not have written is damaged, not a failure of the
// day; the grid's rows carry typed values.
TEST(JournalDayRead, LinesOfTheWrongKindAreCountedAsDamagedAndTheRestShown)
{
    // Kept: a full line, the journal's own note, and nulls for status and duration. Damaged: a
    // duration that is a string, a fraction or too large, a status that is a string or a boolean,
    // a non-string operation, a missing time, an array and a cut line.
    const struct
    {
        const char* line;
        bool kept;
    } cases[] = {
        { R"({"ora":"2026-11-20T09:15:02.120+02:00","operatie":"token","status":200,"durata_ms":41})", true },
        { R"({"ora":"2026-11-20T09:15:03.000+02:00","operatie":"jurnal","eroare":"3 linii pierdute"})", true },
        { R"({"ora":"2026-11-20T09:15:04.000+02:00","operatie":"x","status":null,"durata_ms":null})", true },
        { R"({"ora":"2026-11-20T09:15:05.000+02:00","operatie":"x","durata_ms":"41"})", false },
        { R"({"ora":"2026-11-20T09:15:05.000+02:00","operatie":"x","durata_ms":"abc"})", false },
        { R"({"ora":"2026-11-20T09:15:05.000+02:00","operatie":"x","durata_ms":1.5})", false },
        { R"({"ora":"2026-11-20T09:15:05.000+02:00","operatie":"x","durata_ms":1e300})", false },
        { R"({"ora":"2026-11-20T09:15:05.000+02:00","operatie":"x","status":"200"})", false },
        { R"({"ora":"2026-11-20T09:15:05.000+02:00","operatie":"x","status":true})", false },
        { R"({"ora":"2026-11-20T09:15:05.000+02:00","operatie":7})", false },
        { R"({"operatie":"x"})", false },
        { R"(["ora","operatie"])", false },
        { R"({"ora":"2026-11-20T09:15:05.0)", false },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zi.jsonl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    int kept = 0;
    for (const auto& c : cases) {
        file.write(c.line);
        // Blank lines in between must count neither as lines nor as damage.
        file.write("\n\n");
        kept += c.kept ? 1 : 0;
    }
    file.close();

    const JournalDay day = JournalDay::read(path);
    EXPECT_TRUE(day.found);
    ASSERT_EQ(day.lines.size(), static_cast<std::size_t>(kept));
    EXPECT_EQ(day.damaged, static_cast<int>(std::size(cases)) - kept);

    const PgResult rows = day.rows();
    ASSERT_EQ(rows.rowCount(), kept);
    EXPECT_EQ(rows.value(0, QStringLiteral("linie")), QVariant(0));
    // The grid shows only the time of day from "ora".
    EXPECT_EQ(rows.text(0, QStringLiteral("ora")), QStringLiteral("09:15:02"));
    EXPECT_EQ(rows.value(0, QStringLiteral("durata_ms")), QVariant(qint64(41)));
    EXPECT_EQ(rows.text(0, QStringLiteral("status")), QStringLiteral("200"));
    EXPECT_TRUE(rows.isNull(0, QStringLiteral("data_doc")));
    // The journal's note shows its error text in the status column.
    EXPECT_EQ(rows.text(1, QStringLiteral("status")), QStringLiteral("3 linii pierdute"));
    EXPECT_TRUE(rows.isNull(1, QStringLiteral("durata_ms")));
    EXPECT_TRUE(rows.isNull(2, QStringLiteral("metoda")));

    // A missing file is reported through found, with no rows and no error.
    const JournalDay missing = JournalDay::read(dir.filePath(QStringLiteral("alta-zi.jsonl")));
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.rows().rowCount(), 0);
}

TEST_F(JournalTest, EveryLineHandedOverIsWrittenByTheEndAndToItsOwnDay)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Lines go to the file of the day of their timeMs, not of the moment they are written.
    const qint64 yesterday = QDateTime::currentDateTime().addDays(-1).toMSecsSinceEpoch();
    {
        FanJournal burst(m_folder);
        // Even indexes go to today and odd ones to yesterday: 1000 each, the last of today being
        // 1998.
        for (int i = 0; i < 2000; ++i) {
            CourierExchange exchange;
            exchange.timeMs = i % 2 == 0 ? now : yesterday;
            exchange.operation = QStringLiteral("status AWB");
            exchange.resource = QStringLiteral("reports/awb/tracking");
            // The Authorization header is handed over too; the checks below look only at the query
            // and the path.
            exchange.params = { { RestParam::Kind::Header, QStringLiteral("Authorization"),
                                  QStringLiteral("Bearer x") },
                                { RestParam::Kind::Field, QStringLiteral("awb[]"), QString::number(i) } };
            exchange.statusCode = 200;
            exchange.answer = QStringLiteral("{\"n\":%1}").arg(i);
            burst.record(std::move(exchange));
        }
        // Destroyed with lines still queued: none may be lost.
    }
    // The fixture's journal serves only to build the paths in the same folder.
    const JournalDay today = JournalDay::read(journal->filePath(QDate::currentDate()));
    const JournalDay before = JournalDay::read(journal->filePath(QDate::currentDate().addDays(-1)));
    EXPECT_EQ(today.lines.size(), 1000u);
    EXPECT_EQ(before.lines.size(), 1000u);
    EXPECT_EQ(today.damaged + before.damaged, 0);
    EXPECT_EQ(text(today.lines.back(), "query"), QStringLiteral("awb%5B%5D=1998"));
    // The resource is given without a leading slash, and the journaled path has one.
    EXPECT_EQ(text(today.lines.back(), "cale"), QStringLiteral("/reports/awb/tracking"));
}

} // namespace
