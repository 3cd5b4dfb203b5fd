/*
 * Reads back an .xlsx workbook written by the export. xlsxPart unzips one named part with minizip.
 * readXlsxStyles turns styles.xml into parallel lists of number format code and boldness per cell
 * style. readXlsx parses sheet1.xml into rows of cells keyed by column, plus column widths, the
 * autofilter range and the frozen pane's top-left cell. Each cell keeps its style index, so
 * formatOf and styleBold can look the style up. A workbook without a readable sheet comes back
 * with opened false and nothing else filled.
 */
#pragma once

// Reads back what the export wrote: the first sheet's cells and the styles they point to, enough to tell text from
// numbers and dates, and the sheet's header settings.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <unzip.h>

#include <initializer_list>
#include <memory>

struct XlsxCell
{
    // "n" for numbers and dates, "inlineStr" for text.
    QString type;
    // The text of the cell's v element for numbers, or of the inline t element for text.
    QString value;
    // Index into the cellXfs styles. It stays 0 when the cell has no s attribute.
    int style = 0;
};

struct XlsxSheet
{
    bool opened = false;
    // By row, then by column; a blank cell is a missing column.
    QList<QHash<int, XlsxCell>> rows;
    // Index 0 is column A. Columns without a col element stay 0.
    QList<double> columnWidths;
    QString autoFilter;
    QString frozenTopLeft;
    // Per style index: the number format's code ("General" for none) and whether its font is bold.
    QStringList styleFormats;
    QList<bool> styleBold;

    const XlsxCell* cell(int row, int column) const
    {
        if (row >= rows.size() || !rows[row].contains(column))
            return nullptr;
        // The pointer refers into the hash and stays valid only while the sheet is unchanged.
        return &rows[row].find(column).value();
    }
    QString text(int row, int column) const
    {
        const XlsxCell* c = cell(row, column);
        return c ? c->value : QString();
    }
    QString formatOf(int row, int column) const
    {
        const XlsxCell* c = cell(row, column);
        // A style index past the list gives an empty string.
        return c && c->style < styleFormats.size() ? styleFormats[c->style] : QString();
    }
};

inline QStringList latin1List(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QLatin1String(text);
    return list;
}

inline QByteArray xlsxPart(const QString& path, const char* part)
{
    struct Close
    {
        void operator()(void* file) const { unzClose(file); }
    };
    // The deleter closes the archive on every return path.
    const std::unique_ptr<void, Close> zip(unzOpen64(path.toUtf8().constData()));
    // The last argument 1 makes the part name match case-sensitively. A missing archive or part
    // gives an empty array.
    if (!zip || unzLocateFile(zip.get(), part, 1) != UNZ_OK || unzOpenCurrentFile(zip.get()) != UNZ_OK)
        return {};
    QByteArray data;
    char buffer[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip.get(), buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    unzCloseCurrentFile(zip.get());
    // A negative read means an error, which also gives an empty array rather than partial data.
    return n < 0 ? QByteArray() : data;
}

// "C12" -> column 2 (from 0).
inline int xlsxColumnOf(QStringView ref)
{
    int column = 0;
    for (QChar c : ref) {
        if (!c.isLetter())
            break;
        // Letters count in base 26 from 1: "AB" is 1 * 26 + 2 = 28, and the function returns 27.
        // Only upper-case letters map correctly.
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column - 1;
}

inline void readXlsxStyles(const QByteArray& xml, XlsxSheet& sheet)
{
    // Format 0 is preset to "General". Any other built-in id without a numFmt element comes out as
    // "builtin N".
    QHash<int, QString> formats = { { 0, QStringLiteral("General") } };
    QList<bool> fontBold;
    QXmlStreamReader reader(xml);
    // xf elements also occur outside cellXfs, so only those between its start and end tags are
    // counted.
    bool inCellXfs = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        if (name == QLatin1String("numFmt")) {
            formats.insert(reader.attributes().value(QLatin1String("numFmtId")).toInt(),
                           reader.attributes().value(QLatin1String("formatCode")).toString());
        } else if (name == QLatin1String("font")) {
            // Each font element adds an entry, and a b element marks the latest font bold. fontId
            // indexes this list, and an index out of range reads as false.
            fontBold.append(false);
        } else if (name == QLatin1String("b") && !fontBold.isEmpty()) {
            fontBold.last() = true;
        } else if (name == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (name == QLatin1String("xf") && inCellXfs) {
            const int format = reader.attributes().value(QLatin1String("numFmtId")).toInt();
            const int font = reader.attributes().value(QLatin1String("fontId")).toInt();
            sheet.styleFormats.append(formats.value(format, QStringLiteral("builtin %1").arg(format)));
            sheet.styleBold.append(fontBold.value(font));
        }
    }
}

inline XlsxSheet readXlsx(const QString& path)
{
    XlsxSheet sheet;
    const QByteArray xml = xlsxPart(path, "xl/worksheets/sheet1.xml");
    // Without a sheet part, opened stays false.
    if (xml.isEmpty())
        return sheet;
    sheet.opened = true;
    readXlsxStyles(xlsxPart(path, "xl/styles.xml"), sheet);
    QXmlStreamReader reader(xml);
    XlsxCell* current = nullptr;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("row")) {
            // r counts from 1. Rows are padded, so index i holds row i + 1, and rows the file
            // skips are empty hashes.
            const int row = attributes.value(QLatin1String("r")).toInt() - 1;
            while (sheet.rows.size() <= row)
                sheet.rows.append(QHash<int, XlsxCell>());
        } else if (name == QLatin1String("c")) {
            XlsxCell cell;
            cell.type = attributes.hasAttribute(QLatin1String("t")) ? attributes.value(QLatin1String("t")).toString()
                                                                    : QStringLiteral("n");
            cell.style = attributes.value(QLatin1String("s")).toInt();
            // The cell goes into the most recent row under the column taken from its reference.
            // current keeps it so the following v or t text fills its value.
            current = &(sheet.rows.last()[xlsxColumnOf(attributes.value(QLatin1String("r")))] = cell);
        } else if ((name == QLatin1String("v") || name == QLatin1String("t")) && current) {
            current->value = reader.readElementText();
        } else if (name == QLatin1String("col")) {
            const int first = attributes.value(QLatin1String("min")).toInt();
            const int last = attributes.value(QLatin1String("max")).toInt();
            // min and max are 1-based and inclusive, and every column in the span gets the same
            // width.
            for (int c = first; c <= last; ++c) {
                while (sheet.columnWidths.size() < c)
                    sheet.columnWidths.append(0);
                sheet.columnWidths[c - 1] = attributes.value(QLatin1String("width")).toDouble();
            }
        } else if (name == QLatin1String("autoFilter")) {
            sheet.autoFilter = attributes.value(QLatin1String("ref")).toString();
        } else if (name == QLatin1String("pane")
                   && attributes.value(QLatin1String("state")) == QLatin1String("frozen")) {
            sheet.frozenTopLeft = attributes.value(QLatin1String("topLeftCell")).toString();
        }
    }
    return sheet;
}
