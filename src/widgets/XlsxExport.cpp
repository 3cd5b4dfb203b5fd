/*
 * Streams the rows a grid shows into an xlsx workbook through libxlsxwriter in constant-memory
 * mode. write() builds one Column per requested grid column, holding its result column, its type
 * and, for dates, a cell format converted from the grid's display format. It writes a bold header
 * row, then walks the proxy's data rows in order and hands each cell to SheetWriter. SheetWriter
 * picks number, date or text output and widens the column's measured width. Only after the last
 * row are widths set and the header frozen and filtered; the workbook is then closed into a
 * temporary file beside the target, which is renamed over the target.
 */
#include "XlsxExport.h"

#include "DisplayFormat.h"
#include "GridProxyModel.h"
#include "ResultTableModel.h"
#include "core/AppError.h"
#include "db/PgResult.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Spreadsheets hold at most this many characters in a cell; counted in bytes it is never exceeded.
constexpr int kMaxCellBytes = 32767;
// Sheet names longer than this are cut by sheetNameOf.
constexpr int kMaxSheetName = 31;
// Wider columns than this help nobody reading the sheet; long texts stay whole in their cells.
constexpr int kMaxColumnWidth = 60;
// With this step, progress is asked at ordinals 0, 500, 1000 and so on, and once more at the end.
constexpr int kProgressEveryRows = 500;

AppError writeFailure(const QString& path, const QString& reason)
{
    return AppError(QStringLiteral("Fisierul %1 nu a putut fi scris: %2").arg(QDir::toNativeSeparators(path), reason));
}

// A workbook dropped before it was written: the library frees it but leaves each sheet's file of rows open.
struct WorkbookFree
{
    void operator()(lxw_workbook* workbook) const
    {
        lxw_worksheet* sheet = nullptr;
        LXW_FOREACH_WORKSHEET(sheet, workbook)
        {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(workbook);
    }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

std::filesystem::path fsPath(const QString& path)
{
    // Built from UTF-16 so the path's characters are not passed through a narrow encoding.
    return std::filesystem::path(path.toStdU16String());
}

// Characters of UTF-8 text, counted up to `limit`.
int utf8Width(const char* text, int bytes, int limit)
{
    int width = 0;
    for (int i = 0; i < bytes && width < limit; ++i) {
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), that is, each
        // character's lead byte. "ăb" is 3 bytes and 2 characters.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++width;
    }
    return width;
}

// At most kMaxCellBytes, not cutting a character in two.
int cellBytes(const char* text, int bytes)
{
    if (bytes <= kMaxCellBytes)
        return bytes;
    int cut = kMaxCellBytes;
    // Called only when bytes exceed the limit, so text[cut] exists. Stepping back off continuation
    // bytes makes text[cut], the first dropped byte, a lead byte, so the kept bytes end on a whole
    // character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

int twoDigits(const char* text, bool* ok)
{
    // A failure clears *ok and later calls never set it again, so the three calls for a time share
    // one flag.
    const bool digits = text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
    *ok = *ok && digits;
    return digits ? (text[0] - '0') * 10 + (text[1] - '0') : 0;
}

// A date or timestamp as the server writes it, read straight into the library's fields: going through QDateTime
// would look up the local time zone for every cell. Dates before 1900 have no spreadsheet date: false.
bool spreadsheetMoment(const char* text, int length, lxw_datetime& moment)
{
    const QDate date = parsePgDate(text, length);
    // Such a date returns false, and cell() then writes the raw text instead.
    if (!date.isValid() || date.year() < 1900)
        return false;
    moment = { date.year(), date.month(), date.day(), 0, 0, 0.0 };
    // Text without " hh:mm:ss" at offsets 10 to 18 keeps the date at midnight. "2024-03-05
    // 14:07:09" passes this check.
    if (length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return true;
    bool ok = true;
    const int hour = twoDigits(text + 11, &ok), minute = twoDigits(text + 14, &ok), second = twoDigits(text + 17, &ok);
    if (!ok)
        return false;
    double fraction = 0;
    double scale = 0.1;
    // Reads digits after a '.' at offset 19 and stops at the first non-digit, such as a time-zone
    // sign. ".25" adds 0.2 + 0.05 = 0.25 to the seconds.
    for (int i = 20; text[19] == '.' && i < length && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
        fraction += (text[i] - '0') * scale;
    moment.hour = hour;
    moment.min = minute;
    moment.sec = second + fraction;
    return true;
}

QString sheetNameOf(const QString& name)
{
    QString cleaned;
    for (const QChar c : name) {
        // Brackets, colon, asterisk, question mark, both slashes and control characters each
        // become a space.
        const bool forbidden = QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20;
        cleaned += forbidden ? QLatin1Char(' ') : c;
    }
    // Trimmed before the cut so leading spaces do not use up the 31 characters, and after it so
    // the cut leaves no trailing space.
    cleaned = cleaned.trimmed().left(kMaxSheetName).trimmed();
    // A leading or trailing apostrophe is not allowed either.
    while (cleaned.startsWith(QLatin1Char('\'')) || cleaned.endsWith(QLatin1Char('\'')))
        cleaned = cleaned.startsWith(QLatin1Char('\'')) ? cleaned.mid(1) : cleaned.chopped(1);
    // A name left empty by cleaning falls back to "Lista".
    return cleaned.isEmpty() ? QStringLiteral("Lista") : cleaned;
}

QString excelLiteral(const QString& literal)
{
    static const QString plain = QStringLiteral(" -:.,");
    // A literal made only of spaces, hyphens, colons, dots and commas stays unquoted; any other
    // literal is quoted whole.
    if (std::all_of(literal.cbegin(), literal.cend(), [](QChar c) { return plain.contains(c); }))
        return literal;
    QString quoted = literal;
    // Each inner quote closes the quoted run, adds an escaped quote and reopens the run: a"b
    // becomes "a"\""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\\\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// One exported column: where its values come from and how they are written.
struct Column
{
    // Index in the grid's model, used for the header text and display text.
    int column = -1;
    // Column of the PgResult, from resultColumn. A negative value leaves every data cell of the
    // column empty.
    int source = -1;
    ColumnType type = ColumnType::Text;
    // Number format for Date and Timestamp columns only, owned by the workbook; null for every
    // other type.
    lxw_format* format = nullptr;
    // Widest content seen so far in characters, header included. It is capped only when set on the
    // sheet.
    int width = 0;
    // Every date of a column is shown as wide; measured on the first one.
    bool dateMeasured = false;
};

class SheetWriter
{
public:
    SheetWriter(const ResultTableModel& model, lxw_worksheet* sheet)
        : m_model(model)
        , m_result(model.result())
        , m_sheet(sheet)
    { }

    // Picks the cell kind from the column type. A number that does not parse or is not finite, or
    // a date the spreadsheet cannot hold, falls through to the raw server text.
    lxw_error cell(lxw_row_t row, lxw_col_t col, int sourceRow, Column& column)
    {
        // NULL values and unmapped columns stay empty cells, not empty strings.
        if (column.source < 0 || m_result.isNull(sourceRow, column.source))
            return LXW_NO_ERROR;
        const char* raw = m_result.raw(sourceRow, column.source);
        const int bytes = m_result.rawLength(sourceRow, column.source);
        switch (column.type) {
        case ColumnType::Integer:
        case ColumnType::BigInt:
        case ColumnType::Float:
        case ColumnType::Numeric: {
            const std::optional<double> number = m_result.toDouble(sourceRow, column.source);
            if (number && std::isfinite(*number)) {
                // The raw text length stands in for the shown width: "-1234.50" counts 8.
                column.width = std::max(column.width, bytes);
                return worksheet_write_number(m_sheet, row, col, *number, nullptr);
            }
            break;
        }
        case ColumnType::Date:
        case ColumnType::Timestamp: {
            lxw_datetime moment;
            if (spreadsheetMoment(raw, bytes, moment)) {
                measureDate(sourceRow, column);
                return worksheet_write_datetime(m_sheet, row, col, &moment, column.format);
            }
            break;
        }
        case ColumnType::Boolean:
            // Booleans are written as the grid's display text rather than the server's t or f.
            return text(row, col, m_model.displayText(sourceRow, column.column), column);
        case ColumnType::Text:
        case ColumnType::Other:
            break;
        }
        return text(row, col, raw, bytes, column);
    }

    lxw_error text(lxw_row_t row, lxw_col_t col, const QString& value, Column& column)
    {
        const QByteArray utf8 = value.toUtf8();
        return text(row, col, utf8.constData(), int(utf8.size()), column);
    }

private:
    lxw_error text(lxw_row_t row, lxw_col_t col, const char* value, int bytes, Column& column)
    {
        column.width = std::max(column.width, utf8Width(value, bytes, kMaxColumnWidth));
        // kept is below bytes only when the value passes the cell limit.
        const int kept = cellBytes(value, bytes);
        if (kept == bytes)
            return worksheet_write_string(m_sheet, row, col, value, nullptr);
        // Only an over-long value is copied, into a string that ends at the cut.
        const std::string cut(value, size_t(kept));
        return worksheet_write_string(m_sheet, row, col, cut.c_str(), nullptr);
    }

    void measureDate(int sourceRow, Column& column) const
    {
        if (column.dateMeasured)
            return;
        column.dateMeasured = true;
        // The display text of the first date sets the width, for example 19 for "2024-03-05
        // 14:07:09". Later dates are not measured.
        column.width = std::max(column.width, int(m_model.displayText(sourceRow, column.column).size()));
    }

    const ResultTableModel& m_model;
    const PgResult& m_result;
    lxw_worksheet* m_sheet;
};

} // namespace

QString xlsxDateFormat(const QString& gridFormat)
{
    // The lambda maps a field letter and its run length n to spreadsheet notation; literal text
    // goes through excelLiteral.
    return convertDisplayFormat(
        gridFormat,
        [](char field, int n) {
            switch (field) {
            case 'y':
                // y and yy give yy; three or more give yyyy.
                return n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            case 'M':
                // Months cap at mmmm, the full month name.
                return QString(std::min(n, 4), QLatin1Char('m'));
            case 'd':
                return QString(std::min(n, 4), QLatin1Char('d'));
            case 'z':
                // One or two z give a single fraction digit, and three or more give three digits.
                return n >= 3 ? QStringLiteral("000") : QStringLiteral("0");
            default: // 'h' hours, 'm' minutes (a spreadsheet reads "m" beside an hour or seconds so), 's' seconds
                // Hours, minutes and seconds keep their letter, at most twice: hhh gives hh.
                return QString(std::min(n, 2), QLatin1Char(field));
            }
        },
        excelLiteral);
}

XlsxExport::XlsxExport(const GridProxyModel& rows, QList<int> columns)
    : m_rows(rows)
    , m_columns(std::move(columns))
{ }

void XlsxExport::setSheetName(const QString& name)
{
    m_sheetName = name;
}

bool XlsxExport::write(const QString& path, const Progress& progress) const
{
    // The proxy must have a result model, since it is dereferenced without a check.
    const ResultTableModel& model = *m_rows.resultModel();
    const QFileInfo target(path);
    // Taking the name beside the target first proves the folder writable, and the workbook's failures then leave
    // only this file, which goes with it.
    QTemporaryFile partial(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                           + QStringLiteral(".XXXXXX"));
    if (!partial.open())
        throw writeFailure(path, partial.errorString());
    // Closed but kept: the QTemporaryFile still owns the name and removes the file when it goes
    // out of scope. Every throw or early return below therefore drops the partial file.
    partial.close();
    // The library takes file names in UTF-8 on every system.
    const QByteArray partialName = partial.fileName().toUtf8();

    lxw_workbook_options options {};
    // In this mode the library writes rows in ascending order as it goes, which the row loop below
    // keeps.
    options.constant_memory = LXW_TRUE;
    Workbook workbook(workbook_new_opt(partialName.constData(), &options));
    if (!workbook)
        throw writeFailure(path, QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    const QByteArray sheetName = sheetNameOf(m_sheetName).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetName.constData());
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);

    std::vector<Column> columns;
    for (int c : std::as_const(m_columns)) {
        Column column;
        column.column = c;
        column.source = model.resultColumn(c);
        column.type = model.columnType(c);
        // Only Date and Timestamp columns get a cell format; every other cell is written without
        // one.
        if (column.type == ColumnType::Date || column.type == ColumnType::Timestamp) {
            QString format = model.columns().value(c).displayFormat;
            if (format.isEmpty())
                format = column.type == ColumnType::Date ? kDefaultDateFormat : kDefaultDateTimeFormat;
            column.format = workbook_add_format(workbook.get());
            format_set_num_format(column.format, xlsxDateFormat(format).toUtf8().constData());
        }
        columns.push_back(column);
    }

    SheetWriter writer(model, sheet);
    lxw_error error = LXW_NO_ERROR;
    // Keeps the first library error and lets writing carry on, so the error is thrown once all
    // rows are written.
    const auto check = [&](lxw_error result) {
        if (result != LXW_NO_ERROR && error == LXW_NO_ERROR)
            error = result;
    };
    for (size_t c = 0; c < columns.size(); ++c) {
        const QByteArray header = model.columns().value(columns[c].column).headerText().toUtf8();
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), header.constData(), bold));
        // The header sets the starting width, and data cells can only widen it.
        columns[c].width = utf8Width(header.constData(), int(header.size()), kMaxColumnWidth);
    }
    const int total = m_rows.dataRowCount();
    for (int ordinal = 0; ordinal < total; ++ordinal) {
        // The stop is checked before a row is written. Stopping at ordinal 500 leaves rows 0 to
        // 499 in the partial file, which is dropped with the workbook.
        if (progress && ordinal % kProgressEveryRows == 0 && !progress(ordinal, total))
            return false;
        // Ordinals count data rows only. rowOfDataOrdinal leads from an ordinal to the grid row,
        // and sourceRow leads on to the result row that holds the values.
        const int sourceRow = m_rows.sourceRow(m_rows.rowOfDataOrdinal(ordinal));
        for (size_t c = 0; c < columns.size(); ++c)
            check(writer.cell(lxw_row_t(ordinal + 1), lxw_col_t(c), sourceRow, columns[c]));
    }
    // The callback sees the finished count too and can still stop here, before anything is moved
    // into place.
    if (progress && !progress(total, total))
        return false;
    if (error != LXW_NO_ERROR)
        throw writeFailure(path, QString::fromUtf8(lxw_strerror(error)));

    for (size_t c = 0; c < columns.size(); ++c) {
        // A bold header and the autofilter's button need a little more than the characters.
        const double width = std::min(columns[c].width, kMaxColumnWidth) + 3;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    // Freezes the header row only, no columns.
    worksheet_freeze_panes(sheet, 1, 0);
    if (!columns.empty())
        worksheet_autofilter(sheet, 0, 0, lxw_row_t(total), lxw_col_t(columns.size() - 1));

    // Released first because workbook_close frees the workbook whatever it returns, so the deleter
    // must not run on it again.
    error = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR)
        throw writeFailure(path, QString::fromUtf8(lxw_strerror(error)));
    std::error_code renamed;
    // Replaces an existing target. After a successful rename the temporary name no longer exists,
    // so the QTemporaryFile finds nothing to remove.
    std::filesystem::rename(fsPath(partial.fileName()), fsPath(target.absoluteFilePath()), renamed);
    if (renamed)
        throw writeFailure(path, QString::fromLocal8Bit(renamed.message()));
    return true;
}
