/*
 * Runs the pickup dialog for one document. Each show rebuilds the form data with PickupPreparation
 * and loads it into the editors. Picking a locality copies it into the shipment record, and the
 * generate button runs PickupGeneration and then closes the dialog as accepted. All these steps
 * share m_data. The document key must be set through setDocument or execFor before the dialog
 * opens, and done() closes both records so the next show starts from closed ones.
 */
#include "TfAwbFanCourierPreluareTerti.h"

#include "PickupEditors.h"
#include "PickupGeneration.h"
#include "PickupValidation.h"
#include "TfLocalitatiFanCourier.h"

#include "app/Messages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimeEdit>

#include <algorithm>

TfAwbFanCourierPreluareTerti::TfAwbFanCourierPreluareTerti(TdmCon& dmCon, TdmColvarin& dmColvarin,
                                                           TfProcAwbTerti& procAwbTerti, Messages& messages,
                                                           FanLocalities& localities,
                                                           TfLocalitatiFanCourier& fLocalitatiFanCourier,
                                                           QWidget* parent)
    : BuiltAtFirstShow(parent)
    , m_dmCon(dmCon)
    , m_dmColvarin(dmColvarin)
    , m_procAwbTerti(procAwbTerti)
    , m_messages(messages)
    , m_localities(localities)
    , m_picker(fLocalitatiFanCourier)
{
    setObjectName(QStringLiteral("fAwbFanCourierPreluareTerti"));
    setWindowTitle(QStringLiteral("fAwbFanCourierPreluareTerti"));
}

TfAwbFanCourierPreluareTerti::~TfAwbFanCourierPreluareTerti() = default;

void TfAwbFanCourierPreluareTerti::setDocument(const DocumentKey& key)
{
    paramDataDoc = key.dataDoc;
    paramTipDoc = key.tipDoc;
    paramNrDoc = key.nrDoc;
}

bool TfAwbFanCourierPreluareTerti::execFor(const DocumentKey& key)
{
    setDocument(key);
    // True when the dialog closed as accepted, which the generate button does only after
    // generate() returns.
    return exec() == QDialog::Accepted;
}

DocumentKey TfAwbFanCourierPreluareTerti::docKey() const
{
    return DocumentKey { paramDataDoc, paramTipDoc, paramNrDoc };
}

void TfAwbFanCourierPreluareTerti::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only a
    // show the application asks for rebuilds the form, so a restore keeps the user's edits.
    if (!event->spontaneous()) {
        FormShow();
        // The payer options just loaded change the panels' height; the scroll area learns it from here.
        if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("ScrollPanouri")))
            scroll->updateGeometry();
        resize(sizeHint());
    }
}

void TfAwbFanCourierPreluareTerti::FormShow()
{
    m_generate->setEnabled(true);
    QString failure;
    try {
        // A failure is caught so the partial data still loads; its message is shown only after the
        // editors are filled.
        PickupPreparation(m_dmCon, m_dmColvarin).prepare(docKey(), m_data);
    } catch (const std::exception& e) {
        failure = messageOf(e);
    }
    // What was prepared before a stop is shown too; a closed record leaves its panels disabled.
    loadEditors();
    checkLocalitiesAtShow();
    if (!failure.isEmpty())
        m_messages.error(this, failure);
}

void TfAwbFanCourierPreluareTerti::loadEditors()
{
    m_docCaption->setText(m_data.docCaption);
    m_binding.load([this] {
        // A closed record is shown as a default-constructed one: empty texts and no numbers.
        const Awb closedAwb;
        const Awb& awb = m_data.dsMemAwbTerti ? *m_data.dsMemAwbTerti : closedAwb;
        loadServiceList(m_awbService, m_data.awbServiceTypes, awb.tipServiciu);
        loadPayerOptions();
        for (QGroupBox* box : m_awbPanels)
            box->setEnabled(m_data.dsMemAwbTerti.has_value());

        const OrderRecord closedOrder;
        const OrderRecord& order = m_data.dsMemOrder ? *m_data.dsMemOrder : closedOrder;
        loadServiceList(m_orderService, m_data.orderServiceTypes, order.tipServiciu);
        // With a closed order, the date falls back to today and both hours to midnight.
        m_pickupDate->setDate(order.pickup_date.isValid() ? order.pickup_date : QDate::currentDate());
        m_pickupHourStart->setTime(order.pickupHourStart.isValid() ? order.pickupHourStart.time() : QTime(0, 0));
        m_pickupHourEnd->setTime(order.pickupHourEnd.isValid() ? order.pickupHourEnd.time() : QTime(0, 0));
        m_orderObs->setPlainText(order.obs);
        m_orderPanel->setEnabled(m_data.dsMemOrder.has_value());
    });
}

void TfAwbFanCourierPreluareTerti::loadServiceList(QComboBox* combo, const QStringList& items, const QString& value)
{
    // Items are added only to an empty combo, since the service lists are read once and kept.
    if (combo->count() == 0)
        combo->addItems(items);
    // An exact, case-sensitive search. A value not in the list gives index -1, and the value is
    // put in as edit text instead.
    const int index = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    if (index < 0)
        combo->setEditText(value);
}

void TfAwbFanCourierPreluareTerti::loadPayerOptions()
{
    // The buttons of the previous show are removed from the group and deleted before the new
    // options are made.
    const QList<QAbstractButton*> old = m_payerGroup->buttons();
    for (QAbstractButton* button : old) {
        m_payerGroup->removeButton(button);
        delete button;
    }
    const QString chosen = m_data.dsMemAwbTerti ? m_data.dsMemAwbTerti->cinePlateste : QString();
    bool checked = false;
    for (int i = 0; i < m_data.payerOptions.size(); ++i) {
        const QString& option = m_data.payerOptions.at(i);
        // Ampersands are doubled so that a name containing "&" shows it instead of turning it into
        // a shortcut.
        auto* button = new QRadioButton(QString(option).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(QStringLiteral("cinePlateste%1").arg(i));
        m_payerGroup->addButton(button, i);
        m_payerBox->layout()->addWidget(button);
        // Shown now rather than later by the layout, so the form's size at opening counts it.
        button->show();
        // The stored payer was cut to the field's size, so each option is cut the same way before
        // comparing; a client name longer than 50 characters matches on its first 50. Only the
        // first matching option is checked.
        if (!checked && option.left(textFieldSize(&Awb::cinePlateste)) == chosen) {
            button->setChecked(true);
            checked = true;
        }
    }
    // Made anew at every show, the options would otherwise come last in the tab order, after the generate button.
    // Tab enters a group of options at its first one in the chain: the chosen one is put first.
    QList<QAbstractButton*> chain = m_payerGroup->buttons();
    // With no option checked, the chain keeps the order of the list.
    std::stable_partition(chain.begin(), chain.end(), [](QAbstractButton* button) { return button->isChecked(); });
    // The chain is placed right after the binding's last memo editor.
    QWidget* previous = m_binding.memos().back().second;
    for (QAbstractButton* button : chain) {
        setTabOrder(previous, button);
        previous = button;
    }
}

void TfAwbFanCourierPreluareTerti::pickLocality(QString Awb::*localitate, QString Awb::*judet)
{
    runGuarded(m_messages, this, [&] {
        if (m_picker.exec() != QDialog::Accepted)
            return;
        // "OK" on an empty list, or with every row filtered away, has no row to copy from.
        const std::optional<FanLocality> chosen = m_picker.currentLocality();
        if (!chosen || !m_data.dsMemAwbTerti)
            return;
        setTextField(*m_data.dsMemAwbTerti, localitate, chosen->localitate);
        setTextField(*m_data.dsMemAwbTerti, judet, chosen->judet);
        m_binding.reload(localitate);
        m_binding.reload(judet);
        // Index 0 is the sender side and 1 the recipient side.
        checkLocality(m_localitySides[localitate == &Awb::localitateExp ? 0 : 1]);
    });
}

void TfAwbFanCourierPreluareTerti::ButtonGenerareClick()
{
    runGuarded(m_messages, this, [this] {
        // The localities are asked about only once the input tests pass, and before anything is locked or sent.
        const bool inputPasses =
            m_data.dsMemAwbTerti && m_data.dsMemOrder && !firstInputError(*m_data.dsMemAwbTerti).has_value();
        if (inputPasses && !localitiesConfirmed())
            return;
        PickupGeneration(m_dmCon, m_dmColvarin, m_procAwbTerti).generate(docKey(), m_data);
        // Reached only when generate() returns without throwing.
        accept();
    });
}

void TfAwbFanCourierPreluareTerti::done(int result)
{
    QDialog::done(result);
    // Closing both records after every close gives prepare() the closed records it expects at the
    // next show.
    m_data.dsMemAwbTerti.reset();
    m_data.dsMemOrder.reset();
}
