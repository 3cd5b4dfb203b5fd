/*
 * Prints labels for the documents selected in the document grid. It collects their keys in the
 * grid's order, and m_desk.printLabels produces the output under a progress dialog. The file is
 * then opened, and the result is reported through LabelBatch::message. The message is shown as
 * information only when no document went missing and the file either opened or was never produced;
 * otherwise it is shown as an error.
 */
#include "FileOpener.h"
#include "LabelBatch.h"
#include "RefreshProgress.h"
#include "TfRepServCauta.h"
#include "app/Messages.h"
#include "widgets/DataGrid.h"

void TfRepServCauta::ButtonPrintAwbSelectateClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        // The documents as the grid shows them: selected, passing its filter, in its order.
        std::vector<DocumentKey> documents;
        const PgResult& shown = cxGrid1->result();
        for (const int row : cxGrid1->selectedRows())
            documents.push_back({ shown.toDate(row, shown.requireColumn(QStringLiteral("data_doc"))),
                                  shown.text(row, QStringLiteral("tip_doc")),
                                  shown.text(row, QStringLiteral("nr_doc")) });
        LabelBatch::Printed printed;
        {
            // Gone before the file is opened and before any message.
            RefreshProgress progress(this, QStringLiteral("Print AWB-uri selectate"));
            // The callback hands printLabels whatever progress.update returns for each
            // done-of-total step.
            printed = m_desk.printLabels(documents,
                                         [&progress](int done, int total) { return progress.update(done, total); });
        }
        // Short-circuit: an empty path is never handed to the file opener, and opened is then
        // false.
        const bool opened = !printed.path.isEmpty() && m_fileOpener.open(printed.path);
        const QString message = LabelBatch::message(printed, opened);
        // An empty message means there is nothing to tell the operator.
        if (message.isEmpty())
            return;
        if (printed.missing.empty() && (opened || printed.path.isEmpty()))
            m_messages.information(this, message);
        else
            m_messages.error(this, message);
    });
}
