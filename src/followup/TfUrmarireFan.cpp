#include "TfUrmarireFan.h"

#include "app/Messages.h"
#include "core/AppError.h"
#include "db/TdmCon.h"
#include "documents/RefreshProgress.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfUrmarireFan::TfUrmarireFan(ShipmentDesk& desk, TdmCon& dmCon, const TdmColvarin& dmColvarin,
                             TfProcAwbTerti& procAwbTerti, Messages& messages, QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_dmCon(dmCon)
    , m_messages(messages)
    , m_desk(desk)
    , m_search(dmCon, dmColvarin, procAwbTerti)
{
    setObjectName(QStringLiteral("fUrmarireFan"));
    setWindowTitle(QStringLiteral("fUrmarireFan"));
    resize(1180, 600);
    fitToScreen(this);
    connect(&m_desk, &ShipmentDesk::passFinished, this, &TfUrmarireFan::passDone);
}

GridColumns TfUrmarireFan::columns()
{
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
    cxGridUrmarire->setEnterMovesToNextCell(false);
    cxGridUrmarire->view()->installEventFilter(this);
    layout->addWidget(cxGridUrmarire, 1);

    connect(ButtonCautaUrmarire, &QPushButton::clicked, this, &TfUrmarireFan::ButtonCautaUrmarireClick);
    connect(cxGridUrmarire, &DataGrid::rowActivated, this, &TfUrmarireFan::cxGridUrmarireRowActivated);
    if (m_search.hasList())
        showList();
}

bool TfUrmarireFan::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && cxGridUrmarire->currentRow() >= 0) {
            cxGridUrmarireRowActivated(cxGridUrmarire->currentRow());
            return true;
        }
    }
    return BuiltAtFirstShow::eventFilter(watched, event);
}

ShipmentDesk::FollowUpCount TfUrmarireFan::countOf(const FollowUpList& list)
{
    return { list.lines.rowCount(), list.unread };
}

void TfUrmarireFan::passDone(const StatusRefresh::Outcome& outcome)
{
    // Called from the desk's signal: nothing may leave it, and the pass's own message follows.
    try {
        m_search.keep(m_search.listOf(outcome, QDate::currentDate()));
    } catch (const std::exception&) {
        return;
    }
    if (isBuilt())
        showList();
    m_desk.setFollowUpCount(countOf(*m_search.last()));
}

void TfUrmarireFan::showList()
{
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
            outcome = m_search.search(
                QDate::currentDate(), [&progress](int current, int total) { return progress.update(current, total); },
                [&progress](int status, std::chrono::seconds wait) { return progress.waitBusy(status, wait); });
        }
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
        m_desk.setFollowUpCount(countOf(*m_search.last()));
        // The pass wrote new statuses: the desk's lists show them as the bulk refresh's would.
        m_desk.lists().refreshDocuments();
        // A pass the courier stopped shows what it read, with the rest counted as unread, before its message.
        if (const QString stop = StatusRefresh::stopReport(outcome); !stop.isEmpty())
            throw AppError(stop);
        if (const QString failures = StatusRefresh::failureReport(outcome); !failures.isEmpty())
            throw AppError(failures);
    });
}

void TfUrmarireFan::cxGridUrmarireRowActivated(int row)
{
    runGuarded(m_messages, this, [this, row] { openDocument(row); });
}

void TfUrmarireFan::openDocument(int row)
{
    const PgResult& lines = cxGridUrmarire->result();
    if (row < 0 || row >= lines.rowCount())
        return;
    m_desk.showDocument({ lines.value(row, QStringLiteral("data_doc")).toDate(),
                          lines.text(row, QStringLiteral("tip_doc")), lines.text(row, QStringLiteral("nr_doc")) },
                        lines.text(row, QStringLiteral("nr_awb")));
}
