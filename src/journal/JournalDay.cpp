/*
 * Reads a day's journal file back into JSON objects and turns them into grid rows. read() takes
 * the whole file, splits it on line feeds and keeps each line that parses as an object whose "ora"
 * and "operatie" are strings and whose "status" and "durata_ms" are whole numbers or null; every
 * other non-blank line is counted as damaged. rows() and the static helpers then read members only
 * from lines that passed, treating a member of the wrong kind as empty.
 */
#include "JournalDay.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace {

// The writer puts a whole number or null in "status" and "durata_ms"; anything else was not written by it.
bool isWholeNumberOrNull(const QJsonValue& value)
{
    // A missing member counts as null; the lost-lines line, for example, has neither of these
    // members.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Below 2^53, where a double still holds every whole number exactly.
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0;
}

bool isJournalLine(const QJsonObject& line)
{
    // Only these four members are checked; any other member of the wrong kind reads as an empty
    // string later.
    return line.value(QStringLiteral("ora")).isString() && line.value(QStringLiteral("operatie")).isString()
        && isWholeNumberOrNull(line.value(QStringLiteral("status")))
        && isWholeNumberOrNull(line.value(QStringLiteral("durata_ms")));
}

std::optional<QByteArray> stringOrNull(const QJsonObject& line, const QString& name)
{
    const QJsonValue value = line.value(name);
    // A missing or non-string member becomes an empty cell.
    return value.isString() ? std::optional<QByteArray>(value.toString().toUtf8()) : std::nullopt;
}

// The document's members are written empty when an exchange has no document.
std::optional<QByteArray> textOrNull(const QJsonObject& line, const QString& name)
{
    // An empty string and a missing member both become an empty cell.
    const QString text = line.value(name).toString();
    return text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8());
}

} // namespace

JournalDay JournalDay::read(const QString& path)
{
    JournalDay day;
    QFile file(path);
    // A file that cannot be opened leaves found false and no lines.
    if (!file.open(QIODevice::ReadOnly))
        return day;
    day.found = true;
    const QByteArray text = file.readAll();
    // The last line is read up to the end even without a line feed; trimming drops a trailing
    // '\r', and blank rows are skipped without being counted as damaged.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray row = text.sliced(start, end - start).trimmed();
        start = end + 1;
        if (row.isEmpty())
            continue;
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(row, &error);
        const QJsonObject line = document.object();
        // A valid array also fails here, because document.object() of a non-object is empty.
        if (error.error != QJsonParseError::NoError || !document.isObject() || !isJournalLine(line)) {
            ++day.damaged;
            continue;
        }
        day.lines.push_back(line);
    }
    return day;
}

PgResult JournalDay::rows() const
{
    static const std::vector<PgResult::Column> columns {
        { QStringLiteral("linie"), ColumnType::Integer },    { QStringLiteral("ora"), ColumnType::Text },
        { QStringLiteral("operatie"), ColumnType::Text },    { QStringLiteral("metoda"), ColumnType::Text },
        { QStringLiteral("cale"), ColumnType::Text },        { QStringLiteral("status"), ColumnType::Text },
        { QStringLiteral("durata_ms"), ColumnType::BigInt }, { QStringLiteral("tip_doc"), ColumnType::Text },
        { QStringLiteral("nr_doc"), ColumnType::Text },      { QStringLiteral("data_doc"), ColumnType::Date },
        { QStringLiteral("operator"), ColumnType::Text },
    };
    std::vector<PgResult::Row> out;
    out.reserve(lines.size());
    // "linie" is the index into lines, not the line's number in the file, since damaged lines are
    // left out; it starts at 0.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QJsonObject& line = lines[i];
        const QJsonValue duration = line.value(QStringLiteral("durata_ms"));
        const QString docDate = line.value(QStringLiteral("data_doc")).toString();
        out.push_back({
            QByteArray::number(static_cast<qint64>(i)),
            timeOfDay(line).toUtf8(),
            stringOrNull(line, QStringLiteral("operatie")),
            stringOrNull(line, QStringLiteral("metoda")),
            stringOrNull(line, QStringLiteral("cale")),
            status(line).toUtf8(),
            duration.isDouble() ? std::optional<QByteArray>(QByteArray::number(duration.toInteger())) : std::nullopt,
            textOrNull(line, QStringLiteral("tip_doc")),
            textOrNull(line, QStringLiteral("nr_doc")),
            // Anything but a date leaves the cell empty rather than failing the line.
            QDate::fromString(docDate, QStringLiteral("yyyy-MM-dd")).isValid()
                ? std::optional<QByteArray>(docDate.toUtf8())
                : std::nullopt,
            textOrNull(line, QStringLiteral("operator")),
        });
    }
    return PgResult::fromRows(columns, out);
}

QString JournalDay::request(const QJsonObject& line)
{
    const QString body = line.value(QStringLiteral("cerere")).toString();
    // Matches the writer, which puts a POST's fields in "cerere" and leaves "query" empty.
    return body.isEmpty() ? line.value(QStringLiteral("query")).toString() : body;
}

QString JournalDay::answer(const QJsonObject& line)
{
    const QString answer = line.value(QStringLiteral("raspuns")).toString();
    return answer.isEmpty() ? line.value(QStringLiteral("eroare")).toString() : answer;
}

QString JournalDay::timeOfDay(const QJsonObject& line)
{
    // Characters 11 to 18 of the ISO text ("yyyy-MM-ddThh:mm:ss...") are "hh:mm:ss"; a shorter
    // text gives a shorter or empty result.
    return line.value(QStringLiteral("ora")).toString().mid(11, 8);
}

QString JournalDay::status(const QJsonObject& line)
{
    const QJsonValue code = line.value(QStringLiteral("status"));
    if (code.isDouble())
        return QString::number(code.toInteger());
    // A line without a code shows its failure text; the lost-lines line therefore shows how many
    // lines were lost.
    return line.value(QStringLiteral("eroare")).toString();
}
