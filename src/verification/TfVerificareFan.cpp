/*
 * Builds the window that sets one day at the courier beside the recorded rows, and routes its two
 * buttons to the FanDayCheck it owns. The controls are made lazily on the first show or first use,
 * while m_check exists from creation. A search asks m_check to read the day, then refreshes the
 * grid and the cost label from it. A deletion asks the question m_check phrases for the current
 * line and, only on Yes, has m_check delete and then shows the list again. Both actions run inside
 * runGuarded with the window's Messages.
 */
#include "TfVerificareFan.h"

#include "app/Messages.h"
#include "db/TdmCon.h"
#include "widgets/DataGrid.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// m_check is made here, before any control exists, from the connection of dmCon and the two
// references passed in.
TfVerificareFan::TfVerificareFan(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti,
                                 Messages& messages, QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_dmCon(dmCon)
    , m_messages(messages)
    , m_check(dmCon.conKorlin, dmColvarin, procAwbTerti)
{
    setObjectName(QStringLiteral("fVerificareFan"));
    setWindowTitle(QStringLiteral("fVerificareFan"));
    resize(1100, 600);
    fitToScreen(this);
}

// The field names must match those of dsVerificareFan's columns; only data_fan gets a display
// format, the others show as the grid formats them.
GridColumns TfVerificareFan::columns()
{
    const auto column = [](const char* field, const QString& format = {}) {
        return GridColumn { QLatin1String(field), QString(), format };
    };
    return { column("tip"),      column("numar"),  column("data_fan", QStringLiteral("yyyy-mm-dd hh:nn:ss")),
             column("nume_fan"), column("cost"),   column("data_doc"),
             column("tip_doc"),  column("nr_doc"), column("stare") };
}

void TfVerificareFan::build()
{
    auto* layout = new QVBoxLayout(this);

    Label1 = makeWindowHeading(QStringLiteral("Verificare FanCourier"), this);
    layout->addWidget(Label1);

    auto* top = new QHBoxLayout;
    // Starts on today; showEvent sets today again at each non-spontaneous show until a list
    // exists.
    cxDateVerificare = new QDateEdit(QDate::currentDate(), this);
    cxDateVerificare->setObjectName(QStringLiteral("cxDateVerificare"));
    cxDateVerificare->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cxDateVerificare->setCalendarPopup(true);
    // Wide enough for a full date in the window's font, plus a fixed margin for the calendar
    // button.
    cxDateVerificare->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    ButtonCautaVerificare = new QPushButton(QStringLiteral("Cauta"), this);
    ButtonCautaVerificare->setObjectName(QStringLiteral("ButtonCautaVerificare"));
    ButtonCautaVerificare->setDefault(true);
    ButtonStergeLaFan = new QPushButton(QStringLiteral("Sterge la FanCourier"), this);
    ButtonStergeLaFan->setObjectName(QStringLiteral("ButtonStergeLaFan"));
    QFont bold = ButtonStergeLaFan->font();
    bold.setBold(true);
    ButtonStergeLaFan->setFont(bold);
    QPalette redText = ButtonStergeLaFan->palette();
    redText.setColor(QPalette::ButtonText, Qt::red);
    ButtonStergeLaFan->setPalette(redText);
    top->addWidget(cxDateVerificare);
    top->addWidget(ButtonCautaVerificare);
    top->addStretch(1);
    top->addWidget(ButtonStergeLaFan);
    layout->addLayout(top);

    cxGridVerificare = new DataGrid(m_dmCon.GridTableViewStyleSheetDevExpress, this);
    cxGridVerificare->setObjectName(QStringLiteral("cxGridVerificare"));
    cxGridVerificare->setColumns(columns());
    // With tip and numar as the key, DataGrid::setResult finds the same line again after the day
    // is read anew, instead of keeping only its position.
    cxGridVerificare->setKeyFields({ QStringLiteral("tip"), QStringLiteral("numar") });
    layout->addWidget(cxGridVerificare, 1);

    LabelCostVerificare = new QLabel(this);
    LabelCostVerificare->setObjectName(QStringLiteral("LabelCostVerificare"));
    LabelCostVerificare->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LabelCostVerificare);

    connect(ButtonCautaVerificare, &QPushButton::clicked, this, &TfVerificareFan::ButtonCautaVerificareClick);
    connect(ButtonStergeLaFan, &QPushButton::clicked, this, &TfVerificareFan::ButtonStergeLaFanClick);
}

void TfVerificareFan::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Until a day is listed the editor offers today, also when the program ran past midnight.
    if (!event->spontaneous() && !m_check.hasList())
        cxDateVerificare->setDate(QDate::currentDate());
}

void TfVerificareFan::showList()
{
    // Reads both the rows and the cost from m_check, so it shows whatever the last successful
    // search or deletion left there.
    cxGridVerificare->setResult(m_check.dsVerificareFan());
    LabelCostVerificare->setText(costText(m_check.dayCost()));
}

QString TfVerificareFan::costText(const FanCost& cost)
{
    return QStringLiteral("Cost FanCourier: %1 pentru %2 AWB-uri").arg(cost.text()).arg(cost.awbs());
}

void TfVerificareFan::ButtonCautaVerificareClick()
{
    // A click handler called before the window was ever shown still finds its controls.
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        m_check.search(cxDateVerificare->date());
        showList();
    });
}

void TfVerificareFan::ButtonStergeLaFanClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        // The grid's current row indexes the rows of the result m_check holds, not the filtered or
        // grouped view.
        const int row = cxGridVerificare->currentRow();
        // deletionQuestion raises for a line that cannot be deleted, before anything is asked; No
        // leaves the courier and the list untouched.
        if (!m_messages.question(this, m_check.deletionQuestion(row)))
            return;
        // Shown again also after a failure: the day was read again after what had been deleted.
        const auto show = qScopeGuard([this] { showList(); });
        // deleteAtCourier reads the day again itself, also when it fails, so the guard above only
        // has to show what m_check now holds.
        m_check.deleteAtCourier(row);
    });
}
