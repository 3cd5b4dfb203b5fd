/*
 * Shows a top-level window of documents found by "Gaseste" and turns the row the operator picks
 * into a landing for its owner. The widgets are made on first use: showResult and grid() call
 * ensureBuilt first. showResult fills the grid and shows the "more rows" note when the result says
 * so. Enter on the grid's view, or a row activation, goes to cxGridGasesteRowActivated. That
 * method hides the window and emits landingChosen, unless the row has nothing to land on.
 */
#include "TfGasesteFan.h"

#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

const QString TfGasesteFan::moreRowsText =
    QStringLiteral("Sunt mai multe rezultate; scrieti mai mult din numar sau nume.");

TfGasesteFan::TfGasesteFan(const GridStyleSheet& gridStyle, QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_gridStyle(gridStyle)
{
    setObjectName(QStringLiteral("fGasesteFan"));
    setWindowTitle(QStringLiteral("fGasesteFan"));
    resize(1000, 480);
    // The fit comes after resize, so it starts from the 1000 by 480 size.
    fitToScreen(this);
}

GridColumns TfGasesteFan::columns()
{
    // Only the field names are set; header and format stay empty.
    const auto column = [](const char* field) {
        return GridColumn { QLatin1String(field), QString(), QString() };
    };
    return { column("data_doc"), column("tip_doc"),  column("nr_doc"),    column("partener"),
             column("nr_awb"),   column("id_order"), column("status_awb") };
}

void TfGasesteFan::build()
{
    auto* layout = new QVBoxLayout(this);
    Label1 = makeWindowHeading(QStringLiteral("Gaseste"), this);
    layout->addWidget(Label1);

    cxGridGaseste = new DataGrid(m_gridStyle, this);
    cxGridGaseste->setObjectName(QStringLiteral("cxGridGaseste"));
    cxGridGaseste->setColumns(columns());
    cxGridGaseste->setEnterMovesToNextCell(false);
    // The filter sits on the view, which is the widget that gets the grid's key presses.
    cxGridGaseste->view()->installEventFilter(this);
    layout->addWidget(cxGridGaseste, 1);

    LabelMaiMulte = new QLabel(moreRowsText, this);
    LabelMaiMulte->setObjectName(QStringLiteral("LabelMaiMulte"));
    LabelMaiMulte->hide();
    layout->addWidget(LabelMaiMulte);

    connect(cxGridGaseste, &DataGrid::rowActivated, this, &TfGasesteFan::cxGridGasesteRowActivated);
}

void TfGasesteFan::showResult(const ShipmentFind::Result& result)
{
    ensureBuilt();
    // With 3 rows, row 0 becomes current; with 0 rows, -1 leaves no current row.
    cxGridGaseste->setResult(result.rows, result.rows.rowCount() > 0 ? 0 : -1);
    LabelMaiMulte->setVisible(result.more);
}

bool TfGasesteFan::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is taken over only while a row is current; otherwise it goes on to the base
        // filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && cxGridGaseste->currentRow() >= 0) {
            cxGridGasesteRowActivated(cxGridGaseste->currentRow());
            // Returning true consumes the key, so the view does not handle it as well.
            return true;
        }
    }
    return BuiltAtFirstShow::eventFilter(watched, event);
}

void TfGasesteFan::cxGridGasesteRowActivated(int row)
{
    const ShipmentFind::Landing landing = ShipmentFind::landingOfRow(cxGridGaseste->result(), row);
    // A row with nothing to land on leaves the window open.
    if (landing.kind == ShipmentFind::Landing::Kind::Nothing)
        return;
    // The window is hidden before the signal, so it is already out of the way when receivers act
    // on the landing.
    hide();
    Q_EMIT landingChosen(landing);
}
