/*
 * A top-level window showing the follow-up worklist kept by its FollowUpSearch. The Cauta button
 * runs a pass under a progress dialog, fills the grid and the label, and updates the document
 * window's count and documents. After that it reports a stop or failures. A pass made elsewhere
 * arrives through passDone, which keeps the list and shows it only once the window is built; build
 * shows any list already kept. Activating a row, by the grid's signal or Enter, raises the
 * document window and widens its period when needed. It then searches and selects the document and
 * the shipment.
 */
#include "TfUrmarireFan.h"

#include "app/Messages.h"
#include "core/AppError.h"
#include "db/TdmCon.h"
#include "documents/DocumentSearch.h"
#include "documents/RefreshProgress.h"
#include "documents/TfRepServCauta.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets are created in build, not here; the constructor only keeps references and sizes the
// window.
TfUrmarireFan::TfUrmarireFan(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti,
                             Messages& messages, TfRepServCauta& fRepServCauta, QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_dmCon(dmCon)
    , m_dmColvarin(dmColvarin)
    , m_procAwbTerti(procAwbTerti)
    , m_messages(messages)
    , m_documents(fRepServCauta)
    , m_search(dmCon, dmColvarin, procAwbTerti)
{
    setObjectName(QStringLiteral("fUrmarireFan"));
    setWindowTitle(QStringLiteral("fUrmarireFan"));
    resize(1180, 600);
    fitToScreen(this);
}

GridColumns TfUrmarireFan::columns()
{
    // The order here is the grid's column order, matching the select list of dsUrmarireSql; only
    // data_eveniment gets a format.
    const auto column = [](const char* field, const QString& format = {}) {
        return GridColumn { QLatin1String(field), QString(), format };
    };
    return { column("categorie"),
             column("nr_awb"),
             column("id_order"),
             column("tip_doc"),
             column("nr_doc"),
             column("data_doc"),
             column("partener"),
             column("ultimul_eveniment"),
             column("data_eveniment", QStringLiteral("yyyy-mm-dd hh:nn:ss")),
             column("zile") };
}

void TfUrmarireFan::build()
{
    auto* layout = new QVBoxLayout(this);

    Label1 = makeWindowHeading(QStringLiteral("Expeditii de urmarit"), this);
    layout->addWidget(Label1);

    auto* top = new QHBoxLayout;
    ButtonCautaUrmarire = new QPushButton(QStringLiteral("Cauta"), this);
    ButtonCautaUrmarire->setObjectName(QStringLiteral("ButtonCautaUrmarire"));
    ButtonCautaUrmarire->setDefault(true);
    // Empty counts show every category at zero until a list exists.
    LabelSumarUrmarire = new QLabel(FollowUpSearch::summary(QList<int>()), this);
    LabelSumarUrmarire->setObjectName(QStringLiteral("LabelSumarUrmarire"));
    LabelSumarUrmarire->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The reason a shipment could not be read may be long; the window keeps its width.
    LabelSumarUrmarire->setWordWrap(true);
    top->addWidget(ButtonCautaUrmarire);
    top->addSpacing(12);
    top->addWidget(LabelSumarUrmarire, 1);
    layout->addLayout(top);

    cxGridUrmarire = new DataGrid(m_dmCon.GridTableViewStyleSheetDevExpress, this);
    cxGridUrmarire->setObjectName(QStringLiteral("cxGridUrmarire"));
    cxGridUrmarire->setColumns(columns());
    cxGridUrmarire->setKeyFields({ QStringLiteral("nr_awb") });
    // Enter is taken by eventFilter on the view to open a row's document, so it must not move
    // between cells.
    cxGridUrmarire->setEnterMovesToNextCell(false);
    cxGridUrmarire->view()->installEventFilter(this);
    layout->addWidget(cxGridUrmarire, 1);

    connect(ButtonCautaUrmarire, &QPushButton::clicked, this, &TfUrmarireFan::ButtonCautaUrmarireClick);
    connect(cxGridUrmarire, &DataGrid::rowActivated, this, &TfUrmarireFan::cxGridUrmarireRowActivated);
    // A list kept before the window was first shown, for instance by passDone, is shown once the
    // widgets exist.
    if (m_search.hasList())
        showList();
}

bool TfUrmarireFan::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed only when a row is current; otherwise the key goes on to the base
        // filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && cxGridUrmarire->currentRow() >= 0) {
            cxGridUrmarireRowActivated(cxGridUrmarire->currentRow());
            return true;
        }
    }
    return BuiltAtFirstShow::eventFilter(watched, event);
}

void TfUrmarireFan::showOrRaise()
{
    // showNormal first, so a minimized window is restored and not merely shown.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

TfRepServCauta::FollowUpCount TfUrmarireFan::countOf(const FollowUpList& list)
{
    return { list.lines.rowCount(), list.unread };
}

TfRepServCauta::FollowUpCount TfUrmarireFan::passDone(const StatusRefresh::Outcome& outcome)
{
    // The list is built for the current date and kept even before the window is built; the grid is
    // filled only once its widgets exist.
    m_search.keep(m_search.listOf(outcome, QDate::currentDate()));
    if (isBuilt())
        showList();
    // The count is the number of lines, finished returns included, together with the unread
    // shipments.
    return countOf(*m_search.last());
}

void TfUrmarireFan::showList()
{
    // Needs a kept list and built widgets; each of the three callers checks or ensures both.
    const FollowUpList& list = *m_search.last();
    cxGridUrmarire->setResult(list.lines);
    LabelSumarUrmarire->setText(FollowUpSearch::summary(list));
}

void TfUrmarireFan::ButtonCautaUrmarireClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        StatusRefresh::Outcome outcome;
        {
            // Gone before any message.
            RefreshProgress progress(this);
            // Both callbacks forward to the dialog: one reports progress, the other a busy status
            // and a wait in seconds.
            outcome = m_search.search(
                QDate::currentDate(), [&progress](int current, int total) { return progress.update(current, total); },
                [&progress](int status, std::chrono::seconds wait) { return progress.waitBusy(status, wait); });
        }
        // The pass was cancelled and the last list is left as it was, so nothing is redrawn. For
        // example, 40 of 120 AWBs read gives "40 din 120".
        if (outcome.cancelled) {
            m_messages.information(
                this,
                QStringLiteral("Cautarea a fost oprita. Au fost preluate statusurile pentru %1 din %2 AWB-uri; "
                               "lista de mai jos este cea de dinainte.")
                    .arg(outcome.refreshed)
                    .arg(outcome.total));
            return;
        }
        showList();
        m_documents.setFollowUpCount(countOf(*m_search.last()));
        // The pass wrote new statuses: the document window shows them as its own refresh would.
        m_documents.lists().refreshDocuments();
        // A pass the courier stopped shows what it read, with the rest counted as unread, before its message.
        if (const QString stop = StatusRefresh::stopReport(outcome); !stop.isEmpty())
            throw AppError(stop);
        // Stop and failure reports are raised only after the list and the document window are
        // updated, so they cannot keep either from refreshing.
        if (const QString failures = StatusRefresh::failureReport(outcome); !failures.isEmpty())
            throw AppError(failures);
    });
}

void TfUrmarireFan::cxGridUrmarireRowActivated(int row)
{
    // Guarded so that a row without a document, or a document not found, is reported to the
    // operator.
    runGuarded(m_messages, this, [this, row] { openDocument(row); });
}

namespace {

// Exact match on all three key parts in the document list's result; -1 before any search or when
// the document is absent.
int documentRow(const DocumentLists& lists, const DocumentKey& key)
{
    const PgResult& documents = lists.dsRepServ();
    if (!documents.isValid())
        return -1;
    for (int row = 0; row < documents.rowCount(); ++row) {
        if (documents.value(row, QStringLiteral("data_doc")).toDate() == key.dataDoc
            && documents.text(row, QStringLiteral("tip_doc")) == key.tipDoc
            && documents.text(row, QStringLiteral("nr_doc")) == key.nrDoc)
            return row;
    }
    return -1;
}

} // namespace

void TfUrmarireFan::openDocument(int row)
{
    const PgResult& lines = cxGridUrmarire->result();
    // Out-of-range rows, such as -1 from an empty grid, do nothing.
    if (row < 0 || row >= lines.rowCount())
        return;
    const QString nrAwb = lines.text(row, QStringLiteral("nr_awb"));
    const DocumentKey key { lines.value(row, QStringLiteral("data_doc")).toDate(),
                            lines.text(row, QStringLiteral("tip_doc")), lines.text(row, QStringLiteral("nr_doc")) };
    // data_doc comes from the shipment row; when it is null the date is invalid and there is no
    // document to open.
    if (!key.dataDoc.isValid())
        throw AppError(QStringLiteral("AWB %1 nu are document inregistrat").arg(nrAwb));
    landOn(key, nrAwb);
}

void TfUrmarireFan::showDocument(const DocumentKey& key, const QString& nrAwb)
{
    // Errors are shown over the document window, the one being raised.
    runGuarded(m_messages, &m_documents, [&] { landOn(key, nrAwb); });
}

void TfUrmarireFan::landOn(const DocumentKey& key, const QString& nrAwb)
{
    m_documents.showOrRaise();
    DataGrid* documentGrid = m_documents.documentGrid();
    DataGrid* shipmentGrid = m_documents.shipmentGrid();
    // Both grids' filters are cleared first, so the rows selected below are not hidden by them.
    documentGrid->clearFilters();
    shipmentGrid->clearFilters();
    DocumentLists& lists = m_documents.lists();
    int document = documentRow(lists, key);
    if (document < 0) {
        // The period takes in the document's date, keeping what the operator had chosen around it.
        auto* dataIncep = m_documents.findChild<QDateEdit*>(QStringLiteral("cxDateEditIncep"));
        auto* dataSf = m_documents.findChild<QDateEdit*>(QStringLiteral("cxDateEditSf"));
        if (!dataIncep || !dataSf)
            throw AppError(QStringLiteral("Fereastra documentelor nu are perioada de cautare"));
        // Only the bound that the date falls outside moves. For example, a period from day 10 to
        // day 20 with a document on day 5 becomes day 5 to day 20.
        if (key.dataDoc < dataIncep->date())
            dataIncep->setDate(key.dataDoc);
        if (key.dataDoc > dataSf->date())
            dataSf->setDate(key.dataDoc);
        // The lists are reloaded for the widened period, and the lookup is repeated on the new
        // rows.
        searchDocuments(lists, m_dmCon, m_dmColvarin, m_procAwbTerti, dataIncep->date(), dataSf->date());
        document = documentRow(lists, key);
        if (document < 0)
            throw AppError(QStringLiteral("Documentul %1 %2 din %3 nu se gaseste in lista documentelor")
                               .arg(key.tipDoc, key.nrDoc, key.dataDoc.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    documentGrid->setCurrentRow(document);
    // The list's current document is set before dsAwbTertiFan is read, so the shipments are read
    // after the document changes.
    lists.setCurrentDocument(document);
    const PgResult& shipments = lists.dsAwbTertiFan();
    // The loop does not stop at a match, so a repeated AWB leaves its last row current; with no
    // match, the shipment grid keeps its row.
    for (int shipment = 0; shipment < shipments.rowCount(); ++shipment) {
        if (shipments.text(shipment, QStringLiteral("nr_awb")) == nrAwb)
            shipmentGrid->setCurrentRow(shipment);
    }
}
