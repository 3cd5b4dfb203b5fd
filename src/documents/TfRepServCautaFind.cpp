/*
 * Runs the document window's search box. The typed text goes to m_desk.find, and
 * ShipmentFind::landingOf turns the result into a landing. The switch then does one of three
 * things: it reports that nothing was found (or asks the courier about an unrecorded AWB-like
 * number), lands straight on one document, or shows a TfGasesteFan chooser whose landingChosen
 * signal lands later. landOn shows the found rows with m_keepFilters set for the duration. It then
 * moves the document grid and the shipment grid to the landed rows, clearing a grid's filters only
 * when its current row differs.
 */
#include "TfGasesteFan.h"
#include "TfRepServCauta.h"
#include "app/Messages.h"
#include "core/AppError.h"
#include "db/TdmCon.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Linear scan for the first row whose nr_awb equals the text exactly; -1 when none matches, which
// landOn takes as nothing to select in the shipment grid.
int shipmentRow(const PgResult& shipments, const QString& nrAwb)
{
    for (int row = 0; row < shipments.rowCount(); ++row) {
        if (shipments.text(row, QStringLiteral("nr_awb")) == nrAwb)
            return row;
    }
    return -1;
}

} // namespace

void TfRepServCauta::ButtonGasesteClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        // Trimmed, so a box holding only spaces counts as empty and surrounding spaces do not
        // reach find.
        const QString text = EditGaseste->text().trimmed();
        if (text.isEmpty())
            throw AppError(QStringLiteral("Scrieti un AWB, o comanda, un numar de document sau o parte din numele "
                                          "partenerului"));
        const ShipmentFind::Result result = m_desk.find(text);
        const ShipmentFind::Landing landing = ShipmentFind::landingOf(result, text);
        switch (landing.kind) {
        case ShipmentFind::Landing::Kind::Nothing:
            // A number that no shipment of any document records may still be one the courier knows.
            if (ShipmentFind::looksLikeAwb(text) && !result.awbRecorded) {
                m_messages.information(this, m_desk.askCourierAbout(text));
                return;
            }
            throw AppError(ShipmentFind::nothingFoundMessage(text));
        case ShipmentFind::Landing::Kind::Document:
            landOn(landing);
            return;
        case ShipmentFind::Landing::Kind::Several:
            // The chooser is created once and kept; the connection is made only at creation, so
            // later searches reuse it without adding a second handler.
            if (!fGasesteFan) {
                fGasesteFan = new TfGasesteFan(m_dmCon.GridTableViewStyleSheetDevExpress, this);
                connect(fGasesteFan, &TfGasesteFan::landingChosen, this, [this](const ShipmentFind::Landing& chosen) {
                    // The signal fires after this click's guarded call has returned, so the
                    // landing gets its own guard to report a failure.
                    runGuarded(m_messages, this, [this, &chosen] { landOn(chosen); });
                });
            }
            fGasesteFan->showResult(result);
            fGasesteFan->showOrRaise();
            // Focus goes to the chooser's grid so the operator can pick a row with the keyboard at
            // once.
            fGasesteFan->grid()->view()->setFocus();
            return;
        }
    });
}

void TfRepServCauta::landOn(const ShipmentFind::Landing& landing)
{
    // The Reset destructor clears m_keepFilters when show returns or throws, so the flag is set
    // only while showFound runs.
    const auto keepingFilters = [this](const auto& show) {
        m_keepFilters = true;
        const struct Reset
        {
            bool& flag;
            ~Reset() { flag = false; }
        } reset { m_keepFilters };
        show();
    };
    keepingFilters([&] { m_desk.showFound(landing); });
    // A filter that hides the document or the shipment landed on is cleared; the grids then take the lists' rows.
    const int document = m_desk.documentRow(landing.key);
    if (document >= 0 && cxGrid1->currentRow() != document) {
        cxGrid1->clearFilters();
        cxGrid1->setCurrentRow(document);
    }
    // A landing without an AWB selects only the document; the shipment grid is left as it is.
    const int shipment = landing.nrAwb.isEmpty() ? -1 : shipmentRow(m_lists.dsAwbTertiFan(), landing.nrAwb);
    if (shipment >= 0 && cxGrid3->currentRow() != shipment) {
        cxGrid3->clearFilters();
        cxGrid3->setCurrentRow(shipment);
    }
}
