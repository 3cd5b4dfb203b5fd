#include "TfAwbFanCourierPreluareTerti.h"

#include "PickupEditors.h"
#include "PickupGeneration.h"
#include "TfLocalitatiFanCourier.h"

#include "app/Messages.h"
#include "widgets/ScreenFit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* boldLabel(const QString& text, int pointSizeDelta = 0)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + pointSizeDelta);
    label->setFont(font);
    return label;
}

QGroupBox* panel(const QString& caption, const char* name)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(QLatin1String(name));
    return box;
}

QString fieldName(QString AwbTertiRecord::*member)
{
    for (const auto& field : awbTertiTextFields()) {
        if (field.member == member)
            return QLatin1String(field.name);
    }
    return {};
}

// Asks for the whole of its panels, so the window opens showing all of them when the screen has the room.
class PanelScroll : public QScrollArea
{
public:
    PanelScroll()
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return widget() ? widget()->sizeHint().grownBy(margins) : QScrollArea::sizeHint();
    }
};

// Editors take the panel's width, whatever the platform style prefers.
QFormLayout* formIn(QWidget* parent)
{
    auto* form = new QFormLayout(parent);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace

TfAwbFanCourierPreluareTerti::TfAwbFanCourierPreluareTerti(TdmCon& dmCon, TdmColvarin& dmColvarin,
                                                           TfProcAwbTerti& procAwbTerti, Messages& messages,
                                                           TfLocalitatiFanCourier& fLocalitatiFanCourier,
                                                           QWidget* parent)
    : TfAwbFanCourierPreluareTerti(dmCon, messages, parent)
{
    wire(dmColvarin, procAwbTerti, fLocalitatiFanCourier);
}

TfAwbFanCourierPreluareTerti::TfAwbFanCourierPreluareTerti(TdmCon& dmCon, Messages& messages, QWidget* parent)
    : BuiltAtFirstShow(parent)
    , m_dmCon(dmCon)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("fAwbFanCourierPreluareTerti"));
    setWindowTitle(QStringLiteral("fAwbFanCourierPreluareTerti"));
}

void TfAwbFanCourierPreluareTerti::wire(TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti,
                                        TfLocalitatiFanCourier& fLocalitatiFanCourier)
{
    m_dmColvarin = &dmColvarin;
    m_procAwbTerti = &procAwbTerti;
    m_picker = &fLocalitatiFanCourier;
}

void TfAwbFanCourierPreluareTerti::build()
{
    auto* title = boldLabel(QStringLiteral("AWB Fan Courier ridicare de la terti"), 4);
    title->setObjectName(QStringLiteral("LabelTitlu"));
    m_docCaption = boldLabel(QString(), 2);
    m_docCaption->setObjectName(QStringLiteral("LabelDoc"));

    // The four panels side by side, so that the form fits a laptop's screen; where even that is too small they
    // scroll, and the generate button below them stays in sight.
    auto* panels = new QWidget;
    auto* columns = new QHBoxLayout(panels);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(m_awbPanels[0] = buildAddressPanel(true));
    columns->addWidget(m_awbPanels[1] = buildAddressPanel(false));
    columns->addWidget(m_awbPanels[2] = buildShipmentPanel());
    columns->addWidget(m_orderPanel = buildOrderPanel(), 0, Qt::AlignTop);
    auto* scroll = new PanelScroll;
    scroll->setObjectName(QStringLiteral("ScrollPanouri"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(panels);

    m_generate = new QPushButton(QStringLiteral("Generare AWB si comanda ridicare"));
    m_generate->setObjectName(QStringLiteral("ButtonGenerareAwbRidicare"));
    m_generate->setAutoDefault(false);
    connect(m_generate, &QPushButton::clicked, this, &TfAwbFanCourierPreluareTerti::ButtonGenerareClick);

    auto* heading = new QHBoxLayout;
    heading->addWidget(title);
    heading->addSpacing(24);
    heading->addWidget(m_docCaption, 1, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_generate, 0, Qt::AlignHCenter);

    // Without a mouse: Tab leaves the multi-line editors too, and no button is the default, so Enter in an
    // editor never starts a generation (Escape still cancels the form).
    for (const auto& [member, edit] : m_memos)
        edit->setTabChangesFocus(true);
    m_orderObs->setTabChangesFocus(true);
    resize(sizeHint());
    fitToScreen(this);
}

TfAwbFanCourierPreluareTerti::~TfAwbFanCourierPreluareTerti() = default;

QLineEdit* TfAwbFanCourierPreluareTerti::makeLine(QString A::*member)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(fieldName(member));
    edit->setMaxLength(textFieldSize(member));
    connect(edit, &QLineEdit::textChanged, this, [this, member](const QString& text) {
        if (!m_loading && m_data.dsMemAwbTerti)
            setTextField(*m_data.dsMemAwbTerti, member, text);
    });
    m_lines.emplace_back(member, edit);
    return edit;
}

void TfAwbFanCourierPreluareTerti::addLine(QFormLayout* form, const QString& caption, QString A::*member)
{
    form->addRow(caption, makeLine(member));
}

void TfAwbFanCourierPreluareTerti::addLocalityLine(QFormLayout* form, const QString& caption, QString A::*member,
                                                   QString A::*localitate, QString A::*judet)
{
    QLineEdit* edit = makeLine(member);
    auto* button = new QToolButton;
    button->setText(QStringLiteral("..."));
    button->setObjectName(edit->objectName() + QStringLiteral("Button"));
    connect(button, &QToolButton::clicked, this, [this, localitate, judet] { pickLocality(localitate, judet); });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    row->addWidget(button);
    form->addRow(caption, row);
}

QGroupBox* TfAwbFanCourierPreluareTerti::buildAddressPanel(bool sender)
{
    QGroupBox* box = sender ? panel(QStringLiteral(" Expeditor (tert)"), "PanelExpeditor")
                            : panel(QStringLiteral(" Destinatar"), "PanelDestinatar");
    auto* form = formIn(box);
    if (sender)
        form->addRow(boldLabel(QStringLiteral("Ridica expedierea de la:")));
    const auto side = [sender](QString A::*exp, QString A::*dest) {
        return sender ? exp : dest;
    };
    QString A::*localitate = side(&A::localitateExp, &A::localitateDest);
    QString A::*judet = side(&A::judetExp, &A::judetDest);
    addLine(form, sender ? QStringLiteral("Nume expeditor *") : QStringLiteral("Nume destinatar *"),
            side(&A::numeExp, &A::numeDest));
    addLine(form, sender ? QStringLiteral("Persoana de contact *") : QStringLiteral("Persoana de contact"),
            side(&A::persoanaContactExp, &A::persoanaContactDest));
    addLine(form, QStringLiteral("Telefon *"), side(&A::telefonExp, &A::telefonDest));
    addLine(form, sender ? QStringLiteral("Email *") : QStringLiteral("Email"), side(&A::emailExp, &A::emailDest));
    addLocalityLine(form, QStringLiteral("Judet *"), judet, localitate, judet);
    addLocalityLine(form, QStringLiteral("Localitate *"), localitate, localitate, judet);
    addLine(form, QStringLiteral("Strada *"), side(&A::stradaExp, &A::stradaDest));
    addLine(form, QStringLiteral("Nr. Strada *"), side(&A::nrStradaExp, &A::nrStradaDest));
    addLine(form, QStringLiteral("Bloc"), side(&A::blocExp, &A::blocDest));
    addLine(form, QStringLiteral("Scara"), side(&A::scaraExp, &A::scaraDest));
    addLine(form, QStringLiteral("Etaj"), side(&A::etajExp, &A::etajDest));
    addLine(form, QStringLiteral("Apartament"), side(&A::apartamentExp, &A::apartamentDest));
    addLine(form, QStringLiteral("Cod postal *"), side(&A::codPostalExp, &A::codPostalDest));
    return box;
}

QGroupBox* TfAwbFanCourierPreluareTerti::buildShipmentPanel()
{
    QGroupBox* box = panel(QStringLiteral("Detalii expediere"), "PanelExpediere");
    auto* form = formIn(box);
    m_awbService = new QComboBox;
    m_awbService->setObjectName(QStringLiteral("tipServiciu"));
    m_awbService->setEditable(true);
    m_awbService->lineEdit()->setMaxLength(textFieldSize(&A::tipServiciu));
    connect(m_awbService, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading && m_data.dsMemAwbTerti)
            setTextField(*m_data.dsMemAwbTerti, &A::tipServiciu, text);
    });
    form->addRow(QStringLiteral("Tip Serviciu"), m_awbService);
    form->addRow(boldLabel(QStringLiteral("Continut expediere")));
    addNumber<OptionalIntEdit>(form, QStringLiteral("Nr. plicuri"), &A::nrPlicuri, "nrPlicuri");
    addNumber<OptionalDoubleEdit>(form, QStringLiteral("Greutate (kg)"), &A::greutate, "greutate");
    addNumber<OptionalIntEdit>(form, QStringLiteral("Nr. colete"), &A::nrColete, "nrColete");
    addNumber<OptionalIntEdit>(form, QStringLiteral("Inaltime (cm)"), &A::inaltime, "inaltime");
    addNumber<OptionalIntEdit>(form, QStringLiteral("Latime (cm)"), &A::latime, "latime");
    addNumber<OptionalIntEdit>(form, QStringLiteral("Lungime (cm)"), &A::lungime, "lungime");
    addNumber<OptionalDoubleEdit>(form, QStringLiteral("Valoare declarata"), &A::valoareDeclarata, "valoareDeclarata");
    addMemo(form, QStringLiteral("Continut "), &A::continut);
    addMemo(form, QStringLiteral("Observatii"), &A::obs);

    m_payerBox = new QGroupBox(QStringLiteral("Plata expeditie"));
    m_payerBox->setObjectName(QStringLiteral("cinePlateste"));
    new QVBoxLayout(m_payerBox);
    m_payerGroup = new QButtonGroup(this);
    connect(m_payerGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && !m_loading && m_data.dsMemAwbTerti && id >= 0 && id < m_data.payerOptions.size())
            setTextField(*m_data.dsMemAwbTerti, &A::cinePlateste, m_data.payerOptions.at(id));
    });
    form->addRow(m_payerBox);
    return box;
}

template <typename Edit, typename Member>
Edit* TfAwbFanCourierPreluareTerti::addNumber(QFormLayout* form, const QString& caption, Member member,
                                              const char* name)
{
    auto* edit = new Edit;
    edit->setObjectName(QLatin1String(name));
    edit->setMaximumWidth(160);
    connect(edit, &Edit::valueEdited, this, [this, edit, member] {
        if (!m_loading && m_data.dsMemAwbTerti)
            (*m_data.dsMemAwbTerti).*member = edit->value();
    });
    if constexpr (std::is_same_v<Edit, OptionalIntEdit>)
        m_ints.emplace_back(member, edit);
    else
        m_doubles.emplace_back(member, edit);
    form->addRow(caption, edit);
    return edit;
}

LimitedTextEdit* TfAwbFanCourierPreluareTerti::addMemo(QFormLayout* form, const QString& caption, QString A::*member)
{
    auto* edit = new LimitedTextEdit(textFieldSize(member));
    edit->setObjectName(fieldName(member));
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, member] {
        if (!m_loading && m_data.dsMemAwbTerti)
            setTextField(*m_data.dsMemAwbTerti, member, edit->toPlainText());
    });
    m_memos.emplace_back(member, edit);
    form->addRow(caption, edit);
    return edit;
}

QGroupBox* TfAwbFanCourierPreluareTerti::buildOrderPanel()
{
    QGroupBox* box = panel(QStringLiteral("Comanda curier ridicare"), "PanelComanda");
    auto* form = formIn(box);
    m_orderService = new QComboBox;
    m_orderService->setObjectName(QStringLiteral("tipServiciu"));
    m_orderService->setEditable(true);
    m_orderService->lineEdit()->setMaxLength(textFieldSize(&OrderRecord::tipServiciu));
    connect(m_orderService, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading && m_data.dsMemOrder)
            setTextField(*m_data.dsMemOrder, &OrderRecord::tipServiciu, text);
    });
    form->addRow(QStringLiteral("Tip Serviciu"), m_orderService);

    auto* group = new QGroupBox(QStringLiteral("Data ridicare, interval orar (minim 2 ore)"));
    group->setObjectName(QStringLiteral("GroupDataRidicare"));
    auto* groupForm = formIn(group);
    m_pickupDate = new QDateEdit;
    m_pickupDate->setObjectName(QStringLiteral("pickup_date"));
    m_pickupDate->setCalendarPopup(true);
    m_pickupDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    connect(m_pickupDate, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (!m_loading && m_data.dsMemOrder)
            m_data.dsMemOrder->pickup_date = date;
    });
    groupForm->addRow(QStringLiteral("Data preluare"), m_pickupDate);

    const auto timeEditor = [this](const char* name, QDateTime OrderRecord::*member) {
        auto* edit = new QTimeEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        connect(edit, &QTimeEdit::timeChanged, this, [this, member](QTime time) {
            if (m_loading || !m_data.dsMemOrder)
                return;
            OrderRecord& order = *m_data.dsMemOrder;
            // Only the time of day counts; a moment not set yet takes the pickup day.
            QDateTime& moment = order.*member;
            if (moment.isValid())
                moment.setTime(time);
            else
                moment = QDateTime(order.pickup_date.isValid() ? order.pickup_date : QDate::currentDate(), time);
        });
        return edit;
    };
    m_pickupHourStart = timeEditor("pickupHourStart", &OrderRecord::pickupHourStart);
    m_pickupHourEnd = timeEditor("pickupHourEnd", &OrderRecord::pickupHourEnd);
    auto* hours = new QHBoxLayout;
    hours->addWidget(m_pickupHourStart);
    hours->addWidget(m_pickupHourEnd);
    hours->addStretch();
    groupForm->addRow(QString(), hours);
    form->addRow(group);

    m_orderObs = new LimitedTextEdit(textFieldSize(&OrderRecord::obs));
    m_orderObs->setObjectName(QStringLiteral("obs"));
    m_orderObs->setFixedHeight(m_orderObs->fontMetrics().lineSpacing() * 5 + 12);
    connect(m_orderObs, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading && m_data.dsMemOrder)
            setTextField(*m_data.dsMemOrder, &OrderRecord::obs, m_orderObs->toPlainText());
    });
    form->addRow(QStringLiteral("Observatii"), m_orderObs);
    return box;
}

void TfAwbFanCourierPreluareTerti::setDocument(const DocumentKey& key)
{
    paramDataDoc = key.dataDoc;
    paramTipDoc = key.tipDoc;
    paramNrDoc = key.nrDoc;
}

bool TfAwbFanCourierPreluareTerti::execFor(const DocumentKey& key)
{
    setDocument(key);
    return exec() == QDialog::Accepted;
}

DocumentKey TfAwbFanCourierPreluareTerti::docKey() const
{
    return DocumentKey { paramDataDoc, paramTipDoc, paramNrDoc };
}

void TfAwbFanCourierPreluareTerti::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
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
        PickupPreparation(m_dmCon, *m_dmColvarin).prepare(docKey(), m_data);
    } catch (const AppError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // What was prepared before a stop is shown too; a closed record leaves its panels disabled.
    loadEditors();
    if (!failure.isEmpty())
        m_messages.error(this, failure);
}

void TfAwbFanCourierPreluareTerti::loadEditors()
{
    m_loading = true;
    m_docCaption->setText(m_data.docCaption);
    const A closedAwb;
    const A& awb = m_data.dsMemAwbTerti ? *m_data.dsMemAwbTerti : closedAwb;
    for (const auto& [member, edit] : m_lines)
        edit->setText(awb.*member);
    for (const auto& [member, edit] : m_memos)
        edit->setPlainText(awb.*member);
    for (const auto& [member, edit] : m_ints)
        edit->setValue(awb.*member);
    for (const auto& [member, edit] : m_doubles)
        edit->setValue(awb.*member);
    loadServiceList(m_awbService, m_data.awbServiceTypes, awb.tipServiciu);
    loadPayerOptions();
    for (QGroupBox* box : m_awbPanels)
        box->setEnabled(m_data.dsMemAwbTerti.has_value());

    const OrderRecord closedOrder;
    const OrderRecord& order = m_data.dsMemOrder ? *m_data.dsMemOrder : closedOrder;
    loadServiceList(m_orderService, m_data.orderServiceTypes, order.tipServiciu);
    m_pickupDate->setDate(order.pickup_date.isValid() ? order.pickup_date : QDate::currentDate());
    m_pickupHourStart->setTime(order.pickupHourStart.isValid() ? order.pickupHourStart.time() : QTime(0, 0));
    m_pickupHourEnd->setTime(order.pickupHourEnd.isValid() ? order.pickupHourEnd.time() : QTime(0, 0));
    m_orderObs->setPlainText(order.obs);
    m_orderPanel->setEnabled(m_data.dsMemOrder.has_value());
    m_loading = false;
}

void TfAwbFanCourierPreluareTerti::loadServiceList(QComboBox* combo, const QStringList& items, const QString& value)
{
    if (combo->count() == 0)
        combo->addItems(items);
    const int index = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    if (index < 0)
        combo->setEditText(value);
}

void TfAwbFanCourierPreluareTerti::loadPayerOptions()
{
    const QList<QAbstractButton*> old = m_payerGroup->buttons();
    for (QAbstractButton* button : old) {
        m_payerGroup->removeButton(button);
        delete button;
    }
    const QString chosen = m_data.dsMemAwbTerti ? m_data.dsMemAwbTerti->cinePlateste : QString();
    bool checked = false;
    for (int i = 0; i < m_data.payerOptions.size(); ++i) {
        const QString& option = m_data.payerOptions.at(i);
        auto* button = new QRadioButton(QString(option).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(QStringLiteral("cinePlateste%1").arg(i));
        m_payerGroup->addButton(button, i);
        m_payerBox->layout()->addWidget(button);
        // Shown now rather than later by the layout, so the form's size at opening counts it.
        button->show();
        if (!checked && option.left(textFieldSize(&A::cinePlateste)) == chosen) {
            button->setChecked(true);
            checked = true;
        }
    }
    // Made anew at every show, the options would otherwise come last in the tab order, after the generate button.
    // Tab enters a group of options at its first one in the chain: the chosen one is put first.
    QList<QAbstractButton*> chain = m_payerGroup->buttons();
    std::stable_partition(chain.begin(), chain.end(), [](QAbstractButton* button) { return button->isChecked(); });
    QWidget* previous = m_memos.back().second;
    for (QAbstractButton* button : chain) {
        setTabOrder(previous, button);
        previous = button;
    }
}

void TfAwbFanCourierPreluareTerti::refreshLine(QString A::*member)
{
    m_loading = true;
    for (const auto& [bound, edit] : m_lines) {
        if (bound == member)
            edit->setText(m_data.dsMemAwbTerti ? (*m_data.dsMemAwbTerti).*member : QString());
    }
    m_loading = false;
}

void TfAwbFanCourierPreluareTerti::pickLocality(QString A::*localitate, QString A::*judet)
{
    runGuarded(m_messages, this, [&] {
        if (m_picker->exec() != QDialog::Accepted)
            return;
        // "OK" on an empty list, or with every row filtered away, has no row to copy from.
        const std::optional<FanLocality> chosen = m_picker->currentLocality();
        if (!chosen || !m_data.dsMemAwbTerti)
            return;
        setTextField(*m_data.dsMemAwbTerti, localitate, chosen->localitate);
        setTextField(*m_data.dsMemAwbTerti, judet, chosen->judet);
        refreshLine(localitate);
        refreshLine(judet);
    });
}

void TfAwbFanCourierPreluareTerti::ButtonGenerareClick()
{
    runGuarded(m_messages, this, [this] {
        PickupGeneration(m_dmCon, *m_dmColvarin, *m_procAwbTerti).generate(docKey(), m_data);
        accept();
    });
}

void TfAwbFanCourierPreluareTerti::done(int result)
{
    QDialog::done(result);
    m_data.dsMemAwbTerti.reset();
    m_data.dsMemOrder.reset();
}
