/*
 * Drives the document window's top-row buttons, one data row for each entry of kNeighbours, and
 * checks that each button opens its own window. For a row, the test builds a new application on
 * recording services and shows the document window. It checks the button's caption and that the
 * button stands on the same row as its neighbour, then takes the target window from the
 * application before any click. The row's before hook runs on the still hidden window; the click
 * must show it with the expected title and heading, and the shown hook checks its contents. A
 * second click must leave one top-level widget of that window's class, with no message recorded.
 */
#include "TestServices.h"
#include "WidgetSteps.h"
#include "app/ColvarinApplication.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A window that the document window opens from a button of its top row, and what it shows at its first opening.
struct Neighbour
{
    // Object name of the button on the document window, also used as the name of the data row.
    const char* button;
    const char* caption;
    // The button it stands after, on its row.
    const char* neighbour;
    // Fetches the window from the application. It is a plain function pointer, so the table's
    // lambdas take no captures and the array stays a constant.
    QWidget* (*window)(ColvarinApplication& app);
    // Expected windowTitle() once shown; the heading is the expected text of the window's child
    // label "Label1".
    const char* title;
    const char* heading;
    // Checked before the first click, and once the window is shown.
    void (*before)(QWidget& window);
    // Runs after the click has made the window visible; a failure inside it stops the row through
    // the currentTestFailed check that follows the call.
    void (*shown)(QWidget& window);
};

// Hook for rows that have nothing to check before the first click.
void nothing(QWidget&) { }

void verificationShown(QWidget& window)
{
    QCOMPARE(child<QDateEdit>(&window, "cxDateVerificare")->date(), QDate::currentDate());
    for (const char* name : { "ButtonCautaVerificare", "ButtonStergeLaFan" })
        QVERIFY(window.findChild<QPushButton*>(QLatin1String(name)));
    QVERIFY(window.findChild<DataGrid*>(QStringLiteral("cxGridVerificare")));
    // Centred on its screen; before the window manager tells the frame, a usual frame is assumed.
    const QPoint offCentre = window.frameGeometry().center() - window.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 20 && qAbs(offCentre.y()) <= 20,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

void followUpShown(QWidget& window)
{
    // All six counters read zero at the first opening.
    QCOMPARE(child<QLabel>(&window, "LabelSumarUrmarire")->text(),
             QStringLiteral("Ridicare ratata: 0   Ridicare intarziata: 0   Retur: 0   AWB neexpediat: 0   "
                            "Problema la livrare: 0   Fara miscare: 0"));
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("ButtonCautaUrmarire")));
    QStringList fields;
    // The grid's field names are collected in column order and joined with spaces, so both the
    // order and the count of columns are compared.
    for (const GridColumn& column : child<DataGrid>(&window, "cxGridUrmarire")->columns())
        fields << column.field;
    QCOMPARE(fields.join(u' '),
             QStringLiteral("categorie nr_awb id_order tip_doc nr_doc data_doc partener "
                            "ultimul_eveniment data_eveniment zile"));
}

void journalBefore(QWidget& window)
{
    // Made at its first opening, not at start.
    QVERIFY(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

void journalShown(QWidget& window)
{
    QCOMPARE(child<QDateEdit>(&window, "cxDateJurnal")->date(), QDate::currentDate());
    const std::pair<const char*, const char*> buttons[] = {
        { "ButtonCautaJurnal", "Cauta" },
        { "ButtonCerereJurnal", "Vezi cererea" },
        { "ButtonRaspunsJurnal", "Vezi raspunsul" },
    };
    for (const auto& [name, caption] : buttons)
        QCOMPARE(child<QPushButton>(&window, name)->text(), QLatin1String(caption));
    QVERIFY(window.findChild<DataGrid*>(QStringLiteral("cxGridJurnal")));
}

// Both the follow-up and the journal buttons are expected after ButtonVerificareFan.
// journalWindow() returns a pointer, where the other two calls return references.
const Neighbour kNeighbours[] = {
    { "ButtonVerificareFan", "Verificare FanCourier", "ButtonPreluareStatus",
      [](ColvarinApplication& app) -> QWidget* { return &app.verificationWindow(); }, "fVerificareFan",
      "Verificare FanCourier", nothing, verificationShown },
    { "ButtonDeUrmarit", "De urmarit", "ButtonVerificareFan",
      [](ColvarinApplication& app) -> QWidget* { return &app.followUpWindow(); }, "fUrmarireFan",
      "Expeditii de urmarit", nothing, followUpShown },
    { "ButtonJurnalFan", "Jurnal FanCourier", "ButtonVerificareFan",
      [](ColvarinApplication& app) -> QWidget* { return app.journalWindow(); }, "fJurnalFan", "Jurnal FanCourier",
      journalBefore, journalShown },
};

} // namespace

// The document window opens each window beside it from its own button: one window, however often it is pressed.
class NeighbourWindowsGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentWindowOpensItsOneWindow_data();
    void documentWindowOpensItsOneWindow();
};

void NeighbourWindowsGuiTest::documentWindowOpensItsOneWindow_data()
{
    // A row carries only an index into kNeighbours, and the row takes the button's object name.
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(kNeighbours)); ++row)
        QTest::newRow(kNeighbours[row].button) << row;
}

void NeighbourWindowsGuiTest::documentWindowOpensItsOneWindow()
{
    QFETCH(int, row);
    const Neighbour& expected = kNeighbours[row];
    // A new temporary folder and new recorders for each row, so every row starts from a fresh
    // application.
    QTemporaryDir dir;
    RecordingMessages messages;
    RecordingFileOpener opener;
    ColvarinApplication app(testServices(dir, messages, opener));
    TfRepServCauta& documents = app.documentWindow();
    documents.showOrRaise();

    auto* open = child<QPushButton>(&documents, expected.button);
    QCOMPARE(open->text(), QLatin1String(expected.caption));
    const QRect neighbour = child<QPushButton>(&documents, expected.neighbour)->geometry();
    // The button starts at or right of the neighbour's right edge, and their vertical spans
    // overlap. For example, two buttons both spanning y 10..33 give 10 < 33 and 33 > 10.
    QVERIFY(open->geometry().left() >= neighbour.right());
    QVERIFY(open->geometry().top() < neighbour.bottom() && open->geometry().bottom() > neighbour.top());

    QWidget* window = expected.window(app);
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    expected.before(*window);
    // QCOMPARE and QVERIFY inside a hook return only from the hook, so the failure is checked here
    // to stop the row.
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(open, Qt::LeftButton);
    // Polls while processing events until the window is visible, or fails after the macro's
    // timeout.
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QLatin1String(expected.title));
    QCOMPARE(child<QLabel>(window, "Label1")->text(), QLatin1String(expected.heading));
    expected.shown(*window);
    if (QTest::currentTestFailed())
        return;
    // Within its screen, whatever that screen is (1280x720 included).
    QVERIFY(window->screen()->availableGeometry().contains(window->geometry()));
    // Whatever the real screen is, the window must fit at most 1240x640, which leaves 40 and 80
    // pixels of a 1280x720 screen.
    QVERIFY(window->width() <= 1280 - 40 && window->height() <= 720 - 80);

    QTest::mouseClick(open, Qt::LeftButton);
    int windows = 0;
    // Counts top-level widgets whose meta-object is exactly the window's, so only widgets of that
    // class are counted, not its subclasses.
    for (QWidget* top : QApplication::topLevelWidgets())
        windows += top->metaObject() == window->metaObject() ? 1 : 0;
    QCOMPARE(windows, 1);
    QVERIFY(messages.entries.empty());
}

QTEST_MAIN(NeighbourWindowsGuiTest)
#include "NeighbourWindowsGuiTest.moc"
