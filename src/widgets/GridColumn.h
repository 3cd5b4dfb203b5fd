#pragma once

#include <QList>
#include <QString>

// One column of a grid: the result field it shows, its header (the field name when empty) and an optional display
// format for dates and timestamps, written the way the operators know it ("yyyy-mm-dd hh:nn:ss").
struct GridColumn
{
    QString field;
    QString header;
    QString displayFormat;

    QString headerText() const { return header.isEmpty() ? field : header; }
};

using GridColumns = QList<GridColumn>;
