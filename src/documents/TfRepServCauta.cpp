#include "TfRepServCauta.h"

#include "DocumentSearch.h"
#include "app/Messages.h"
#include "db/TdmCon.h"
#include "widgets/DataGrid.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"
#include "widgets/WrapButton.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");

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

} // namespace

TfRepServCauta::TfRepServCauta(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, Messages& messages,
                               PickupFormLauncher& pickupForm, TfJsonPretty& fJsonPretty, FileOpener& fileOpener,
                               QWidget* parent)
    : TfRepServCauta(dmCon, procAwbTerti, messages, pickupForm, fileOpener, parent)
{
    wire(dmColvarin, fJsonPretty);
}

TfRepServCauta::TfRepServCauta(TdmCon& dmCon, TfProcAwbTerti& procAwbTerti, Messages& messages,
                               PickupFormLauncher& pickupForm, FileOpener& fileOpener, QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_dmCon(dmCon)
    , m_procAwbTerti(procAwbTerti)
    , m_messages(messages)
    , m_pickupForm(pickupForm)
    , m_fileOpener(fileOpener)
    , m_lists(dmCon.conKorlin)
{
    setObjectName(QStringLiteral("fRepServCauta"));
    setWindowTitle(QStringLiteral("fRepServCauta"));
    resize(1180, 780);
    fitToScreen(this);
}

void TfRepServCauta::wire(TdmColvarin& dmColvarin, TfJsonPretty& fJsonPretty)
{
    m_dmColvarin = &dmColvarin;
    m_jsonPretty = &fJsonPretty;
    m_actions.emplace(m_lists, m_dmCon.conKorlin, dmColvarin, m_procAwbTerti);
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
    top->addWidget(GroupBox1);
    auto* statusButton =
        new WrapButton(QStringLiteral("Preluari statusuri AWB si comenzi ridicare la toate documentele"), this);
    statusButton->setObjectName(QStringLiteral("ButtonPreluareStatus"));
    statusButton->setWrapWidth(230);
    ButtonPreluareStatus = statusButton;
    top->addWidget(ButtonPreluareStatus, 0, Qt::AlignBottom);
    ButtonVerificareFan = button("ButtonVerificareFan", QStringLiteral("Verificare FanCourier"), this);
    top->addWidget(ButtonVerificareFan, 0, Qt::AlignBottom);
    connect(ButtonVerificareFan, &QPushButton::clicked, this, &TfRepServCauta::verificationRequested);
    top->addStretch(1);
    layout->addLayout(top);

    cxGrid1 = new DataGrid(style, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(documentColumns());
    cxGrid1->setKeyFields(DocumentLists::documentKeyFields);
    cxGrid1->setGroupingPanelVisible(true);
    layout->addWidget(cxGrid1, 1);

    cxGrid2 = new DataGrid(style, this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(positionColumns());
    cxGrid2->setKeyFields({ QStringLiteral("scv") });
    cxGrid2->setEnterMovesToNextCell(false);
    cxGrid2->setMinimumHeight(130);
    cxGrid2->setMaximumHeight(180);
    layout->addWidget(cxGrid2);

    Label2 = new QLabel(QStringLiteral("AWB aducere"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    layout->addWidget(Label2);

    auto* actions = new QHBoxLayout;
    ButtonGenAwbRidicare = button("ButtonGenAwbRidicare", QStringLiteral("Generare AWB si comanda ridicare"), this);
    ButtonPrintPdfAwb = button("ButtonPrintPdfAwb", QStringLiteral("Print PDF AWB"), this);
    ButtonVizualizeazaStatusAWB =
        button("ButtonVizualizeazaStatusAWB", QStringLiteral("Vizualizare status AWB curent"), this);
    ButtonVeziJsonAwb = button("ButtonVeziJsonAwb", QStringLiteral("Vezi Json AWB"), this);
    ButtonVeziJsonCmd = button("ButtonVeziJsonCmd", QStringLiteral("Vezi Json comanda"), this);
    BitBtn1 = button("BitBtn1", QStringLiteral("Sterge AWB si comanda ridicare"), this);
    QFont boldButton = BitBtn1->font();
    boldButton.setBold(true);
    BitBtn1->setFont(boldButton);
    QPalette redText = BitBtn1->palette();
    redText.setColor(QPalette::ButtonText, Qt::red);
    BitBtn1->setPalette(redText);
    for (QPushButton* b :
         { ButtonGenAwbRidicare, ButtonPrintPdfAwb, ButtonVizualizeazaStatusAWB, ButtonVeziJsonAwb, ButtonVeziJsonCmd })
        actions->addWidget(b);
    actions->addStretch(1);
    actions->addWidget(BitBtn1);
    layout->addLayout(actions);

    cxGrid3 = new DataGrid(style, this);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    cxGrid3->setColumns(shipmentColumns());
    cxGrid3->setKeyFields(DocumentLists::shipmentKeyFields);
    cxGrid3->setEnterMovesToNextCell(false);
    cxGrid3->setMinimumHeight(110);
    cxGrid3->setMaximumHeight(160);
    layout->addWidget(cxGrid3);

    connect(ButtonCauta, &QPushButton::clicked, this, &TfRepServCauta::ButtonCautaClick);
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

void TfRepServCauta::showOrRaise()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfRepServCauta::FormShow()
{
    ensureBuilt();
    const QDate today = QDate::currentDate();
    cxDateEditIncep->setDate(searchPeriodStart(today));
    cxDateEditSf->setDate(today);
}

void TfRepServCauta::ButtonCautaClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        searchDocuments(m_lists, m_dmCon, *m_dmColvarin, m_procAwbTerti, cxDateEditIncep->date(), cxDateEditSf->date());
    });
}

void TfRepServCauta::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimized window is not a new show.
    if (!event->spontaneous())
        FormShow();
}
