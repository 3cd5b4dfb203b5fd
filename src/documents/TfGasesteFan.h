#pragma once

#include "ShipmentFind.h"
#include "db/GridStyleSheet.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

class DataGrid;
class QLabel;

// "Gaseste" with several documents found: one line per shipment (a document without one, once), newest first; a
// line chosen with Enter or a double-click is where the operator lands, and the window closes. Created once.
class TfGasesteFan : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    explicit TfGasesteFan(const GridStyleSheet& gridStyle, QWidget* parent = nullptr);

    static GridColumns columns();
    static const QString moreRowsText;

    void showResult(const ShipmentFind::Result& result);
    DataGrid* grid()
    {
        ensureBuilt();
        return cxGridGaseste;
    }

    void cxGridGasesteRowActivated(int row);

Q_SIGNALS:
    void landingChosen(const ShipmentFind::Landing& landing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;

    const GridStyleSheet& m_gridStyle;
    QLabel* Label1 = nullptr;
    DataGrid* cxGridGaseste = nullptr;
    QLabel* LabelMaiMulte = nullptr;
};
