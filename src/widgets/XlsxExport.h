#pragma once

#include <QList>
#include <QString>

#include <functional>

class GridProxyModel;

// Writes what a grid shows to an Excel workbook: the given columns (of the grid's model, in that order) under their
// header texts, the rows that pass the filters in the grid's order without the group header rows. Dates and
// timestamps become spreadsheet dates in the column's display format, numbers numbers, everything else text. The
// header row is bold, frozen and carries an autofilter; columns are as wide as their header and data.
//
// The workbook goes to a hidden name beside `path` and takes its place only when whole: a failure leaves nothing
// behind and is an AppError "Fisierul <path> nu a putut fi scris: <reason>".
class XlsxExport
{
public:
    // Called now and then with the rows written so far; false stops the export.
    using Progress = std::function<bool(int written, int total)>;

    XlsxExport(const GridProxyModel& rows, QList<int> columns);

    // The sheet's name (cut and cleaned as spreadsheets need); "Lista" when not set.
    void setSheetName(const QString& name);

    // True when written, false when `progress` stopped it (nothing is left behind then either).
    bool write(const QString& path, const Progress& progress = {}) const;

private:
    const GridProxyModel& m_rows;
    QList<int> m_columns;
    QString m_sheetName;
};

// A grid display format ("yyyy-mm-dd hh:nn:ss") in a spreadsheet's number format notation ("yyyy-mm-dd hh:mm:ss").
QString xlsxDateFormat(const QString& gridFormat);
