#pragma once

#include "FollowUpSearch.h"
#include "documents/ShipmentDesk.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

class DataGrid;
class Messages;
class QLabel;
class QPushButton;
class TdmColvarin;
class TdmCon;
class TfProcAwbTerti;

// "Expeditii de urmarit": the open shipments that need the operator today, one line each under its category; a
// line asks the desk for its document and shipment. It shows the list of the last pass, its own or the bulk
// refresh's, and tells the desk its count. Created once; closing it only hides it.
class TfUrmarireFan : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfUrmarireFan(ShipmentDesk& desk, TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti,
                  Messages& messages, QWidget* parent = nullptr);

    static GridColumns columns();

    FollowUpSearch& search() { return m_search; }
    DataGrid* grid()
    {
        ensureBuilt();
        return cxGridUrmarire;
    }

    // A pass of the bulk refresh, as the desk announces it: its list becomes the window's, shown at once or at the
    // next opening, and its count goes to the desk. The count is a by-product of the pass: a failure to make it
    // keeps the list and the count as they were.
    void passDone(const StatusRefresh::Outcome& outcome);
    static ShipmentDesk::FollowUpCount countOf(const FollowUpList& list);

    void ButtonCautaUrmarireClick();
    // Asks the desk for the line's document and shipment.
    void cxGridUrmarireRowActivated(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;
    void showList();
    void openDocument(int row);

    TdmCon& m_dmCon;
    Messages& m_messages;
    ShipmentDesk& m_desk;
    FollowUpSearch m_search;

    QLabel* Label1 = nullptr;
    QPushButton* ButtonCautaUrmarire = nullptr;
    QLabel* LabelSumarUrmarire = nullptr;
    DataGrid* cxGridUrmarire = nullptr;
};
