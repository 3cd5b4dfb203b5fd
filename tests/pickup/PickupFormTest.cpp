/*
 * Drives the pickup dialog for third-party AWBs through real widgets. Before each test, init logs
 * in against a courier simulator, seeds the partners and two repair documents, and builds the form
 * and its locality picker as the application does. Each test opens a document and acts with mouse
 * and keys. It then checks the in-memory records the form exposes, the recorded messages, the
 * awb_terti_fan table and the simulator's request log. Helpers find editors by group box and
 * object name, run code inside the picker while it is open, and walk the Tab chain, naming each
 * focus stop.
 */
#include "CourierSim.h"
#include "LoggedIn.h"
#include "PickupSeed.h"
#include "ProgramWindows.h"

#include "app/Messages.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "pickup/PickupEditors.h"
#include "pickup/TfAwbFanCourierPreluareTerti.h"
#include "pickup/TfLocalitatiFanCourier.h"
#include "widgets/DataGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

class PickupFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsThePreparedDocument();
    void editorsWriteTheRecord();
    void wholeNumbersSpinAndDatesFollowTheShortFormat();
    void pickerCopiesIntoTheSideOfTheButton();
    void pickerWithoutRowOrCancelChangesNothing();
    void pickerListFailureIsShownAndRetried();
    void generateStoresAndCloses();
    void failedGenerationKeepsTheFormOpen();
    void stoppedPreparationDisablesTheRecords();
    void tabOrderFollowsTheVisualOrder();
    void enterInAnEditorNeverGenerates();
    void escapeClosesWithCancel();

private:
    // The form and the picker anew, as the application makes them.
    void makeWindows();
    // The search stays inside the named group box, so names used in two panels, such as
    // tipServiciu and obs, are told apart. A miss logs a warning and returns null.
    template <typename T = QWidget>
    T* editor(const char* panel, const char* name)
    {
        auto* box = m_form->findChild<QGroupBox*>(QLatin1String(panel));
        T* found = box ? box->findChild<T*>(QLatin1String(name)) : nullptr;
        if (!found)
            qWarning("no editor %s in %s", name, panel);
        return found;
    }
    void openForm(const char* tipDoc, const char* nrDoc);
    // Presses the "..." button `button`; `inPicker` runs once the picker is up and decides how it closes.
    void pick(const char* panel, const char* button, const std::function<void(TfLocalitatiFanCourier&)>& inPicker);
    // Dereferences the shipment record, so it is only usable while the form holds one. After a
    // generation or a cancel the record is empty, as the last tests check.
    const AwbTertiRecord& record() { return *m_form->formData().dsMemAwbTerti; }
    // "panel/name" of the widget with the focus; the panel is the group box the widget lies in, if any.
    QString focusName() const;
    // The focus chain from the sender's name onwards, as Tab walks it, once round.
    QStringList tabStops();

    // Built once for the whole run and only reset between tests. init passes its base URL to the
    // login world.
    std::unique_ptr<CourierSim> m_sim;
    LoggedIn m_login;
    // Collects the messages the form reports; tests read entries and last() from it.
    RecordingMessages m_messages;
    // Declared before m_windows, so it is destroyed after the windows that take it by reference.
    std::unique_ptr<TfProcAwbTerti> m_proc;
    std::unique_ptr<PickupWindows> m_windows;
    // Both pointers point into m_windows and are cleared before it is reset.
    TfLocalitatiFanCourier* m_picker = nullptr;
    TfAwbFanCourierPreluareTerti* m_form = nullptr;
    // The clock read just before and just after the last opening: the form reads it in between.
    QDateTime m_clockBeforeOpen;
    QDateTime m_clockAfterOpen;
};

void PickupFormTest::makeWindows()
{
    // Clearing the pointers first means nothing refers to the old widgets while they are
    // destroyed.
    m_form = nullptr;
    m_picker = nullptr;
    m_windows.reset();
    // Each call builds a whole new set of windows, so widgets made afterwards pick up settings
    // changed since, such as the default locale.
    m_windows = std::make_unique<PickupWindows>(m_login.dmCon, m_login.dmColvarin, *m_proc, m_messages);
    m_picker = &m_windows->fLocalitatiFanCourier;
    m_form = &m_windows->fAwbFanCourierPreluareTerti;
}

void PickupFormTest::init()
{
    // Lazily created on the first test, then only reset.
    if (!m_sim)
        m_sim = std::make_unique<CourierSim>();
    m_sim->reset();
    TestDb::World world;
    // Points the form's courier requests at the simulator, whose log later tests expect to stay
    // empty.
    world.courierBaseUrl = m_sim->baseUrl();
    m_login.logIn(world);
    seedPickupPartners(m_login.db.business());
    // R1 is for ALFA SRL at working point Depozit. With the delivery address row below, the sender
    // side opens as "ALFA SRL Depozit" in Brasov with no email. That missing email is what makes
    // its generation fail.
    addPickupDoc(m_login.db.business(), "RepServ", "R1", "ALFA SRL", "Depozit");
    m_login.db.business().exec(QStringLiteral(
        "insert into doc_adr_livrare(data_doc, tip_doc, nr_doc, judet, localitate, strada, nr_strada, cod_postal, "
        "persoana_contact, persoana_contact_telefon) values ('2025-09-01', 'RepServ', 'R1', 'Brasov', 'Brasov', "
        "'Str. Republicii', '10', '500030', 'Mihai Stan', '0733000000')"));
    // R3's partner name has a parenthesised part; the form drops it and shows "POPESCU ION". R3's
    // data passes validation, so it is used wherever generation must succeed.
    addPickupDoc(m_login.db.business(), "RepServ", "R3", "POPESCU ION (client fidel)");

    // A new processor each test, created before makeWindows hands it to the windows.
    m_proc = std::make_unique<TfProcAwbTerti>();
    makeWindows();
    // Drops anything reported during login and seeding, so tests see only their own messages.
    m_messages.clear();
}

void PickupFormTest::cleanup()
{
    // Clears the pointers before the windows are destroyed, as makeWindows does.
    m_form = nullptr;
    m_picker = nullptr;
    m_windows.reset();
}

void PickupFormTest::openForm(const char* tipDoc, const char* nrDoc)
{
    // The document must be set before show, because showing is what prepares the records.
    m_form->setDocument({ QDate(2025, 9, 1), QString::fromLatin1(tipDoc), QString::fromLatin1(nrDoc) });
    // The clock is read on both sides of show, so date and time checks can accept anything the
    // form read in between.
    m_clockBeforeOpen = QDateTime::currentDateTime();
    m_form->show();
    m_clockAfterOpen = QDateTime::currentDateTime();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void PickupFormTest::pick(const char* panel, const char* button,
                          const std::function<void(TfLocalitatiFanCourier&)>& inPicker)
{
    bool ran = false;
    // The click below returns only after the picker closes, so this work is queued first. It then
    // runs from the event loop the picker's opening spins. Using m_picker as context drops the
    // call if the picker is gone.
    QTimer::singleShot(0, m_picker, [&] {
        // Polls while processing events, up to 30 seconds, until the picker is shown. A failing
        // check returns from this lambda only, leaving ran false for the check after the click.
        QTRY_VERIFY_WITH_TIMEOUT(m_picker->isVisible(), 30000);
        inPicker(*m_picker);
        ran = true;
        // A callback that left the picker open would block the click forever, so the picker is
        // closed as cancelled.
        if (m_picker->isVisible())
            m_picker->reject();
    });
    auto* dots = editor<QToolButton>(panel, button);
    QVERIFY(dots);
    QTest::mouseClick(dots, Qt::LeftButton);
    QVERIFY(ran);
}

void PickupFormTest::showsThePreparedDocument()
{
    openForm("RepServ", "R1");
    QCOMPARE(m_form->windowTitle(), QStringLiteral("fAwbFanCourierPreluareTerti"));
    QVERIFY(m_form->findChild<QLabel*>(QStringLiteral("LabelDoc"))
                ->text()
                .startsWith(QStringLiteral("RepServ nr. R1 din ")));
    QCOMPARE(m_form->findChild<QGroupBox*>(QStringLiteral("PanelExpeditor"))->title(),
             QStringLiteral(" Expeditor (tert)"));
    QCOMPARE(m_form->findChild<QGroupBox*>(QStringLiteral("PanelDestinatar"))->title(), QStringLiteral(" Destinatar"));

    // The sender name is the partner followed by the working point.
    QCOMPARE(editor<QLineEdit>("PanelExpeditor", "numeExp")->text(), QStringLiteral("ALFA SRL Depozit"));
    QCOMPARE(editor<QLineEdit>("PanelExpeditor", "numeExp")->maxLength(), 50);
    QCOMPARE(editor<QLineEdit>("PanelExpeditor", "codPostalExp")->maxLength(), 6);
    QCOMPARE(editor<QLineEdit>("PanelExpeditor", "localitateExp")->text(), QStringLiteral("Brasov"));
    QVERIFY(editor<QLineEdit>("PanelExpeditor", "emailExp")->text().isEmpty());
    QCOMPARE(editor<QLineEdit>("PanelDestinatar", "numeDest")->text(), QStringLiteral("FIRMA TEST SRL"));
    QCOMPARE(editor<QLineEdit>("PanelDestinatar", "codPostalDest")->text(), QStringLiteral("060001"));

    QCOMPARE(editor<QComboBox>("PanelExpediere", "tipServiciu")->currentText(), QStringLiteral("Standard"));
    // The expedition list has 3 services while the order list below has 5.
    QCOMPARE(editor<QComboBox>("PanelExpediere", "tipServiciu")->count(), 3);
    // Weight and parcel count start at 0.1 and 1; envelopes and declared value start empty.
    QCOMPARE(editor<QLineEdit>("PanelExpediere", "greutate")->text(), QStringLiteral("0.1"));
    QCOMPARE(editor<OptionalIntEdit>("PanelExpediere", "nrColete")->text(), QStringLiteral("1"));
    QVERIFY(editor<OptionalIntEdit>("PanelExpediere", "nrPlicuri")->text().isEmpty());
    QVERIFY(editor<QLineEdit>("PanelExpediere", "valoareDeclarata")->text().isEmpty());
    const QList<QRadioButton*> payers =
        editor<QGroupBox>("PanelExpediere", "cinePlateste")->findChildren<QRadioButton*>();
    QCOMPARE(payers.size(), 3);
    QCOMPARE(payers.at(1)->text(), QStringLiteral("destinatar"));
    QVERIFY(payers.at(1)->isChecked());
    QCOMPARE(payers.at(2)->text(), QStringLiteral("FIRMA TEST CONTRACT"));

    QCOMPARE(editor<QComboBox>("PanelComanda", "tipServiciu")->currentText(), QStringLiteral("Standard"));
    QCOMPARE(editor<QComboBox>("PanelComanda", "tipServiciu")->count(), 5);
    const QDate pickupDate = editor<QDateEdit>("PanelComanda", "pickup_date")->date();
    // The pickup date is tomorrow. Both clock readings are allowed in case the opening straddles
    // midnight.
    QVERIFY2(pickupDate == m_clockBeforeOpen.date().addDays(1) || pickupDate == m_clockAfterOpen.date().addDays(1),
             qPrintable(pickupDate.toString(Qt::ISODate)));
    QCOMPARE(editor<QTimeEdit>("PanelComanda", "pickupHourStart")->displayFormat(), QStringLiteral("HH:mm"));
    // A day and two hours after the moment the form read the clock (a minute's step of tolerance below).
    const QDateTime end = m_form->formData().dsMemOrder->pickupHourEnd;
    // Example: if the clock reads 10:00:30 and 10:00:31 on 2 Sep, the end must lie between
    // 11:59:30 and 12:00:31 on 3 Sep.
    QVERIFY2(end >= m_clockBeforeOpen.addDays(1).addSecs(7200 - 60) && end <= m_clockAfterOpen.addDays(1).addSecs(7200),
             qPrintable(end.toString(Qt::ISODate)));
    const QTime shownEnd = editor<QTimeEdit>("PanelComanda", "pickupHourEnd")->time();
    // Only hours and minutes are compared, since the editor shows HH:mm.
    QCOMPARE(QTime(shownEnd.hour(), shownEnd.minute()), QTime(end.time().hour(), end.time().minute()));
    QVERIFY(m_messages.entries.empty());

    // A second show for another document keeps the service lists and rebuilds the payer options.
    m_form->reject();
    // With the service table emptied, the count below is still 3, which shows the lists are not
    // reread.
    m_login.db.business().exec(QStringLiteral("delete from fc_tip_serviciu"));
    // A new contract name must show up as the third payer option, proving the options are rebuilt.
    m_login.dmColvarin.glNumeClientContractual = QStringLiteral("ALT CONTRACT");
    openForm("RepServ", "R3");
    QCOMPARE(editor<QComboBox>("PanelExpediere", "tipServiciu")->count(), 3);
    QCOMPARE(editor<QLineEdit>("PanelExpeditor", "numeExp")->text(), QStringLiteral("POPESCU ION"));
    const QList<QRadioButton*> rebuilt =
        editor<QGroupBox>("PanelExpediere", "cinePlateste")->findChildren<QRadioButton*>();
    QCOMPARE(rebuilt.size(), 3);
    QCOMPARE(rebuilt.at(2)->text(), QStringLiteral("ALT CONTRACT"));
}

void PickupFormTest::editorsWriteTheRecord()
{
    openForm("RepServ", "R1");
    // Each keystroke reaches the record at once; no focus change is needed.
    QTest::keyClicks(editor("PanelExpeditor", "emailExp"), QStringLiteral("ana@alfa.ro"));
    QCOMPARE(record().emailExp, QStringLiteral("ana@alfa.ro"));

    auto* plicuri = editor<OptionalIntEdit>("PanelExpediere", "nrPlicuri");
    // Zero is kept as a value distinct from empty, Up steps it to 1, and deleting all the text
    // makes it empty again rather than 0.
    QTest::keyClicks(plicuri, QStringLiteral("0"));
    QCOMPARE(record().nrPlicuri, std::optional<int>(0));
    QTest::keyClick(plicuri, Qt::Key_Up);
    QCOMPARE(record().nrPlicuri, std::optional<int>(1));
    plicuri->selectAll();
    QTest::keyClick(plicuri, Qt::Key_Delete);
    QCOMPARE(record().nrPlicuri, std::optional<int>());

    auto* greutate = editor<QLineEdit>("PanelExpediere", "greutate");
    greutate->selectAll();
    // A comma is accepted as the decimal separator: "12,5" is stored as 12.5.
    QTest::keyClicks(greutate, QStringLiteral("12,5"));
    QCOMPARE(record().greutate, std::optional<double>(12.5));

    // Typing 300 characters stores only 255.
    QTest::keyClicks(editor("PanelExpediere", "obs"), QString(300, QLatin1Char('x')));
    QCOMPARE(record().obs.size(), 255);

    editor<QGroupBox>("PanelExpediere", "cinePlateste")->findChildren<QRadioButton*>().at(0)->click();
    QCOMPARE(record().cinePlateste, QStringLiteral("expeditor"));

    auto* tip = editor<QComboBox>("PanelExpediere", "tipServiciu");
    tip->setCurrentText(QStringLiteral("RedCode"));
    QCOMPARE(record().tipServiciu, QStringLiteral("RedCode"));

    auto* start = editor<QTimeEdit>("PanelComanda", "pickupHourStart");
    // Only the time of day is edited; the stored date stays that of pickup_date.
    start->setTime(QTime(9, 15));
    QCOMPARE(m_form->formData().dsMemOrder->pickupHourStart.time(), QTime(9, 15));
    QCOMPARE(m_form->formData().dsMemOrder->pickupHourStart.date(), m_form->formData().dsMemOrder->pickup_date);
    QTest::keyClicks(editor("PanelComanda", "obs"), QStringLiteral("Poarta 2"));
    QCOMPARE(m_form->formData().dsMemOrder->obs, QStringLiteral("Poarta 2"));
}

void PickupFormTest::wholeNumbersSpinAndDatesFollowTheShortFormat()
{
    // A short format unlike any the form could have fixed in advance.
    const QLocale saved;
    // en_US is chosen for its short format, unlike the default the form would otherwise see. The
    // scope guard restores the saved default even when a check returns early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    // The windows are rebuilt so the new widgets are created under the changed default.
    makeWindows();
    openForm("RepServ", "R1");

    // For en_US this gives a format such as "M/d/yy", so the label would end with "9/1/25"
    // followed by two spaces.
    const QString shortFormat = QLocale().dateFormat(QLocale::ShortFormat);
    QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("LabelDoc"))->text(),
             QStringLiteral("RepServ nr. R1 din ") + QLocale().toString(QDate(2025, 9, 1), shortFormat)
                 + QStringLiteral("  "));
    auto* pickupDate = editor<QDateEdit>("PanelComanda", "pickup_date");
    QCOMPARE(pickupDate->displayFormat(), shortFormat);
    QCOMPARE(pickupDate->text(), QLocale().toString(QDate::currentDate().addDays(1), shortFormat));

    // Each whole-number editor shows its arrows, and the up arrow steps an empty editor to 1.
    for (const char* name : { "nrPlicuri", "nrColete", "inaltime", "latime", "lungime" }) {
        auto* spin = editor<OptionalIntEdit>("PanelExpediere", name);
        QVERIFY2(spin, name);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
        // Empties the editor so the click below shows the empty-to-1 step.
        spin->setValue(std::nullopt);
        // Fills a style option as a spin box would, with both steps enabled, so the style returns
        // the up button's rectangle in the editor's own coordinates.
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.subControls = QStyle::SC_All;
        option.frame = spin->hasFrame();
        option.buttonSymbols = spin->buttonSymbols();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
        QVERIFY2(up.isValid() && !up.isEmpty(), name);
        // A click on the arrow's centre turns an empty editor into 1.
        QTest::mouseClick(spin, Qt::LeftButton, {}, up.center());
        QCOMPARE(spin->value(), std::optional<int>(1));
    }
    // The values set through the arrows reach the record too.
    QCOMPARE(record().nrPlicuri, std::optional<int>(1));
    QCOMPARE(record().lungime, std::optional<int>(1));

    // The pickup group holds the date's caption and the two times, no caption of its own beside.
    QStringList captions;
    // Hidden labels are skipped, so only captions on screen count.
    for (const QLabel* label : editor<QGroupBox>("PanelComanda", "GroupDataRidicare")->findChildren<QLabel*>()) {
        if (label->isVisible())
            captions.append(label->text());
    }
    QCOMPARE(captions, QStringList { QStringLiteral("Data preluare") });
}

void PickupFormTest::pickerCopiesIntoTheSideOfTheButton()
{
    openForm("RepServ", "R1");
    // Right after the first opening, "OK" takes the first row of the list.
    pick("PanelExpeditor", "judetExpButton",
         [](TfLocalitatiFanCourier& picker) { picker.findChild<QPushButton*>(QStringLiteral("Button1"))->click(); });
    QCOMPARE(record().localitateExp, QStringLiteral("1 Decembrie"));
    QCOMPARE(record().judetExp, QStringLiteral("Ilfov"));
    QCOMPARE(editor<QLineEdit>("PanelExpeditor", "localitateExp")->text(), QStringLiteral("1 Decembrie"));

    pick("PanelDestinatar", "localitateDestButton", [](TfLocalitatiFanCourier& picker) {
        // Filtering the locality column with "otopen" leaves Otopeni, so OK takes it and its
        // county.
        picker.grid()->setFilterText(QStringLiteral("localitate"), QStringLiteral("otopen"));
        picker.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    QCOMPARE(record().localitateDest, QStringLiteral("Otopeni"));
    QCOMPARE(record().judetDest, QStringLiteral("Ilfov"));
    QCOMPARE(editor<QLineEdit>("PanelDestinatar", "judetDest")->text(), QStringLiteral("Ilfov"));
    // The other side is untouched.
    QCOMPARE(record().localitateExp, QStringLiteral("1 Decembrie"));

    // The filter stays for the next use, from either side.
    pick("PanelExpeditor", "localitateExpButton", [](TfLocalitatiFanCourier& picker) {
        // The picker keeps its filter and current row between openings, so Otopeni is still
        // current.
        QCOMPARE(picker.grid()->currentValue(QStringLiteral("localitate")).toString(), QStringLiteral("Otopeni"));
        // Accepting directly has the same effect as pressing OK.
        picker.accept();
    });
    QCOMPARE(record().localitateExp, QStringLiteral("Otopeni"));
    QCOMPARE(record().judetExp, QStringLiteral("Ilfov"));
}

void PickupFormTest::pickerWithoutRowOrCancelChangesNothing()
{
    openForm("RepServ", "R1");
    // Cancel leaves the sender side as prepared from R1's address.
    pick("PanelExpeditor", "judetExpButton", [](TfLocalitatiFanCourier& picker) { picker.reject(); });
    QCOMPARE(record().judetExp, QStringLiteral("Brasov"));

    pick("PanelExpeditor", "judetExpButton", [](TfLocalitatiFanCourier& picker) {
        // A filter that matches nothing leaves no current row. Accepting then changes nothing and
        // reports no message.
        picker.grid()->setFilterText(QStringLiteral("localitate"), QStringLiteral("nu exista asa ceva"));
        QCOMPARE(picker.grid()->visibleRowCount(), 0);
        picker.accept();
    });
    QCOMPARE(record().judetExp, QStringLiteral("Brasov"));
    QCOMPARE(record().localitateExp, QStringLiteral("Brasov"));
    QVERIFY(m_messages.entries.empty());
}

void PickupFormTest::pickerListFailureIsShownAndRetried()
{
    // Unreachable from the start: the form's opening reads the same list for its locality check.
    const QString database = m_login.dmCon.conKorlinGen.database();
    // Points the general connection at a missing database. The saved name is restored further
    // down.
    m_login.dmCon.conKorlinGen.setDatabase(QStringLiteral("korlin_gen_lipsa"));
    openForm("RepServ", "R1");
    pick("PanelExpeditor", "judetExpButton", [](TfLocalitatiFanCourier& picker) {
        QCOMPARE(picker.grid()->visibleRowCount(), 0);
        picker.accept();
    });
    // The reported failure names the database that could not be reached.
    QVERIFY(m_messages.last().contains(QStringLiteral("korlin_gen_lipsa")));
    QCOMPARE(record().judetExp, QStringLiteral("Brasov"));

    m_messages.clear();
    // With the name restored, the next opening reads the list again instead of keeping the failed
    // empty one. It then holds more than 10000 rows, and OK takes the first.
    m_login.dmCon.conKorlinGen.setDatabase(database);
    pick("PanelExpeditor", "judetExpButton", [](TfLocalitatiFanCourier& picker) {
        QVERIFY(picker.grid()->visibleRowCount() > 10000);
        picker.accept();
    });
    QVERIFY(m_messages.entries.empty());
    QCOMPARE(record().localitateExp, QStringLiteral("1 Decembrie"));
}

void PickupFormTest::generateStoresAndCloses()
{
    openForm("RepServ", "R3");
    // Generation for R3 should pass validation, store the AWB and close the dialog as accepted.
    QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("ButtonGenerareAwbRidicare")), Qt::LeftButton);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QVERIFY(!m_form->isVisible());
    // Exactly one row is stored for R3.
    QCOMPARE(m_login.db.scalar(QStringLiteral("select count(*) from awb_terti_fan where nr_doc = 'R3'")),
             QStringLiteral("1"));
    // The record is cleared once the dialog has closed.
    QVERIFY(!m_form->formData().dsMemAwbTerti.has_value());
}

void PickupFormTest::failedGenerationKeepsTheFormOpen()
{
    // R1 has no sender email, so generation stops at validation.
    openForm("RepServ", "R1");
    auto* generate = m_form->findChild<QPushButton*>(QStringLiteral("ButtonGenerareAwbRidicare"));
    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(m_messages.last(), QStringLiteral("Email expeditor incorect."));
    QVERIFY(m_form->isVisible());
    // The button stays usable, so the user can correct the email and try again.
    QVERIFY(generate->isEnabled());
    QCOMPARE(m_login.db.scalar(QStringLiteral("select count(*) from awb_terti_fan")), QStringLiteral("0"));
}

void PickupFormTest::stoppedPreparationDisablesTheRecords()
{
    // Switches the business database name. For AvizCI under this name no recipient name is
    // configured, so preparation stops partway.
    m_login.dmCon.glDataBase = QStringLiteral("arvela");
    addPickupDoc(m_login.db.business(), "AvizCI", "A1", "ALFA SRL");
    openForm("AvizCI", "A1");
    QCOMPARE(m_messages.last(),
             QStringLiteral("Pentru tipul de document = AvizCI nu este configurat numele destinatarului."));
    // The trailing space comes from the partner name joined to an empty working point.
    QCOMPARE(editor<QLineEdit>("PanelExpeditor", "numeExp")->text(), QStringLiteral("ALFA SRL "));
    // The order panel stays disabled because preparation did not finish.
    QVERIFY(!m_form->findChild<QGroupBox*>(QStringLiteral("PanelComanda"))->isEnabled());
    m_messages.clear();
    QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("ButtonGenerareAwbRidicare")), Qt::LeftButton);
    QVERIFY(m_messages.last().startsWith(QStringLiteral("Formularul nu a fost pregatit complet.")));
    // Generation is refused before any courier request is sent.
    QVERIFY(m_sim->log().empty());
}

QString PickupFormTest::focusName() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("<none>");
    QString panel;
    // Walks up to the form, overwriting the panel each time, so the outermost group named "Panel…"
    // wins. Inner groups such as cinePlateste and GroupDataRidicare are not named that way, so a
    // payer option reads "PanelExpediere/<option name>".
    for (QWidget* up = focus->parentWidget(); up && up != m_form; up = up->parentWidget()) {
        if (qobject_cast<QGroupBox*>(up) && up->objectName().startsWith(QLatin1String("Panel")))
            panel = up->objectName() + u'/';
    }
    return panel + focus->objectName();
}

QStringList PickupFormTest::tabStops()
{
    // Key clicks move focus only in the active window, so the form is activated first.
    QApplication::setActiveWindow(m_form);
    // An empty list makes every later comparison fail rather than walk the wrong window.
    if (!QTest::qWaitForWindowActive(m_form))
        return {};
    // Starts at the sender name, the first stop of the form.
    editor("PanelExpeditor", "numeExp")->setFocus(Qt::TabFocusReason);
    QStringList stops { focusName() };
    // The loop stops when focus returns to the first stop; the cap of 80 ends a chain that never
    // comes back.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (focusName() == stops.first())
            break;
        stops << focusName();
    }
    return stops;
}

void PickupFormTest::tabOrderFollowsTheVisualOrder()
{
    openForm("RepServ", "R1");
    QStringList expected;
    for (const char* side : { "Exp", "Dest" }) {
        // The side picks the panel and suffix: "judet+" on "Exp" gives
        // "PanelExpeditor/judetExpButton", while "nume" gives "PanelExpeditor/numeExp".
        const QString panel = QLatin1String(*side == 'E' ? "PanelExpeditor/" : "PanelDestinatar/");
        for (const char* field :
             { "nume", "persoanaContact", "telefon", "email", "judet", "judet+", "localitate", "localitate+", "strada",
               "nrStrada", "bloc", "scara", "etaj", "apartament", "codPostal" }) {
            QString name = QLatin1String(field);
            const bool dots = name.endsWith(u'+');
            name.remove(u'+');
            expected << panel + name + QLatin1String(side) + (dots ? QStringLiteral("Button") : QString());
        }
    }
    for (const char* name : { "tipServiciu", "nrPlicuri", "greutate", "nrColete", "inaltime", "latime", "lungime",
                              "valoareDeclarata", "continut", "obs" })
        expected << QStringLiteral("PanelExpediere/") + QLatin1String(name);
    // The payer options: only the chosen one is a stop; the arrow keys move within the group.
    const QList<QAbstractButton*> payers =
        m_form->findChild<QGroupBox*>(QStringLiteral("cinePlateste"))->findChildren<QAbstractButton*>();
    // Only the checked option is expected, so which option that is comes from the form itself.
    for (QAbstractButton* payer : payers) {
        if (payer->isChecked())
            expected << QStringLiteral("PanelExpediere/") + payer->objectName();
    }
    // Tab walks the sections of a date or time editor before it leaves it.
    for (const char* name : { "tipServiciu", "pickup_date", "pickupHourStart", "pickupHourEnd", "obs" }) {
        auto* dateTime = qobject_cast<QDateTimeEdit*>(editor("PanelComanda", name));
        // A date or time editor repeats its name once per section; HH:mm has 2 sections and gives
        // two stops. Any other editor gives one.
        for (int section = 0; section < (dateTime ? dateTime->sectionCount() : 1); ++section)
            expected << QStringLiteral("PanelComanda/") + QLatin1String(name);
    }
    expected << QStringLiteral("ButtonGenerareAwbRidicare");

    const QStringList stops = tabStops();
    // Runs to the longer of the two lists and pads with "<end>", so an extra or missing stop shows
    // at the index where the chains part.
    for (int i = 0; i < qMax(stops.size(), expected.size()); ++i)
        QCOMPARE(stops.value(i, QStringLiteral("<end>")), expected.value(i, QStringLiteral("<end>")));
}

void PickupFormTest::enterInAnEditorNeverGenerates()
{
    openForm("RepServ", "R3");
    const QStringList stops = tabStops();
    // More than 40 stops shows the whole chain was walked and not cut short.
    QVERIFY(stops.size() > 40);
    for (const QString& stop : stops) {
        // Enter on the Generate button itself is allowed to generate, so it is skipped.
        if (stop.endsWith(QLatin1String("ButtonGenerareAwbRidicare")))
            continue;
        // Tabs on until focus reaches the stop. For editors with several sections this lands on
        // the first section.
        while (focusName() != stop)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Both the main Return key and the keypad Enter are tried at every stop.
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QVERIFY2(m_form->isVisible(), qPrintable(stop));
        }
    }
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    // No courier request was made and no AWB row was stored.
    QVERIFY(m_sim->log().empty());
    QCOMPARE(m_login.db.scalar(QStringLiteral("select count(*) from awb_terti_fan")), QStringLiteral("0"));
}

void PickupFormTest::escapeClosesWithCancel()
{
    openForm("RepServ", "R3");
    // Activation is needed for the Escape key to reach the dialog.
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    auto* email = editor<QLineEdit>("PanelExpeditor", "emailExp");
    email->setFocus();
    // Escape pressed inside a line edit still closes the dialog as rejected.
    QTest::keyClick(email, Qt::Key_Escape);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
    // Cancelling clears the shipment record just as a successful generation does.
    QVERIFY(!m_form->formData().dsMemAwbTerti.has_value());
    QVERIFY(m_sim->log().empty());
}

QTEST_MAIN(PickupFormTest)
#include "PickupFormTest.moc"
