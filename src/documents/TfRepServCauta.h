#pragma once

#include "DocumentLists.h"
#include "ShipmentActions.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

#include <functional>
#include <optional>

class DataGrid;
class FileOpener;
class Messages;
class PickupFormLauncher;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class TdmColvarin;
class TdmCon;
class TfJsonPretty;
class TfProcAwbTerti;

// The document window: documents of a period with their latest shipment, the positions and the shipments of the
// current document, and the buttons that act on them. Created once; closing it only hides it.
class TfRepServCauta : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfRepServCauta(TdmCon& dmCon, TfProcAwbTerti& procAwbTerti, Messages& messages, PickupFormLauncher& pickupForm,
                   FileOpener& fileOpener, QWidget* parent = nullptr);
    // A window alone, wired at once.
    TfRepServCauta(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, Messages& messages,
                   PickupFormLauncher& pickupForm, TfJsonPretty& fJsonPretty, FileOpener& fileOpener,
                   QWidget* parent = nullptr);

    // What the window uses of the objects made after it; given once, before anything else is asked of it.
    void wire(TdmColvarin& dmColvarin, TfJsonPretty& fJsonPretty);

    static GridColumns documentColumns();
    static GridColumns positionColumns();
    static GridColumns shipmentColumns();

    // The lists behind cxGrid1, cxGrid2 and cxGrid3; their current rows are the grids' current rows.
    DocumentLists& lists()
    {
        ensureBuilt();
        return m_lists;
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

    // The menu's "Documente": shows the window, or brings it forward when it is already shown.
    void showOrRaise();

    // Each time the hidden window becomes visible: the period from one month back to today.
    void FormShow();
    void ButtonCautaClick();
    void ButtonPreluareStatusClick();
    void ButtonVizualizeazaStatusAWBClick();
    void ButtonGenAwbRidicareClick();
    void ButtonPrintPdfAwbClick();
    void ButtonVeziJsonAwbClick();
    void ButtonVeziJsonCmdClick();
    void BitBtn1Click();

    // What a pass left for "De urmarit": its lines, and the open shipments it could not read.
    struct FollowUpCount
    {
        int lines = 0;
        int unread = 0;
    };
    // "De urmarit": from a bulk refresh's answers, how many shipments need the operator; set by the owner. Not
    // called for a pass that the operator stopped.
    using FollowUpCounter = std::function<FollowUpCount(const StatusRefresh::Outcome&)>;
    void setFollowUpCounter(FollowUpCounter counter) { m_followUpCounter = std::move(counter); }
    // The caption "De urmarit (N)", or "De urmarit (N, K necitite)" while some shipments could not be read.
    void setFollowUpCount(const FollowUpCount& count);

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
    void showJson(const JsonView& view);
    // The position and shipment grids get room for a couple of rows, unless the operator has set their borders.
    void fitDetailRows();

    TdmCon& m_dmCon;
    TdmColvarin* m_dmColvarin = nullptr;
    TfProcAwbTerti& m_procAwbTerti;
    Messages& m_messages;
    PickupFormLauncher& m_pickupForm;
    TfJsonPretty* m_jsonPretty = nullptr;
    FileOpener& m_fileOpener;
    DocumentLists m_lists;
    std::optional<ShipmentActions> m_actions;
    // The heights of the detail panes as the window last set them.
    QList<int> m_detailSizes;

    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QDateEdit* cxDateEditIncep = nullptr;
    QDateEdit* cxDateEditSf = nullptr;
    QPushButton* ButtonCauta = nullptr;
    QPushButton* ButtonPreluareStatus = nullptr;
    QPushButton* ButtonVerificareFan = nullptr;
    QPushButton* ButtonDeUrmarit = nullptr;
    FollowUpCounter m_followUpCounter;
    QPushButton* ButtonJurnalFan = nullptr;
    QPushButton* ButtonCostFan = nullptr;
    QSplitter* Splitter1 = nullptr;
    DataGrid* cxGrid1 = nullptr;
    DataGrid* cxGrid2 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* ButtonGenAwbRidicare = nullptr;
    QPushButton* ButtonPrintPdfAwb = nullptr;
    QPushButton* ButtonVizualizeazaStatusAWB = nullptr;
    QPushButton* ButtonVeziJsonAwb = nullptr;
    QPushButton* ButtonVeziJsonCmd = nullptr;
    QPushButton* BitBtn1 = nullptr;
    DataGrid* cxGrid3 = nullptr;
};
