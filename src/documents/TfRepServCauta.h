#pragma once

#include "DocumentLists.h"
#include "ShipmentDesk.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

class DataGrid;
class FileOpener;
class Messages;
class PickupFormLauncher;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class TdmCon;
class TfGasesteFan;
class TfJsonPretty;

// The document window: what the desk holds (documents of a period with their latest shipment, the positions and the
// shipments of the current document) and the buttons that act on them. Created once; closing it only hides it.
class TfRepServCauta : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfRepServCauta(ShipmentDesk& desk, const TdmCon& dmCon, Messages& messages, PickupFormLauncher& pickupForm,
                   TfJsonPretty& jsonPretty, FileOpener& fileOpener, QWidget* parent = nullptr);

    static GridColumns documentColumns();
    static GridColumns positionColumns();
    static GridColumns shipmentColumns();

    // The desk's lists behind cxGrid1, cxGrid2 and cxGrid3; their current rows are the grids' current rows.
    DocumentLists& lists()
    {
        ensureBuilt();
        return m_desk.lists();
    }
    DataGrid* documentGrid()
    {
        ensureBuilt();
        return cxGrid1;
    }
    DataGrid* positionGrid()
    {
        ensureBuilt();
        return cxGrid2;
    }
    DataGrid* shipmentGrid()
    {
        ensureBuilt();
        return cxGrid3;
    }

    // Each time the hidden window becomes visible: the period from one month back to today.
    void FormShow();
    void ButtonCautaClick();
    void ButtonPreluareStatusClick();
    void ButtonVizualizeazaStatusAWBClick();
    void ButtonGenAwbRidicareClick();
    void ButtonPrintPdfAwbClick();
    // The labels of every shipment of the documents selected in cxGrid1, in one PDF.
    void ButtonPrintAwbSelectateClick();
    void ButtonVeziJsonAwbClick();
    void ButtonVeziJsonCmdClick();
    void BitBtn1Click();
    // "Gaseste": the document and shipment that the typed number or name points to, across all dates.
    void ButtonGasesteClick();

    // The caption "De urmarit (N)", or "De urmarit (N, K necitite)" while some shipments could not be read.
    void showFollowUpCount(const ShipmentDesk::FollowUpCount& count);

Q_SIGNALS:
    // "Verificare FanCourier": the window that compares the courier's day with the shipments is shown by its owner.
    void verificationRequested();
    // "De urmarit": the worklist of shipments is shown by its owner.
    void followUpRequested();
    // "Jurnal FanCourier": the courier journal's window, shown by its owner.
    void journalRequested();
    // "Costuri FanCourier": the month's courier costs, shown by its owner.
    void costsRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls are made at the first show, or before anything changes the lists so that the grids follow every
    // change; not at start.
    void build() override;
    void buildControls();
    void bindLists();
    void connectActions();
    // The desk asked for a document: the window comes forward with nothing hiding the rows the desk makes current.
    void documentAsked();
    void showPeriod();
    // Where "Gaseste" leads: the document (and shipment) made current, a filter cleared only when it hides them.
    void landOn(const ShipmentFind::Landing& landing);
    void showJson(const JsonView& view);
    // The position and shipment grids get room for a couple of rows, unless the operator has set their borders.
    void fitDetailRows();

    ShipmentDesk& m_desk;
    DocumentLists& m_lists;
    const TdmCon& m_dmCon;
    Messages& m_messages;
    PickupFormLauncher& m_pickupForm;
    TfJsonPretty& m_jsonPretty;
    FileOpener& m_fileOpener;
    // The heights of the detail panes as the window last set them.
    QList<int> m_detailSizes;

    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QDateEdit* cxDateEditIncep = nullptr;
    QDateEdit* cxDateEditSf = nullptr;
    QPushButton* ButtonCauta = nullptr;
    QLineEdit* EditGaseste = nullptr;
    QPushButton* ButtonGaseste = nullptr;
    TfGasesteFan* fGasesteFan = nullptr; // made at the first search that finds several documents
    bool m_keepFilters = false; // while "Gaseste" lands: the filters go only if they hide what it lands on
    QPushButton* ButtonPreluareStatus = nullptr;
    QPushButton* ButtonVerificareFan = nullptr;
    QPushButton* ButtonDeUrmarit = nullptr;
    QPushButton* ButtonJurnalFan = nullptr;
    QPushButton* ButtonCostFan = nullptr;
    QSplitter* Splitter1 = nullptr;
    DataGrid* cxGrid1 = nullptr;
    DataGrid* cxGrid2 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* ButtonGenAwbRidicare = nullptr;
    QPushButton* ButtonPrintPdfAwb = nullptr;
    QPushButton* ButtonPrintAwbSelectate = nullptr;
    QPushButton* ButtonVizualizeazaStatusAWB = nullptr;
    QPushButton* ButtonVeziJsonAwb = nullptr;
    QPushButton* ButtonVeziJsonCmd = nullptr;
    QPushButton* BitBtn1 = nullptr;
    DataGrid* cxGrid3 = nullptr;
};
