#pragma once

#include "FanDayCheck.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

class DataGrid;
class Messages;
class QDateEdit;
class QLabel;
class QPushButton;
class TdmColvarin;
class TdmCon;
class TfProcAwbTerti;

// What the courier holds for one day beside what the program recorded, and the deletion at the courier of what
// nothing records. Created once; closing it only hides it.
class TfVerificareFan : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfVerificareFan(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, Messages& messages,
                    QWidget* parent = nullptr);

    static GridColumns columns();
    // "Cost FanCourier: 34,50 lei pentru 3 AWB-uri".
    static QString costText(const FanCost& cost);

    FanDayCheck& check() { return m_check; }
    DataGrid* grid()
    {
        ensureBuilt();
        return cxGridVerificare;
    }

    void ButtonCautaVerificareClick();
    void ButtonStergeLaFanClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls are made at the first show or use, not at start.
    void build() override;
    void showList();

    TdmCon& m_dmCon;
    Messages& m_messages;
    FanDayCheck m_check;

    QLabel* Label1 = nullptr;
    QDateEdit* cxDateVerificare = nullptr;
    QPushButton* ButtonCautaVerificare = nullptr;
    DataGrid* cxGridVerificare = nullptr;
    QLabel* LabelCostVerificare = nullptr;
    QPushButton* ButtonStergeLaFan = nullptr;
};
