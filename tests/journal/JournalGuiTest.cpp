/*
 * Drives the journal window through its buttons against a journal folder inside a temporary
 * directory, and checks how a day's file is parsed, counted, filtered and opened in the JSON
 * viewer. init builds a fresh journal, viewer and window for each test and hands the journal to
 * the world's courier; cleanup destroys them in the reverse order and detaches the courier before
 * the journal goes. Tests either write a day file directly with writeDay or let the courier record
 * real calls. They then press the search button through search, which waits for the window's
 * dayShown signal. The last test reads through a named pipe to show that the read does not stall
 * the window's event loop.
 */
#include "ProgramWindows.h"
#include "ShipmentWorld.h"
#include "WidgetSteps.h"
#include "app/AppTitle.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "journal/FanJournal.h"
#include "journal/JournalDay.h"
#include "journal/TfJurnalFan.h"
#include "widgets/DataGrid.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A launcher whose execFor reports false for every document and opens no form, so the document
// window's print action runs without any form in the way.
class NoPickupForm : public PickupFormLauncher
{
public:
    bool execFor(const DocumentKey&) override { return false; }
};

} // namespace

class JournalGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dayIsReadWithItsDamagedLinesCountedAndShownInTheViewer();
    void documentActionsNameTheirDocumentAndSearchesNone();
    void dayIsReadWhileTheWindowKeepsPainting();

private:
    // What the JSON viewer showed while it was open: its heading label and its memo text, both
    // empty if it never became visible.
    struct Viewer
    {
        QString heading;
        QString text;
    };
    // Clicks `button` on `window` and returns what the viewer showed, after closing it with
    // accept.
    Viewer clickForViewer(QWidget* window, const char* button);
    void writeDay(const QDate& day, const QByteArray& text);
    // "Cauta", and the wait for the day to be shown.
    void search();

    // Built once for the whole run in initTestCase and reset at the start of every test by init.
    std::unique_ptr<ShipmentWorld> m_world;
    // Collects the messages the windows would show; most checks expect it to stay empty after a
    // clean read.
    RecordingMessages m_messages;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FanJournal> m_journal;
    std::unique_ptr<TfJsonPretty> m_json;
    std::unique_ptr<TfJurnalFan> m_window;
};

void JournalGuiTest::initTestCase()
{
    m_world = std::make_unique<ShipmentWorld>();
}

void JournalGuiTest::cleanupTestCase()
{
    m_world.reset();
}

void JournalGuiTest::init()
{
    m_world->reset();
    m_messages.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    // The journal keeps its day files in "jurnal" under the temporary directory, so each test
    // starts with no days at all.
    m_journal = std::make_unique<FanJournal>(m_dir->filePath(QStringLiteral("jurnal")), &m_world->dmCon);
    // From here on the courier's calls are written into this journal, which the document test
    // reads back through the window.
    m_world->courier.setJournal(m_journal.get());
    m_json = std::make_unique<TfJsonPretty>();
    m_window = std::make_unique<TfJurnalFan>(*m_journal, *m_json, m_messages);
    m_window->showOrRaise();
}

void JournalGuiTest::cleanup()
{
    m_window.reset();
    m_json.reset();
    // Detached before the journal is destroyed, so the courier, which lives through every test, is
    // not left holding the journal's freed address.
    m_world->courier.setJournal(nullptr);
    m_journal.reset();
    m_dir.reset();
}

JournalGuiTest::Viewer JournalGuiTest::clickForViewer(QWidget* window, const char* button)
{
    Viewer viewer;
    // The timer is queued before the click so that it fires while the viewer is open, inside the
    // event loop the click enters. The capture is tied to m_json, so it is dropped if the viewer
    // is gone. If the viewer is not visible when the timer fires, nothing is read and both fields
    // come back empty, so the comparisons fail.
    QTimer::singleShot(0, m_json.get(), [&] {
        if (!m_json->isVisible())
            return;
        viewer.heading = child<QLabel>(m_json.get(), "Label1")->text();
        viewer.text = child<QPlainTextEdit>(m_json.get(), "Memo1")->toPlainText();
        m_json->accept();
    });
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    return viewer;
}

void JournalGuiTest::writeDay(const QDate& day, const QByteArray& text)
{
    // The journal's folder may not exist before its first write, and opening the file would fail
    // without it.
    QDir().mkpath(m_journal->folder());
    QFile file(m_journal->filePath(day));
    // A QVERIFY inside a helper only returns from the helper; the calling test carries on and
    // fails at its own checks.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void JournalGuiTest::search()
{
    // The spy is attached before the click, so a dayShown emitted during the click itself is still
    // counted.
    QSignalSpy shown(m_window.get(), &TfJurnalFan::dayShown);
    QTest::mouseClick(child<QPushButton>(m_window.get(), "ButtonCautaJurnal"), Qt::LeftButton);
    QVERIFY(shown.wait(10000));
}

void JournalGuiTest::dayIsReadWithItsDamagedLinesCountedAndShownInTheViewer()
{
    const QDate day(2026, 11, 20);
    writeDay(
        day,
        R"({"ora":"2026-11-20T09:15:02.120+02:00","operatie":"token","operator":"ion","firma":"f","data_doc":"","tip_doc":"","nr_doc":"","metoda":"POST","cale":"/login","query":"","cerere":"username=u&password=***","status":200,"eroare":"","durata_ms":41,"raspuns":"{\"data\":{\"token\":\"***\"}}"})"
        "\n"
        R"({"ora":"2026-11-20T09:15:03.5)" // cut short by a crash
        "\n\n"
        R"({"ora":"2026-11-20T09:16:10.004+02:00","operatie":"print AWB","operator":"ion","firma":"f","data_doc":"2026-11-19","tip_doc":"RepServ","nr_doc":"R4","metoda":"GET","cale":"/awb/label","query":"clientId=1&awbs%5B%5D=77","cerere":"","status":null,"eroare":"REST request failed: Connection refused","durata_ms":3,"raspuns":""})"
        "\n"
        "not json at all\n"
        R"({"ora":"2026-11-20T09:17:00.000+02:00","operatie":"token","status":200,"durata_ms":"12 ms"})"
        "\n");

    // Before any day is read.
    QTest::mouseClick(child<QPushButton>(m_window.get(), "ButtonCerereJurnal"), Qt::LeftButton);
    // Pressing the request button before any day is read shows the window's no-lines error through
    // the messages and opens no viewer.
    QCOMPARE(m_messages.last(), errorDisplayText(TfJurnalFan::noLinesMessage));
    m_messages.clear();

    child<QDateEdit>(m_window.get(), "cxDateJurnal")->setDate(day);
    search();
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    DataGrid* grid = m_window->grid();
    const PgResult& rows = grid->result();
    // Of the five non-blank lines, the two complete entries become rows 0 and 1; the blank line is
    // skipped and counted nowhere.
    QCOMPARE(rows.rowCount(), 2);
    // The crash's half line, the text, and the duration that is not a number.
    QCOMPARE(child<QLabel>(m_window.get(), "LabelLiniiJurnal")->text(), TfJurnalFan::damagedLinesText(3));
    // The timestamp is cut to the time of day only.
    QCOMPARE(rows.text(0, QStringLiteral("ora")), QStringLiteral("09:15:02"));
    QCOMPARE(rows.text(0, QStringLiteral("status")), QStringLiteral("200"));
    // An empty data_doc string in the file becomes a NULL cell rather than an empty text.
    QVERIFY(rows.isNull(0, QStringLiteral("data_doc")));
    // With a null status and an eroare, the status column shows the error text instead.
    QCOMPARE(rows.text(1, QStringLiteral("status")), QStringLiteral("REST request failed: Connection refused"));
    QCOMPARE(rows.value(1, QStringLiteral("data_doc")).toDate(), QDate(2026, 11, 19));
    QCOMPARE(rows.text(1, QStringLiteral("nr_doc")), QStringLiteral("R4"));
    QCOMPARE(rows.value(1, QStringLiteral("durata_ms")).toLongLong(), 3);
    QCOMPARE(rows.text(1, QStringLiteral("operator")), QStringLiteral("ion"));

    // The shared grid's filter row.
    grid->setFilterText(QStringLiteral("operatie"), QStringLiteral("print"));
    // Only the "print AWB" row matches "print"; the filter is cleared so that the rows selected
    // below are the two that were read.
    QCOMPARE(grid->visibleRowCount(), 1);
    grid->clearFilters();

    grid->setCurrentRow(0);
    Viewer request = clickForViewer(m_window.get(), "ButtonCerereJurnal");
    // The heading is "Cerere", then the method, then the path, then the time of day.
    QCOMPARE(request.heading, QStringLiteral("Cerere POST /login 09:15:02"));
    QCOMPARE(request.text, QStringLiteral("username=u&password=***"));
    Viewer answer = clickForViewer(m_window.get(), "ButtonRaspunsJurnal");
    QCOMPARE(answer.heading, QStringLiteral("Raspuns POST /login 09:15:02"));
    // The answer was stored as compact JSON; the viewer shows it across several lines and keeps
    // the masked token as written.
    QVERIFY2(answer.text.contains(QStringLiteral("\n")) && answer.text.contains(QStringLiteral("\"***\"")),
             qPrintable(answer.text));
    grid->setCurrentRow(1);
    request = clickForViewer(m_window.get(), "ButtonCerereJurnal");
    QCOMPARE(request.heading, QStringLiteral("Cerere GET /awb/label 09:16:10"));
    QCOMPARE(request.text, QStringLiteral("clientId=1&awbs%5B%5D=77"));
    answer = clickForViewer(m_window.get(), "ButtonRaspunsJurnal");
    // When raspuns is empty, the answer viewer shows the line's eroare instead.
    QCOMPARE(answer.text, QStringLiteral("REST request failed: Connection refused"));

    // A day without a journal: an empty grid that says so.
    child<QDateEdit>(m_window.get(), "cxDateJurnal")->setDate(day.addDays(1));
    search();
    // A day with no file is not an error: the grid is empty, the label says so, and no message is
    // raised.
    QCOMPARE(grid->result().rowCount(), 0);
    QCOMPARE(child<QLabel>(m_window.get(), "LabelLiniiJurnal")->text(),
             QStringLiteral("Nu exista jurnal pentru ziua 2026-11-21."));
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
}

void JournalGuiTest::documentActionsNameTheirDocumentAndSearchesNone()
{
    // The search below leaves the date edit as the window set it, so the courier's calls must land
    // in the file of the day it shows.
    const DocumentKey key { QDate::currentDate(), QStringLiteral("RepServ"), QStringLiteral("R5") };
    m_world->addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
    // bookShipment returns the AWB, which must appear in the query of the recorded print call.
    const QString awb = m_world->bookShipment(key);
    NoPickupForm launcher;
    RecordingFileOpener opener;
    // RecordingFileOpener keeps what the print asks to open; exactly one entry is expected.
    DeskWindows windows(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages, launcher, opener);
    TfRepServCauta& documents = windows.fRepServCauta;
    documents.show();
    QTest::mouseClick(child<QPushButton>(&documents, "ButtonCauta"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&documents, "ButtonPrintPdfAwb"), Qt::LeftButton);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(opener.opened.size(), 1);

    // Read through the window, as the operator would.
    search();
    const PgResult& rows = m_window->grid()->result();
    // The search's token renewal and the print are the last two lines; earlier calls from booking
    // may come before them.
    QVERIFY(rows.rowCount() >= 2);
    const int last = rows.rowCount() - 1;
    QCOMPARE(rows.text(last, QStringLiteral("operatie")), QStringLiteral("print AWB"));
    QCOMPARE(rows.text(last, QStringLiteral("nr_doc")), key.nrDoc);
    QCOMPARE(rows.text(last, QStringLiteral("tip_doc")), key.tipDoc);
    QCOMPARE(rows.value(last, QStringLiteral("data_doc")).toDate(), key.dataDoc);
    QCOMPARE(rows.text(last, QStringLiteral("operator")), m_world->dmCon.glUser);
    // The search's token renewal: the operator, no document.
    QCOMPARE(rows.text(last - 1, QStringLiteral("operatie")), QStringLiteral("token"));
    QVERIFY(rows.isNull(last - 1, QStringLiteral("nr_doc")));
    QCOMPARE(rows.text(last - 1, QStringLiteral("operator")), m_world->dmCon.glUser);
    // day().lines holds the raw JSON objects, so fields that have no grid column, such as firma
    // and query, are checked there.
    const QJsonObject line = m_window->day().lines.back();
    QCOMPARE(line.value(QStringLiteral("firma")).toString(), m_world->dmCon.glDataBase);
    QVERIFY(line.value(QStringLiteral("query")).toString().contains(awb));
}

void JournalGuiTest::dayIsReadWhileTheWindowKeepsPainting()
{
    // A pipe stands for a slow disk: reading it waits until the test writes, which it does only once the window
    // has handled events in the meantime. Read on the window's own thread, the click would wait the writer's
    // time-out and return with the day already read.
    const QDate day(2026, 11, 22);
    QVERIFY(QDir().mkpath(m_journal->folder()));
    const QByteArray path = QFile::encodeName(m_journal->filePath(day));
    // The day's file is made a FIFO: opening it to read blocks until the writer thread opens it to
    // write.
    QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    std::atomic<bool> release = false;
    std::thread writer([&] {
        // The writer polls every 10 ms for up to 5000 ms, so it writes even if release never comes
        // and the reader is never left blocked for good. Its open also blocks until the reader has
        // opened the other end. It writes one line, and closing the file ends the reader's input.
        for (int waited = 0; !release && waited < 5000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QFile pipe(QString::fromLocal8Bit(path));
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write(R"({"ora":"2026-11-22T10:00:00.000+02:00","operatie":"token","status":200,"durata_ms":7})"
                       "\n");
    });

    child<QDateEdit>(m_window.get(), "cxDateJurnal")->setDate(day);
    QSignalSpy shown(m_window.get(), &TfJurnalFan::dayShown);
    auto* cauta = child<QPushButton>(m_window.get(), "ButtonCautaJurnal");
    QTest::mouseClick(cauta, Qt::LeftButton);
    // Sampled straight after the click returns; had the read run on the window's thread, it would
    // already be finished here.
    const bool readingAfterClick = m_window->isReading();
    int ticks = 0;
    QTimer tick;
    // The 10 ms timer can only fire while the event loop runs; at least 3 ticks in the 100 ms wait
    // shows the loop kept turning while the read was blocked.
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(10);
    QTest::qWait(100);
    const bool buttonWasOff = !cauta->isEnabled();
    const QString note = child<QLabel>(m_window.get(), "LabelLiniiJurnal")->text();
    // Released only after the observations above, so the read cannot have finished before they
    // were taken.
    release = true;
    const bool wasShown = shown.wait(10000);
    // Joined before any QVERIFY can return early: the thread refers to locals, and destroying a
    // joinable std::thread calls std::terminate.
    writer.join();

    QVERIFY(readingAfterClick);
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY(buttonWasOff);
    QCOMPARE(note, QStringLiteral("Se citeste jurnalul zilei 2026-11-22 ..."));
    QVERIFY(wasShown);
    QVERIFY(!m_window->isReading());
    QVERIFY(cauta->isEnabled());
    QCOMPARE(m_window->grid()->result().rowCount(), 1);
    QCOMPARE(m_window->grid()->result().value(0, QStringLiteral("durata_ms")).toLongLong(), 7);
    // After a read with no damaged lines, the label is cleared.
    QCOMPARE(child<QLabel>(m_window.get(), "LabelLiniiJurnal")->text(), QString());
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
}

QTEST_MAIN(JournalGuiTest)
#include "JournalGuiTest.moc"
