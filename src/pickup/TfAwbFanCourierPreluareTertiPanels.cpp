/*
 * Builds the pickup form's widgets at its first show. The two address panels, each with its
 * locality line, sit side by side with the shipment panel and the order panel in a scroll area,
 * below a heading and above the generate button. Every AWB line, number and memo editor comes from
 * m_binding, keyed by a pointer to the AwbTertiRecord member it edits. The combos, payer buttons,
 * date, hours and order note write into the records through onAwbEdit and onOrderEdit callbacks.
 * build relies on buildLocalityLine and buildOrderPanel having filled m_localitySides and
 * m_orderObs, and on m_awbPanels being set before any locality line is shown.
 */
#include "PickupEditors.h"
#include "TfAwbFanCourierPreluareTerti.h"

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
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* boldLabel(const QString& text, int pointSizeDelta = 0)
{
    // The label is bold, and pointSizeDelta is added to its font's point size; e.g. 4 makes a
    // 9-point font 13 points.
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + pointSizeDelta);
    label->setFont(font);
    return label;
}

QGroupBox* panel(const QString& caption, const char* name)
{
    // A captioned group box with an object name; the caller gives it its layout.
    auto* box = new QGroupBox(caption);
    box->setObjectName(QLatin1String(name));
    return box;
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
        // The hint is the content's full hint grown by this area's margins; with no widget set,
        // QScrollArea's own hint is used.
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

void TfAwbFanCourierPreluareTerti::build()
{
    // The title is 4 points larger than the default font, and the document caption 2 points
    // larger.
    auto* title = boldLabel(QStringLiteral("AWB Fan Courier ridicare de la terti"), 4);
    title->setObjectName(QStringLiteral("LabelTitlu"));
    m_docCaption = boldLabel(QString(), 2);
    m_docCaption->setObjectName(QStringLiteral("LabelDoc"));

    // The panels side by side, so that the form fits a laptop's screen; where even that is too small they
    // scroll, and the generate button below them stays in sight.
    auto* panels = new QWidget;
    auto* columns = new QHBoxLayout(panels);
    columns->setContentsMargins(0, 0, 0, 0);
    // The sender comes first, so m_awbPanels[0] and m_localitySides[0] are the sender's, as
    // showLocalityLine and the editingFinished handler expect.
    for (const bool sender : { true, false }) {
        // What the locality check has to say goes under the side's panel.
        auto* column = new QVBoxLayout;
        // Stretch 1 gives the column's extra height to the panel, and the locality line keeps only
        // its own height.
        column->addWidget(m_awbPanels[sender ? 0 : 1] = buildAddressPanel(sender), 1);
        column->addWidget(buildLocalityLine(sender));
        columns->addLayout(column);
    }
    columns->addWidget(m_awbPanels[2] = buildShipmentPanel());
    // The shipment panel is m_awbPanels[2]; the order panel is held at the top so it keeps its own
    // height instead of stretching to the tallest column.
    columns->addWidget(m_orderPanel = buildOrderPanel(), 0, Qt::AlignTop);
    auto* scroll = new PanelScroll;
    scroll->setObjectName(QStringLiteral("ScrollPanouri"));
    // The scroll area itself takes no focus, so Tab goes from editor to editor.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(panels);

    m_generate = new QPushButton(QStringLiteral("Generare AWB si comanda ridicare"));
    m_generate->setObjectName(QStringLiteral("ButtonGenerareAwbRidicare"));
    m_generate->setAutoDefault(false);
    connect(m_generate, &QPushButton::clicked, this, &TfAwbFanCourierPreluareTerti::ButtonGenerareClick);

    auto* heading = new QHBoxLayout;
    heading->addWidget(title);
    heading->addSpacing(24);
    // The caption takes the heading's spare width and sits at its bottom, next to the larger
    // title.
    heading->addWidget(m_docCaption, 1, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_generate, 0, Qt::AlignHCenter);

    // Without a mouse: Tab leaves the multi-line editors too, and no button is the default, so Enter in an
    // editor never starts a generation (Escape still cancels the form).
    for (const auto& [member, edit] : m_binding.memos())
        edit->setTabChangesFocus(true);
    // The order note is made by buildOrderPanel rather than by m_binding, so it is not among the
    // memos above; it must already exist here.
    m_orderObs->setTabChangesFocus(true);
    // The size is the hint, which through PanelScroll covers all the panels; fitToScreen is
    // applied after it.
    resize(sizeHint());
    fitToScreen(this);
}

void TfAwbFanCourierPreluareTerti::addLine(QFormLayout* form, const QString& caption, QString Awb::*member)
{
    form->addRow(caption, m_binding.line(member));
}

void TfAwbFanCourierPreluareTerti::addLocalityLine(QFormLayout* form, const QString& caption, QString Awb::*member,
                                                   QString Awb::*localitate, QString Awb::*judet)
{
    // The editor is made and kept by m_binding; the button passes both members of this side to
    // pickLocality, so the picker can set the county together with the locality.
    QLineEdit* edit = m_binding.line(member);
    auto* button = new QToolButton;
    button->setText(QStringLiteral("..."));
    button->setObjectName(edit->objectName() + QStringLiteral("Button"));
    connect(button, &QToolButton::clicked, this, [this, localitate, judet] { pickLocality(localitate, judet); });
    // Leaving either the county or the locality editor checks this side; checkLocality returns at
    // once when the pair has not changed.
    connect(edit, &QLineEdit::editingFinished, this,
            [this, localitate] { checkLocality(m_localitySides[localitate == &Awb::localitateExp ? 0 : 1]); });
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
    // side picks the sender's or the recipient's member, so one sequence of rows builds both
    // panels in the same order.
    const auto side = [sender](QString Awb::*exp, QString Awb::*dest) {
        return sender ? exp : dest;
    };
    QString Awb::*localitate = side(&Awb::localitateExp, &Awb::localitateDest);
    QString Awb::*judet = side(&Awb::judetExp, &Awb::judetDest);
    addLine(form, sender ? QStringLiteral("Nume expeditor *") : QStringLiteral("Nume destinatar *"),
            side(&Awb::numeExp, &Awb::numeDest));
    addLine(form, sender ? QStringLiteral("Persoana de contact *") : QStringLiteral("Persoana de contact"),
            side(&Awb::persoanaContactExp, &Awb::persoanaContactDest));
    addLine(form, QStringLiteral("Telefon *"), side(&Awb::telefonExp, &Awb::telefonDest));
    addLine(form, sender ? QStringLiteral("Email *") : QStringLiteral("Email"), side(&Awb::emailExp, &Awb::emailDest));
    // County comes before locality; both rows get the picker button and the check, and each edits
    // its own member.
    addLocalityLine(form, QStringLiteral("Judet *"), judet, localitate, judet);
    addLocalityLine(form, QStringLiteral("Localitate *"), localitate, localitate, judet);
    addLine(form, QStringLiteral("Strada *"), side(&Awb::stradaExp, &Awb::stradaDest));
    addLine(form, QStringLiteral("Nr. Strada *"), side(&Awb::nrStradaExp, &Awb::nrStradaDest));
    addLine(form, QStringLiteral("Bloc"), side(&Awb::blocExp, &Awb::blocDest));
    addLine(form, QStringLiteral("Scara"), side(&Awb::scaraExp, &Awb::scaraDest));
    addLine(form, QStringLiteral("Etaj"), side(&Awb::etajExp, &Awb::etajDest));
    addLine(form, QStringLiteral("Apartament"), side(&Awb::apartamentExp, &Awb::apartamentDest));
    addLine(form, QStringLiteral("Cod postal *"), side(&Awb::codPostalExp, &Awb::codPostalDest));
    return box;
}

QGroupBox* TfAwbFanCourierPreluareTerti::buildShipmentPanel()
{
    QGroupBox* box = panel(QStringLiteral("Detalii expediere"), "PanelExpediere");
    auto* form = formIn(box);
    m_awbService = new QComboBox;
    m_awbService->setObjectName(QStringLiteral("tipServiciu"));
    m_awbService->setEditable(true);
    // The typed text is limited to textFieldSize of the record's field; every text change is
    // written through setTextField.
    m_awbService->lineEdit()->setMaxLength(textFieldSize(&Awb::tipServiciu));
    m_binding.onAwbEdit(m_awbService, &QComboBox::currentTextChanged,
                        [](Awb& awb, const QString& text) { setTextField(awb, &Awb::tipServiciu, text); });
    form->addRow(QStringLiteral("Tip Serviciu"), m_awbService);
    form->addRow(boldLabel(QStringLiteral("Continut expediere")));
    addNumber(form, QStringLiteral("Nr. plicuri"), &Awb::nrPlicuri);
    addNumber(form, QStringLiteral("Greutate (kg)"), &Awb::greutate);
    addNumber(form, QStringLiteral("Nr. colete"), &Awb::nrColete);
    addNumber(form, QStringLiteral("Inaltime (cm)"), &Awb::inaltime);
    addNumber(form, QStringLiteral("Latime (cm)"), &Awb::latime);
    addNumber(form, QStringLiteral("Lungime (cm)"), &Awb::lungime);
    addNumber(form, QStringLiteral("Valoare declarata"), &Awb::valoareDeclarata);
    addMemo(form, QStringLiteral("Continut "), &Awb::continut);
    addMemo(form, QStringLiteral("Observatii"), &Awb::obs);

    m_payerBox = new QGroupBox(QStringLiteral("Plata expeditie"));
    m_payerBox->setObjectName(QStringLiteral("cinePlateste"));
    // The box's layout is left empty here, and the ids of the buttons in m_payerGroup index
    // m_data.payerOptions.
    new QVBoxLayout(m_payerBox);
    m_payerGroup = new QButtonGroup(this);
    m_binding.onAwbEdit(m_payerGroup, &QButtonGroup::idToggled, [this](Awb& awb, int id, bool checked) {
        // Only the button that is turned on writes. Its id indexes the options, so id 1 stores the
        // second one; negative ids, which QButtonGroup gives buttons added without an id, write
        // nothing.
        if (checked && id >= 0 && id < m_data.payerOptions.size())
            setTextField(awb, &Awb::cinePlateste, m_data.payerOptions.at(id));
    });
    form->addRow(m_payerBox);
    return box;
}

template <typename Member>
void TfAwbFanCourierPreluareTerti::addNumber(QFormLayout* form, const QString& caption, Member member)
{
    auto* edit = m_binding.number(member);
    // At most 160 pixels wide, even though the form lets fields grow.
    edit->setMaximumWidth(160);
    form->addRow(caption, edit);
}

void TfAwbFanCourierPreluareTerti::addMemo(QFormLayout* form, const QString& caption, QString Awb::*member)
{
    LimitedTextEdit* edit = m_binding.memo(member);
    // Three text lines plus 12 pixels for frame and margins; a fixed height, so the memo does not
    // stretch the panel.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
    form->addRow(caption, edit);
}

QGroupBox* TfAwbFanCourierPreluareTerti::buildOrderPanel()
{
    QGroupBox* box = panel(QStringLiteral("Comanda curier ridicare"), "PanelComanda");
    auto* form = formIn(box);
    m_orderService = new QComboBox;
    // It shares the object name "tipServiciu" with the AWB's combo, in another panel; its text
    // goes into the order record, limited to that record's field size.
    m_orderService->setObjectName(QStringLiteral("tipServiciu"));
    m_orderService->setEditable(true);
    m_orderService->lineEdit()->setMaxLength(textFieldSize(&OrderRecord::tipServiciu));
    m_binding.onOrderEdit(m_orderService, &QComboBox::currentTextChanged, [](OrderRecord& order, const QString& text) {
        setTextField(order, &OrderRecord::tipServiciu, text);
    });
    form->addRow(QStringLiteral("Tip Serviciu"), m_orderService);

    auto* group = new QGroupBox(QStringLiteral("Data ridicare, interval orar (minim 2 ore)"));
    group->setObjectName(QStringLiteral("GroupDataRidicare"));
    auto* groupForm = formIn(group);
    m_pickupDate = new QDateEdit;
    m_pickupDate->setObjectName(QStringLiteral("pickup_date"));
    m_pickupDate->setCalendarPopup(true);
    // The short date format of the default locale.
    m_pickupDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_binding.onOrderEdit(m_pickupDate, &QDateEdit::dateChanged,
                          [](OrderRecord& order, QDate date) { order.pickup_date = date; });
    groupForm->addRow(QStringLiteral("Data preluare"), m_pickupDate);

    // One factory for both hour editors; each writes only into its own QDateTime member of the
    // order.
    const auto timeEditor = [this](const char* name, QDateTime OrderRecord::*member) {
        auto* edit = new QTimeEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        m_binding.onOrderEdit(edit, &QTimeEdit::timeChanged, [member](OrderRecord& order, QTime time) {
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
    // An empty caption puts both hours under the date editor's column.
    groupForm->addRow(QString(), hours);
    form->addRow(group);

    m_orderObs = new LimitedTextEdit(textFieldSize(&OrderRecord::obs));
    m_orderObs->setObjectName(QStringLiteral("obs"));
    // Five text lines plus 12 pixels; the text is read back as plain text on every change.
    m_orderObs->setFixedHeight(m_orderObs->fontMetrics().lineSpacing() * 5 + 12);
    m_binding.onOrderEdit(m_orderObs, &QPlainTextEdit::textChanged, [this](OrderRecord& order) {
        setTextField(order, &OrderRecord::obs, m_orderObs->toPlainText());
    });
    form->addRow(QStringLiteral("Observatii"), m_orderObs);
    return box;
}
