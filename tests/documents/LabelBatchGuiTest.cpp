/*
 * Each test adds today's RepServ documents and their simulator-booked shipments to a shared
 * ShipmentWorld. It then searches, selects document rows by clicking with and without modifiers,
 * and presses a print button. Label requests are read from the simulator's log, counting from a
 * mark set after the search, and each request's awbs[] query fields give the AWBs asked. The
 * written PDF is checked with qpdf by pulling the AWB out of each page's content stream. Opened
 * files and messages go to recorders, and the pickup form is a FakePickupForm.
 */
#include "FakePickupForm.h"
#include "ProgramWindows.h"
#include "ShipmentWorld.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "widgets/DataGrid.h"
#include "widgets/GridHeaders.h"
#include "widgets/GridTableView.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <memory>

namespace {

// The text drawn on each page of a PDF file, page by page.
QStringList pageTexts(const QString& path)
{
    QFile file(path);
    // An unreadable file gives a single marker entry, so comparisons against expected AWB lists
    // fail visibly instead of matching an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("<unreadable>") };
    const QByteArray bytes = file.readAll();
    QPDF pdf;
    pdf.processMemoryFile("test", bytes.constData(), size_t(bytes.size()));
    QStringList texts;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // Each page's content streams are collected into a buffer. getBuffer hands the caller a
        // Buffer it must delete, which the unique_ptr does.
        Pl_Buffer content("content");
        page.pipeContents(&content);
        std::unique_ptr<Buffer> buffer(content.getBuffer());
        // Decoded as Latin-1, so every byte becomes exactly one character and the drawing
        // operators can be searched as text.
        texts << QString::fromLatin1(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    }
    return texts;
}

// The AWB number each page shows, as the simulator draws it.
QStringList pageAwbs(const QString& path)
{
    QStringList awbs;
    for (const QString& text : pageTexts(path)) {
        // The marker text is 17 characters long. The AWB runs from just after it up to the next
        // ')'. For example, "22 Tf 20 355 Td (2150000000555) Tj" yields 2150000000555, and a page
        // without the marker yields "?".
        const qsizetype at = text.indexOf(QStringLiteral("22 Tf 20 355 Td ("));
        awbs << (at < 0 ? QStringLiteral("?") : text.mid(at + 17).section(u')', 0, 0));
    }
    return awbs;
}

} // namespace

// "Print AWB-uri selectate" in the document window, against the simulator: the documents chosen in the grid, the
// requests the courier gets, the file written and opened, and what the operator is told.
class LabelBatchGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void selectedDocumentsPrintInOneCall();
    void onlyTheDocumentGridSelectsSeveralRows();
    void documentsWithoutShipmentsAreRefused();
    void manyLabelsGoFiftyToACall();
    void refusedAwbIsAskedAloneAndTheOthersPrinted_data();
    void refusedAwbIsAskedAloneAndTheOthersPrinted();
    void answerWithoutEveryLabelIsAskedAgainOneByOne_data();
    void answerWithoutEveryLabelIsAskedAgainOneByOne();
    void stoppedPrintKeepsTheLabelsFetched();

private:
    DocumentKey addDoc(const char* nrDoc);
    // Shipments of `doc` known to the simulator, without pickup orders; their AWB numbers.
    QStringList bookAwbs(const DocumentKey& doc, int count);
    void search();
    // The grid's row showing `nrDoc`.
    QModelIndex rowOf(const QString& nrDoc) const;
    void clickRow(const QString& nrDoc, Qt::KeyboardModifiers modifiers = {});
    void click(const char* button);
    // The AWBs of each label request the simulator received since the last mark, in order.
    std::vector<QStringList> labelCalls() const;
    void markLabelCalls();
    QString selectedPath() const { return m_world->courier.selectedLabelsFilePath(); }

    // Built once for the whole run and reset before every test.
    std::unique_ptr<ShipmentWorld> m_world;
    RecordingMessages m_messages;
    RecordingFileOpener m_opener;
    FakePickupForm m_form;
    ModalPickupForm<FakePickupForm> m_launcher { m_form };
    std::unique_ptr<DeskWindows> m_windows;
    TfRepServCauta* m_window = nullptr;
    // The number of label requests already logged when the mark was set. labelCalls skips that
    // many.
    std::size_t m_labelCallsBefore = 0;
};

void LabelBatchGuiTest::initTestCase()
{
    m_world = std::make_unique<ShipmentWorld>();
}

void LabelBatchGuiTest::cleanupTestCase()
{
    m_world.reset();
}

void LabelBatchGuiTest::init()
{
    m_world->reset();
    // The previous test's batch file is removed, so the existence checks see only this test's
    // output.
    QFile::remove(selectedPath());
    m_messages.clear();
    m_opener.opened.clear();
    // The opener accepts by default. Only the refused-AWB test, in its "no viewer" row, makes it
    // refuse.
    m_opener.accepts = true;
    m_windows = std::make_unique<DeskWindows>(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages,
                                              m_launcher, m_opener);
    m_window = &m_windows->fRepServCauta;
    m_window->show();
}

void LabelBatchGuiTest::cleanup()
{
    m_window = nullptr;
    m_windows.reset();
}

DocumentKey LabelBatchGuiTest::addDoc(const char* nrDoc)
{
    // Documents are dated today.
    const DocumentKey key { QDate::currentDate(), QStringLiteral("RepServ"), QString::fromUtf8(nrDoc) };
    m_world->addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
    return key;
}

QStringList LabelBatchGuiTest::bookAwbs(const DocumentKey& doc, int count)
{
    QStringList awbs;
    for (int i = 0; i < count; ++i) {
        awbs << m_world->bookAwb();
        // Each shipment gets a number the simulator booked and is recorded without a pickup order
        // (null QVariant).
        m_world->addShipment(awbs.back(), QVariant(), doc);
    }
    return awbs;
}

void LabelBatchGuiTest::search()
{
    click("ButtonCauta");
    // Messages and label requests caused by the search itself are discarded, so only the print
    // counts.
    m_messages.clear();
    markLabelCalls();
}

void LabelBatchGuiTest::markLabelCalls()
{
    m_labelCallsBefore = m_world->requests(QStringLiteral("/awb/label")).size();
}

QModelIndex LabelBatchGuiTest::rowOf(const QString& nrDoc) const
{
    const QAbstractItemModel* model = m_window->documentGrid()->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // Looks in column 2 for the document number. It returns an invalid index when no row shows
        // it.
        const QModelIndex index = model->index(row, 2);
        if (index.data().toString() == nrDoc)
            return index;
    }
    return {};
}

void LabelBatchGuiTest::clickRow(const QString& nrDoc, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = rowOf(nrDoc);
    QVERIFY2(index.isValid(), qPrintable(nrDoc));
    GridTableView* view = m_window->documentGrid()->view();
    // Scrolls first, since a row outside the viewport has no usable visualRect to click.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

void LabelBatchGuiTest::click(const char* button)
{
    auto* b = m_window->findChild<QPushButton*>(QLatin1String(button));
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

std::vector<QStringList> LabelBatchGuiTest::labelCalls() const
{
    std::vector<QStringList> calls;
    const std::vector<ReceivedRequest> requests = m_world->requests(QStringLiteral("/awb/label"));
    for (std::size_t i = m_labelCallsBefore; i < requests.size(); ++i) {
        const ReceivedRequest& request = requests[i];
        QStringList awbs;
        for (const QString& field : request.query.split(u'&')) {
            // The key is percent-decoded because the brackets travel encoded. For example,
            // "awbs%5B%5D=A1&awbs%5B%5D=A2" gives A1 and A2. Values are taken as sent.
            if (QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8()) == QLatin1String("awbs[]"))
                awbs << field.section(u'=', 1);
        }
        calls.push_back(awbs);
    }
    return calls;
}

void LabelBatchGuiTest::selectedDocumentsPrintInOneCall()
{
    const DocumentKey s1 = addDoc("S1");
    addDoc("S2");
    const DocumentKey s3 = addDoc("S3");
    const DocumentKey s4 = addDoc("S4");
    const DocumentKey t5 = addDoc("T5");
    // S1's shipments by insertion time, whatever their numbers and the order the rows were written in.
    const QStringList first = bookAwbs(s1, 2);
    // first[0] is moved an hour later, so it must print after first[1] even though it was booked
    // first.
    m_world->exec(QStringLiteral("update awb_terti_fan set data_ins_awb = data_ins_awb + interval '1 hour' "
                                 "where nr_awb = :n"),
                  { { QStringLiteral("n"), first[0] } });
    const QStringList third = bookAwbs(s3, 1);
    bookAwbs(s4, 1);
    bookAwbs(t5, 1);
    search();

    // T5 is selected, then hidden by the filter; S4 is never selected; S2 has no shipment.
    clickRow(QStringLiteral("S3"));
    clickRow(QStringLiteral("T5"), Qt::ControlModifier);
    clickRow(QStringLiteral("S1"), Qt::ControlModifier);
    clickRow(QStringLiteral("S2"), Qt::ControlModifier);
    // The filter on "S" hides T5 while it is still selected.
    m_window->documentGrid()->setFilterText(QStringLiteral("nr_doc"), QStringLiteral("S"));
    // The row clicked last, S2, stays current after filtering.
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_doc")).toString(), QStringLiteral("S2"));
    click("ButtonPrintAwbSelectate");

    // S2's lack of a shipment is skipped silently because other selected documents have shipments.
    QCOMPARE(m_messages.entries.size(), std::size_t(0));
    const std::vector<QStringList> calls = labelCalls();
    QCOMPARE(calls.size(), std::size_t(1));
    // One call: S1's two shipments in insertion order, then S3's. Hidden T5 and unselected S4 are
    // left out.
    QCOMPARE(calls[0], (QStringList { first[1], first[0], third[0] }));
    QCOMPARE(m_opener.opened, QStringList { selectedPath() });
    QCOMPARE(QFileInfo(selectedPath()).fileName(), QStringLiteral("awb-selectate.pdf"));
    // The batch file goes in the same directory as the single-label file.
    QCOMPARE(QFileInfo(selectedPath()).dir(), QFileInfo(m_world->courier.labelFilePath()).dir());
    QCOMPARE(pageAwbs(selectedPath()), calls[0]);
    // Apart from the single-label awb.pdf, the batch file is the only file, hidden ones included,
    // left in that directory.
    QStringList files = QDir(QFileInfo(selectedPath()).path()).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("awb.pdf"));
    QCOMPARE(files, QStringList { QStringLiteral("awb-selectate.pdf") });
}

void LabelBatchGuiTest::onlyTheDocumentGridSelectsSeveralRows()
{
    const QStringList s1 = bookAwbs(addDoc("S1"), 1);
    const QStringList s2 = bookAwbs(addDoc("S2"), 1);
    const QStringList s3 = bookAwbs(addDoc("S3"), 1);
    search();

    // Shift+click takes the range; the row clicked last is current and the single label prints it alone.
    clickRow(QStringLiteral("S3"));
    clickRow(QStringLiteral("S1"), Qt::ShiftModifier);
    QCOMPARE(m_window->documentGrid()->selectedRows().size(), 3);
    // After the shift-click, S1 is the current document both in the window's lists and in the
    // grid's row indicator.
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("S1"));
    QCOMPARE(m_window->documentGrid()->view()->indicatorHeader()->currentRow(), rowOf(QStringLiteral("S1")).row());
    // The single-label print uses only the current document, S1, whatever else is selected, and
    // writes to labelFilePath.
    click("ButtonPrintPdfAwb");
    QCOMPARE(m_opener.opened, QStringList { m_world->courier.labelFilePath() });
    QCOMPARE(labelCalls(), (std::vector<QStringList> { s1 }));

    // Ctrl+click takes a row out; Ctrl+A takes them all again.
    clickRow(QStringLiteral("S2"), Qt::ControlModifier);
    QCOMPARE(m_window->documentGrid()->selectedRows().size(), 2);
    // Only requests after this mark are counted for the batch print below.
    markLabelCalls();
    click("ButtonPrintAwbSelectate");
    QCOMPARE(labelCalls(), (std::vector<QStringList> { { s1[0], s3[0] } }));
    QTest::keyClick(m_window->documentGrid()->view(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_window->documentGrid()->selectedRows().size(), 3);

    // The other grids keep one selected row.
    for (DataGrid* grid : { m_window->positionGrid(), m_window->shipmentGrid() })
        QCOMPARE(grid->view()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(m_messages.entries.size(), std::size_t(0));
}

void LabelBatchGuiTest::documentsWithoutShipmentsAreRefused()
{
    addDoc("S0");
    addDoc("S1");
    bookAwbs(addDoc("S2"), 1);
    search();
    clickRow(QStringLiteral("S0"));
    clickRow(QStringLiteral("S1"), Qt::ControlModifier);
    click("ButtonPrintAwbSelectate");
    // Exactly one message, an error, when none of the selected documents has a shipment. No
    // request is sent and no file is written or opened.
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(), QStringLiteral("Nu aveti AWB generat la documentele selectate."));
    QVERIFY(labelCalls().empty());
    QVERIFY(m_opener.opened.isEmpty());
    QVERIFY(!QFile::exists(selectedPath()));
}

void LabelBatchGuiTest::manyLabelsGoFiftyToACall()
{
    // 101 AWBs over two documents, asked in calls of 50, 50 and 1.
    QStringList awbs = bookAwbs(addDoc("S1"), 60);
    awbs += bookAwbs(addDoc("S2"), 41);
    search();
    clickRow(QStringLiteral("S1"));
    clickRow(QStringLiteral("S2"), Qt::ControlModifier);

    QStringList shown;
    QTimer watcher;
    // A zero-interval timer runs whenever the event loop turns while the print is under way. It
    // collects each distinct label the progress dialog shows.
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress"));
        if (progress && progress->isVisible() && !shown.contains(progress->labelText()))
            shown << progress->labelText();
    });
    watcher.start();
    click("ButtonPrintAwbSelectate");
    watcher.stop();

    QCOMPARE(m_messages.entries.size(), std::size_t(0));
    const std::vector<QStringList> calls = labelCalls();
    QCOMPARE(calls.size(), std::size_t(3));
    QCOMPARE(calls[0], awbs.mid(0, 50));
    QCOMPARE(calls[1], awbs.mid(50, 50));
    QCOMPARE(calls[2], awbs.mid(100));
    QCOMPARE(pageAwbs(selectedPath()), awbs);
    // A long print is redrawn at most ten times a second: the calls between may not show.
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first(), QStringLiteral("AWB 1 din 101"));
    QCOMPARE(shown.last(), QStringLiteral("Gata: 101 AWB-uri"));
    // The progress dialog is gone once the print ends.
    QVERIFY(!m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress")));
}

void LabelBatchGuiTest::refusedAwbIsAskedAloneAndTheOthersPrinted_data()
{
    QTest::addColumn<bool>("viewer");
    QTest::newRow("viewer") << true;
    QTest::newRow("no viewer") << false;
}

void LabelBatchGuiTest::refusedAwbIsAskedAloneAndTheOthersPrinted()
{
    QFETCH(bool, viewer);
    const DocumentKey s1 = addDoc("S1");
    const QStringList before = bookAwbs(s1, 2);
    // An AWB the simulator never booked, so the courier refuses its label.
    const QString unknown = QStringLiteral("7000170290031");
    m_world->addShipment(unknown, QVariant(), s1);
    const QStringList after = bookAwbs(addDoc("S2"), 1);
    search();
    clickRow(QStringLiteral("S1"));
    clickRow(QStringLiteral("S2"), Qt::ControlModifier);
    // In the "no viewer" row the opener reports that nothing can open the file.
    m_opener.accepts = viewer;
    click("ButtonPrintAwbSelectate");

    const QStringList all { before[0], before[1], unknown, after[0] };
    // The four-AWB call fails, then each AWB is asked alone. Only the unknown one fails again.
    std::vector<QStringList> expectedCalls { all };
    for (const QString& nrAwb : all)
        expectedCalls.push_back({ nrAwb });
    QCOMPARE(labelCalls(), expectedCalls);
    // The file holds the three labels received, without the refused AWB.
    QCOMPARE(pageAwbs(selectedPath()), (QStringList { before[0], before[1], after[0] }));
    // The opener is asked to open the file even when it then refuses.
    QCOMPARE(m_opener.opened, QStringList { selectedPath() });

    QString expected = QStringLiteral("Eticheta AWB %1 nu a fost primita: AWB-ul %1 nu a fost gasit.").arg(unknown);
    // Without a viewer, a line saying where the three labels were saved comes first, with the path
    // in native separators. The refusal follows on the next line.
    if (!viewer)
        expected = QStringLiteral("Cele 3 etichete au fost salvate in %1, dar nu exista un program care sa deschida "
                                  "fisiere PDF.\n")
                       .arg(QDir::toNativeSeparators(selectedPath()))
            + expected;
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(), expected);
}

void LabelBatchGuiTest::answerWithoutEveryLabelIsAskedAgainOneByOne_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("fewer pages") << QStringLiteral("one page");
    QTest::newRow("empty body") << QString();
    QTest::newRow("not a PDF") << QStringLiteral("%PDF-1.4 truncated");
}

void LabelBatchGuiTest::answerWithoutEveryLabelIsAskedAgainOneByOne()
{
    QFETCH(QString, answer);
    const QStringList awbs = bookAwbs(addDoc("S1"), 3);
    search();
    // Empty text gives an empty body, and "%PDF-1.4 truncated" is a PDF header with no valid
    // document.
    QByteArray body = answer.toLatin1();
    if (answer == QLatin1String("one page"))
        body = m_world->courier.awbLabels(m_world->dmColvarin.courierAccount(), { awbs[1] });
    markLabelCalls();
    // The whole call answered with fewer labels than asked; the single calls after it answered in full.
    ScriptedAnswer scripted;
    scripted.method = QStringLiteral("GET");
    scripted.path = QStringLiteral("/awb/label");
    scripted.body = body;
    scripted.contentType = QStringLiteral("application/pdf");
    m_world->sim.script(scripted);
    clickRow(QStringLiteral("S1"));
    click("ButtonPrintAwbSelectate");

    // The batch call first, then one call for each AWB in order.
    QCOMPARE(labelCalls(), (std::vector<QStringList> { awbs, { awbs[0] }, { awbs[1] }, { awbs[2] } }));
    QCOMPARE(pageAwbs(selectedPath()), awbs);
    QCOMPARE(m_opener.opened, QStringList { selectedPath() });
    QCOMPARE(m_messages.entries.size(), std::size_t(0));
}

void LabelBatchGuiTest::stoppedPrintKeepsTheLabelsFetched()
{
    // Few enough for the progress to show every call, so the stop comes right after the first.
    const QStringList awbs = bookAwbs(addDoc("S1"), 60);
    search();
    clickRow(QStringLiteral("S1"));

    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress"));
        // Presses the dialog's button once progress reaches 50, that is, after the first call of
        // 50.
        if (progress && progress->isVisible() && !progress->wasCanceled() && progress->value() == 50)
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    watcher.start();
    click("ButtonPrintAwbSelectate");
    watcher.stop();

    // The stop comes after the first call of 50, so the remaining 10 AWBs are never asked.
    QCOMPARE(labelCalls(), (std::vector<QStringList> { awbs.mid(0, 50) }));
    QCOMPARE(pageAwbs(selectedPath()), awbs.mid(0, 50));
    // The labels already fetched are still written and opened.
    QCOMPARE(m_opener.opened, QStringList { selectedPath() });
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    // Stopping is reported as information, not as an error.
    QVERIFY(!m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(), QStringLiteral("Tiparirea a fost oprita."));
}

QTEST_MAIN(LabelBatchGuiTest)
#include "LabelBatchGuiTest.moc"
