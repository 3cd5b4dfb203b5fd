/*
 * A dialog listing the courier's localities with their counties in a filterable grid; the pickup
 * form takes the grid's current row through currentLocality. The constructor only names and sizes
 * the window. build makes the grid and the OK button at the first show. FormShow fills the grid
 * from FanLocalities at a show the program makes, until one filling succeeds, and OK accepts the
 * dialog.
 */
#include "TfLocalitatiFanCourier.h"

#include "FanLocalities.h"
#include "app/Messages.h"
#include "db/TdmCon.h"
#include "widgets/DataGrid.h"
#include "widgets/ScreenFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfLocalitatiFanCourier::TfLocalitatiFanCourier(const TdmCon& dmCon, FanLocalities& localities, Messages& messages,
                                               QWidget* parent)
    : BuiltAtFirstShow(parent)
    , m_dmCon(dmCon)
    , m_localities(localities)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("fLocalitatiFanCourier"));
    setWindowTitle(QStringLiteral("fLocalitatiFanCourier"));
    resize(460, 560);
    fitToScreen(this);
}

void TfLocalitatiFanCourier::build()
{
    auto* title = new QLabel(QStringLiteral("Localitati FanCourier"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title->setFont(font);

    cxGrid1 = new DataGrid(m_dmCon.GridTableViewStyleSheetDevExpress, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // Two columns, together the key fields; the filter row lets the operator narrow the list by
    // typing.
    cxGrid1->setColumns(
        { GridColumn { QStringLiteral("localitate"), {}, {} }, GridColumn { QStringLiteral("judet"), {}, {} } });
    cxGrid1->setKeyFields({ QStringLiteral("localitate"), QStringLiteral("judet") });
    cxGrid1->setFilterRowVisible(true);
    cxGrid1->setEnterMovesToNextCell(true);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so Enter stays with the grid, which moves to the next cell, instead of
    // pressing OK.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(buttons);
}

void TfLocalitatiFanCourier::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimized; only
    // shows made by the program fill the grid.
    if (!event->spontaneous())
        FormShow();
}

void TfLocalitatiFanCourier::FormShow()
{
    // m_gridFilled is set only after setResult returns, so a failure reported through runGuarded
    // leaves it false and the next show reads again.
    if (m_gridFilled)
        return;
    runGuarded(m_messages, this, [this] {
        cxGrid1->setResult(m_localities.rows());
        m_gridFilled = true;
    });
}

std::optional<FanLocality> TfLocalitatiFanCourier::currentLocality() const
{
    // Nothing when the grid was never built (cxGrid1 still null) or has no current row.
    if (!cxGrid1 || cxGrid1->currentRow() < 0)
        return std::nullopt;
    return FanLocality { cxGrid1->currentValue(QStringLiteral("localitate")).toString(),
                         cxGrid1->currentValue(QStringLiteral("judet")).toString() };
}
