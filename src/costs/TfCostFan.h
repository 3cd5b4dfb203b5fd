#pragma once

#include "FanMonthCosts.h"
#include "core/DocumentKey.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

class DataGrid;
class Messages;
class QBarCategoryAxis;
class QBarSet;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QValueAxis;
class TdmColvarin;
class TdmCon;
class TfProcAwbTerti;

// "Costuri FanCourier": what the courier billed in a month, AWB by AWB beside the documents, by partner and by
// day. Created once; closing it only hides it, and the month's past days stay read.
class TfCostFan : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfCostFan(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, Messages& messages,
              QWidget* parent = nullptr);

    static GridColumns columns();
    static GridColumns partnerColumns();

    FanMonthCosts& costs() { return m_costs; }
    DataGrid* grid()
    {
        ensureBuilt();
        return cxGridCost;
    }
    DataGrid* partnerGrid()
    {
        ensureBuilt();
        return cxGridCostParteneri;
    }

    void ButtonCautaCostClick();
    // A recorded AWB asks for its document; another says it has none.
    void cxGridCostRowActivated(int row);

Q_SIGNALS:
    void documentRequested(const DocumentKey& key, const QString& nrAwb);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build() override;
    QWidget* buildChart();
    void showList();

    TdmCon& m_dmCon;
    Messages& m_messages;
    FanMonthCosts m_costs;

    QLabel* Label1 = nullptr;
    QDateEdit* cxDateLunaCost = nullptr;
    QPushButton* ButtonCautaCost = nullptr;
    QLabel* LabelTotalCost = nullptr;
    DataGrid* cxGridCost = nullptr;
    DataGrid* cxGridCostParteneri = nullptr;
    QChartView* chartCostZile = nullptr;
    QBarSet* m_dayBars = nullptr;
    QBarCategoryAxis* m_dayAxis = nullptr;
    QValueAxis* m_leiAxis = nullptr;
};
