#pragma once

#include "FollowUpSearch.h"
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
class TfRepServCauta;

// "Expeditii de urmarit": the open shipments that need the operator today, one line each under its category; a
// line opens its document and shipment in the document window. Created once; closing it only hides it.
class TfUrmarireFan : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfUrmarireFan(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, Messages& messages,
                  TfRepServCauta& fRepServCauta, QWidget* parent = nullptr);

    static GridColumns columns();

    FollowUpSearch& search() { return m_search; }
    DataGrid* grid()
    {
        ensureBuilt();
        return cxGridUrmarire;
    }

    // How many lines a finished pass of the bulk refresh gives today.
    int countOf(const StatusRefresh::Outcome& outcome);

    void showOrRaise();

    void ButtonCautaUrmarireClick();
    // Brings the document window forward on the line's document and shipment.
    void cxGridUrmarireRowActivated(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;
    void showList();
    void openDocument(int row);

    TdmCon& m_dmCon;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_procAwbTerti;
    Messages& m_messages;
    TfRepServCauta& m_documents;
    FollowUpSearch m_search;

    QLabel* Label1 = nullptr;
    QPushButton* ButtonCautaUrmarire = nullptr;
    QLabel* LabelSumarUrmarire = nullptr;
    DataGrid* cxGridUrmarire = nullptr;
};
