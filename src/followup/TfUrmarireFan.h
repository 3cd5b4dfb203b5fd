#pragma once

#include "FollowUpSearch.h"
#include "documents/TfRepServCauta.h"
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
// line opens its document and shipment in the document window. It shows the list of the last pass, its own or the
// bulk refresh's, the one whose count the document window's caption shows. Created once; closing it only hides it.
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

    // A pass of the bulk refresh: its list becomes the window's, shown at once or at the next opening; returns its
    // count for the document window's caption. A failure keeps the list as it was.
    TfRepServCauta::FollowUpCount passDone(const StatusRefresh::Outcome& outcome);
    static TfRepServCauta::FollowUpCount countOf(const FollowUpList& list);

    void showOrRaise();

    void ButtonCautaUrmarireClick();
    // Brings the document window forward on the line's document and shipment.
    void cxGridUrmarireRowActivated(int row);
    // The same for a document and shipment another window names; a failure is shown over the document window.
    void showDocument(const DocumentKey& key, const QString& nrAwb);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;
    void showList();
    void openDocument(int row);
    void landOn(const DocumentKey& key, const QString& nrAwb);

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
