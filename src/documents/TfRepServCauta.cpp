#include "TfRepServCauta.h"

#include "DocumentSearch.h"
#include "app/Messages.h"
#include "db/TdmCon.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"
#include "widgets/WrapButton.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
// The positions and the shipments of one document are few.
constexpr int kDetailRows = 2;

GridColumn column(const char* field, const char* header = "", const QString& format = {})
{
    return GridColumn { QLatin1String(field), QLatin1String(header), format };
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QDateEdit* dateEdit(const char* name, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

// About the height at which `grid` shows `rows` whole rows: its header with the filter row, the rows, a horizontal
// scroll bar (whether one shows depends on the columns' widths, known only once shown) and the navigator.
int heightForRows(DataGrid* grid, int rows)
{
    const GridTableView* view = grid->view();
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int table = view->horizontalHeader()->sizeHint().height()
        + rows * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth() + scrollBar;
    return grid->sizeHint().height() - view->sizeHint().height() + table;
}

} // namespace

TfRepServCauta::TfRepServCauta(ShipmentDesk& desk, const TdmCon& dmCon, Messages& messages,
                               PickupFormLauncher& pickupForm, TfJsonPretty& jsonPretty, FileOpener& fileOpener,
                               QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_desk(desk)
    , m_lists(desk.lists())
    , m_dmCon(dmCon)
    , m_messages(messages)
    , m_pickupForm(pickupForm)
    , m_jsonPretty(jsonPretty)
    , m_fileOpener(fileOpener)
{
    setObjectName(QStringLiteral("fRepServCauta"));
    setWindowTitle(QStringLiteral("fRepServCauta"));
    // The list gets what a larger screen has to give in height; the width stays that of a laptop.
    resize(1180, 780);
    fitToScreenHeight(this);

    connect(&m_desk, &ShipmentDesk::documentAsked, this, &TfRepServCauta::documentAsked);
    connect(&m_desk, &ShipmentDesk::periodChanged, this, [this] {
        if (isBuilt())
            showPeriod();
    });
    connect(&m_desk, &ShipmentDesk::followUpCounted, this, &TfRepServCauta::showFollowUpCount);
}

void TfRepServCauta::build()
{
    buildControls();
    bindLists();
    connectActions();
}

GridColumns TfRepServCauta::documentColumns()
{
    return { column("data_doc"),
             column("tip_doc"),
             column("nr_doc"),
             column("nr_awb_terti_fan", "nrAWB"),
             column("status_awb", "statusAWB"),
             column("data_finalizare_awb", "dataFinalizareAwb", kDateTimeFormat),
             column("nr_comanda_ridicare_terti_fan", "nrCmdRidicare"),
             column("status_order", "statusCmdRidicare"),
             column("data_finalizare_order", "dataFinalizareOrder", kDateTimeFormat),
             column("partener"),
             column("partener_punct_lucru"),
             column("data_anulare"),
             column("emitent"),
             column("transport_nr"),
             column("data_livrare"),
             column("magazie_sursa", "magSursa"),
             column("magazie_dest", "magDest") };
}

GridColumns TfRepServCauta::positionColumns()
{
    return { column("scv"),
             column("articol"),
             column("cant"),
             column("um"),
             column("inf_aq", "simptom"),
             column("data_doc_initial", "data_achizitie"),
             column("nr_doc_initial", "nr_achizitie"),
             column("awb", "awb_trimitere"),
             column("activitate", "stare"),
             column("detaliu_text"),
             column("cine_confirma", "depanator"),
             column("detaliu_articol") };
}

GridColumns TfRepServCauta::shipmentColumns()
{
    return { column("data_awb", "dataAWB"),
             column("nr_awb", "nrAWB"),
             column("id_order", "nrCmdRidicare"),
             column("data_ins_awb", "dataOraIns", kDateTimeFormat),
             column("emitent_awb", "emitentAWB"),
             column("status_awb", "statusAWB"),
             column("data_finalizare_awb", "dataFinalizareAwb", kDateTimeFormat),
             column("status_order", "statusCmdRidicare"),
             column("data_finalizare_order", "dataFinalizareOrder", kDateTimeFormat) };
}

void TfRepServCauta::buildControls()
{
    const GridStyleSheet& style = m_dmCon.GridTableViewStyleSheetDevExpress;
    auto* layout = new QVBoxLayout(this);

    Label1 = makeWindowHeading(QStringLiteral("Documente - AWB aducere de la terti"), this);
    layout->addWidget(Label1);

    auto* top = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Perioada"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* period = new QHBoxLayout(GroupBox1);
    cxDateEditIncep = dateEdit("cxDateEditIncep", GroupBox1);
    cxDateEditSf = dateEdit("cxDateEditSf", GroupBox1);
    ButtonCauta = button("ButtonCauta", QStringLiteral("Cauta"), GroupBox1);
    ButtonCauta->setDefault(true);
    period->addWidget(cxDateEditIncep);
    period->addWidget(cxDateEditSf);
    period->addWidget(ButtonCauta);
    // "Gaseste" under the period, so that the row of buttons keeps a laptop's width.
    auto* periodColumn = new QVBoxLayout;
    periodColumn->addWidget(GroupBox1);
    auto* find = new QHBoxLayout;
    EditGaseste = new QLineEdit(this);
    EditGaseste->setObjectName(QStringLiteral("EditGaseste"));
    EditGaseste->setPlaceholderText(QStringLiteral("AWB, comanda, document sau partener"));
    EditGaseste->setClearButtonEnabled(true);
    // Room for the whole hint and the clear button.
    EditGaseste->setMinimumWidth(EditGaseste->fontMetrics().horizontalAdvance(EditGaseste->placeholderText()) + 40);
    ButtonGaseste = button("ButtonGaseste", QStringLiteral("Gaseste"), this);
    find->addWidget(EditGaseste, 1);
    find->addWidget(ButtonGaseste);
    periodColumn->addLayout(find);
    top->addLayout(periodColumn);
    auto* statusButton =
        new WrapButton(QStringLiteral("Preluari statusuri AWB si comenzi ridicare la toate documentele"), this);
    statusButton->setObjectName(QStringLiteral("ButtonPreluareStatus"));
    statusButton->setWrapWidth(230);
    ButtonPreluareStatus = statusButton;
    top->addWidget(ButtonPreluareStatus, 0, Qt::AlignBottom);
    ButtonVerificareFan = button("ButtonVerificareFan", QStringLiteral("Verificare FanCourier"), this);
    top->addWidget(ButtonVerificareFan, 0, Qt::AlignBottom);
    connect(ButtonVerificareFan, &QPushButton::clicked, this, &TfRepServCauta::verificationRequested);
    ButtonDeUrmarit = button("ButtonDeUrmarit", QStringLiteral("De urmarit"), this);
    top->addWidget(ButtonDeUrmarit, 0, Qt::AlignBottom);
    connect(ButtonDeUrmarit, &QPushButton::clicked, this, &TfRepServCauta::followUpRequested);
    ButtonJurnalFan = button("ButtonJurnalFan", QStringLiteral("Jurnal FanCourier"), this);
    top->addWidget(ButtonJurnalFan, 0, Qt::AlignBottom);
    connect(ButtonJurnalFan, &QPushButton::clicked, this, &TfRepServCauta::journalRequested);
    ButtonCostFan = button("ButtonCostFan", QStringLiteral("Costuri FanCourier"), this);
    top->addWidget(ButtonCostFan, 0, Qt::AlignBottom);
    connect(ButtonCostFan, &QPushButton::clicked, this, &TfRepServCauta::costsRequested);
    top->addStretch(1);
    layout->addLayout(top);

    // The documents are the operator's work: their grid takes what the window gains or loses; the details open at
    // room for a couple of rows, and the operator moves the borders.
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1, 1);

    cxGrid1 = new DataGrid(style, Splitter1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(documentColumns());
    cxGrid1->setKeyFields(DocumentLists::kDocumentKeyFields);
    cxGrid1->setGroupingPanelVisible(true);
    // Several documents' labels print at once; every other button acts on the current row alone.
    cxGrid1->setMultiSelection(true);
    Splitter1->addWidget(cxGrid1);

    cxGrid2 = new DataGrid(style, Splitter1);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(positionColumns());
    cxGrid2->setKeyFields({ QStringLiteral("scv") });
    cxGrid2->setEnterMovesToNextCell(false);
    Splitter1->addWidget(cxGrid2);

    auto* shipmentPane = new QWidget(Splitter1);
    shipmentPane->setObjectName(QStringLiteral("PanelAwb"));
    auto* shipmentLayout = new QVBoxLayout(shipmentPane);
    shipmentLayout->setContentsMargins(0, 0, 0, 0);

    Label2 = new QLabel(QStringLiteral("AWB aducere"), shipmentPane);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    shipmentLayout->addWidget(Label2);

    auto* actions = new QHBoxLayout;
    ButtonGenAwbRidicare =
        button("ButtonGenAwbRidicare", QStringLiteral("Generare AWB si comanda ridicare"), shipmentPane);
    ButtonPrintPdfAwb = button("ButtonPrintPdfAwb", QStringLiteral("Print PDF AWB"), shipmentPane);
    ButtonPrintAwbSelectate =
        button("ButtonPrintAwbSelectate", QStringLiteral("Print AWB-uri selectate"), shipmentPane);
    ButtonVizualizeazaStatusAWB =
        button("ButtonVizualizeazaStatusAWB", QStringLiteral("Vizualizare status AWB curent"), shipmentPane);
    ButtonVeziJsonAwb = button("ButtonVeziJsonAwb", QStringLiteral("Vezi Json AWB"), shipmentPane);
    ButtonVeziJsonCmd = button("ButtonVeziJsonCmd", QStringLiteral("Vezi Json comanda"), shipmentPane);
    BitBtn1 = button("BitBtn1", QStringLiteral("Sterge AWB si comanda ridicare"), shipmentPane);
    QFont boldButton = BitBtn1->font();
    boldButton.setBold(true);
    BitBtn1->setFont(boldButton);
    QPalette redText = BitBtn1->palette();
    redText.setColor(QPalette::ButtonText, Qt::red);
    BitBtn1->setPalette(redText);
    for (QPushButton* b : { ButtonGenAwbRidicare, ButtonPrintPdfAwb, ButtonPrintAwbSelectate,
                            ButtonVizualizeazaStatusAWB, ButtonVeziJsonAwb, ButtonVeziJsonCmd })
        actions->addWidget(b);
    actions->addStretch(1);
    actions->addWidget(BitBtn1);
    shipmentLayout->addLayout(actions);

    cxGrid3 = new DataGrid(style, shipmentPane);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    cxGrid3->setColumns(shipmentColumns());
    cxGrid3->setKeyFields(DocumentLists::kShipmentKeyFields);
    cxGrid3->setEnterMovesToNextCell(false);
    shipmentLayout->addWidget(cxGrid3, 1);
    Splitter1->addWidget(shipmentPane);

    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setStretchFactor(2, 0);
    // Panes without stretch keep their heights whatever the window's; the documents' grid gets the rest. These
    // are close; the first show makes them exact.
    m_detailSizes = { heightForRows(cxGrid2, kDetailRows),
                      shipmentPane->sizeHint().height() - cxGrid3->sizeHint().height() + shipmentLayout->spacing()
                          + heightForRows(cxGrid3, kDetailRows) };
    Splitter1->setSizes({ heightForRows(cxGrid1, 1), m_detailSizes[0], m_detailSizes[1] });

    connect(ButtonCauta, &QPushButton::clicked, this, &TfRepServCauta::ButtonCautaClick);
    // The desk holds the period the operator sees: a document asked from another window widens this one.
    showPeriod();
    for (QDateEdit* edit : { cxDateEditIncep, cxDateEditSf })
        connect(edit, &QDateEdit::dateChanged, this,
                [this] { m_desk.setPeriod(cxDateEditIncep->date(), cxDateEditSf->date()); });
}

void TfRepServCauta::showPeriod()
{
    // Both editors before either tells the desk: half a change would reach it as a period of its own. An editor that
    // already shows its date is left alone, so that the one being typed in keeps its cursor.
    const QSignalBlocker blockStart(cxDateEditIncep);
    const QSignalBlocker blockEnd(cxDateEditSf);
    if (cxDateEditIncep->date() != m_desk.periodStart())
        cxDateEditIncep->setDate(m_desk.periodStart());
    if (cxDateEditSf->date() != m_desk.periodEnd())
        cxDateEditSf->setDate(m_desk.periodEnd());
}

void TfRepServCauta::documentAsked()
{
    showOrRaise();
    if (m_keepFilters)
        return;
    cxGrid1->clearFilters();
    cxGrid3->clearFilters();
}

void TfRepServCauta::bindLists()
{
    connect(&m_lists, &DocumentLists::documentsChanged, this,
            [this] { cxGrid1->setResult(m_lists.dsRepServ(), m_lists.currentDocument()); });
    connect(&m_lists, &DocumentLists::positionsChanged, this,
            [this] { cxGrid2->setResult(m_lists.dsRepServPoz(), -1); });
    connect(&m_lists, &DocumentLists::shipmentsChanged, this,
            [this] { cxGrid3->setResult(m_lists.dsAwbTertiFan(), m_lists.currentShipment()); });
    // The buttons act on the lists' current rows, so those are what the grids show current: a grid without a
    // visible current row (its filter hides every row, a group header is current) leaves its list without one.
    connect(&m_lists, &DocumentLists::currentDocumentChanged, this, [this](int row) {
        if (row != cxGrid1->currentRow())
            cxGrid1->setCurrentRow(row);
    });
    connect(&m_lists, &DocumentLists::currentShipmentChanged, this, [this](int row) {
        if (row != cxGrid3->currentRow())
            cxGrid3->setCurrentRow(row);
        if (row != cxGrid3->currentRow())
            m_lists.setCurrentShipment(cxGrid3->currentRow());
    });
    // The details follow the document the operator moves to; a failure to read them is shown like any other.
    connect(cxGrid1, &DataGrid::currentRowChanged, this, [this](int row) {
        if (row != m_lists.currentDocument())
            runGuarded(m_messages, this, [this, row] { m_lists.setCurrentDocument(row); });
    });
    connect(cxGrid3, &DataGrid::currentRowChanged, this, [this](int row) { m_lists.setCurrentShipment(row); });
}

void TfRepServCauta::FormShow()
{
    ensureBuilt();
    const QDate today = QDate::currentDate();
    m_desk.setPeriod(searchPeriodStart(today), today);
}

void TfRepServCauta::ButtonCautaClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        m_desk.setPeriod(cxDateEditIncep->date(), cxDateEditSf->date());
        m_desk.search();
    });
}

void TfRepServCauta::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimized window is not a new show.
    if (!event->spontaneous()) {
        FormShow();
        // Once the window has its place and size for this show.
        QTimer::singleShot(0, this, &TfRepServCauta::fitDetailRows);
    }
}

void TfRepServCauta::fitDetailRows()
{
    // Only the panes as built: borders that the operator moved, in this run or an earlier one, stay.
    QList<int> sizes = Splitter1->sizes();
    if (sizes.mid(1) != m_detailSizes)
        return;
    const DataGrid* details[] = { cxGrid2, cxGrid3 };
    for (int pane = 1; pane <= 2; ++pane) {
        const GridTableView* view = details[pane - 1]->view();
        const int spare = view->viewport()->height() - kDetailRows * view->verticalHeader()->defaultSectionSize();
        sizes[pane] -= spare;
        sizes[0] += spare;
    }
    Splitter1->setSizes(sizes);
    m_detailSizes = Splitter1->sizes().mid(1);
}
