/*
 * Formats each courier exchange as one JSON line and appends it to a per-day file in the journal
 * folder, using a writer thread the journal owns. record() fills an Entry with the operator and
 * the company on the caller's thread and pushes it onto a mutex-guarded queue. run() swaps the
 * whole queue into a batch, writes it through Writer, which keeps the day's file open, then raises
 * m_handled and notifies m_done, which flush() waits on. Password fields are masked by
 * maskedFields, and token and password JSON members by maskSecretMembers. The destructor sets
 * m_stopping and joins the thread once the queue is drained.
 */
#include "FanJournal.h"

#include "courier/RestRequest.h"
#include "db/TdmCon.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtDebug>

#include <algorithm>
#include <utility>

// The text that replaces a secret's value, both in encoded fields and in JSON members.
const QString FanJournal::mask = QStringLiteral("***");

namespace {

// The folder and each file are readable and writable by their owner alone, because lines carry
// whole requests and answers.
constexpr QFileDevice::Permissions ownerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Every file name is built from this pair, and dateOfName and cleanUp's name filter use the same
// pair, so changing either one also changes which files clean-up finds and removes.
const QString filePrefix = QStringLiteral("jurnal-fancourier-");
const QString fileSuffix = QStringLiteral(".jsonl");

// Bytes that need no escape are copied in runs: an answer is mostly such bytes, and may be large.
void appendJsonString(QByteArray& out, QByteArrayView utf8)
{
    // Room for the text and its two quotes; escapes may still grow the buffer.
    out.reserve(out.size() + utf8.size() + 2);
    out.append('"');
    qsizetype run = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Bytes of 0x80 and above pass this test, so multi-byte UTF-8 characters are copied
        // unchanged; only control bytes, the quote and the backslash end a run.
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(utf8.sliced(run, i - run));
        run = i + 1;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00").append(QByteArray::number(byte, 16).rightJustified(2, '0'));
        }
    }
    // The tail after the last escaped byte, or the whole text when nothing needed escaping.
    out.append(utf8.sliced(run));
    out.append('"');
}

void appendUtf8Member(QByteArray& out, const char* name, QByteArrayView utf8)
{
    // A buffer holding only "{" means this is the first member, so it takes no comma.
    out.append(out.size() > 1 ? ",\"" : "\"").append(name).append("\":");
    appendJsonString(out, utf8);
}

void appendMember(QByteArray& out, const char* name, const QString& value)
{
    appendUtf8Member(out, name, value.toUtf8());
}

void appendNumber(QByteArray& out, const char* name, std::optional<qint64> value)
{
    // The comma is written unconditionally, so a number can never be an object's first member; in
    // line() it always follows "ora".
    out.append(",\"").append(name).append("\":");
    // An empty optional is written as JSON null.
    out.append(value ? QByteArray::number(*value) : QByteArray("null"));
}

QString methodName(RestMethod method)
{
    // Get, and any value the switch does not list, both yield "GET".
    switch (method) {
    case RestMethod::Post:
        return QStringLiteral("POST");
    case RestMethod::Delete:
        return QStringLiteral("DELETE");
    case RestMethod::Get:
        break;
    }
    return QStringLiteral("GET");
}

bool isSecretField(const RestParam& param)
{
    // Only a Field param whose name is "password", in any letter case, counts as secret; a body's
    // secrets are masked by maskSecretMembers.
    return param.kind == RestParam::Kind::Field
        && param.name.compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0;
}

// The fields as they went out, a password's value replaced by the mask.
QString maskedFields(const QList<RestParam>& params, bool asForm)
{
    // Each Field is encoded on its own and joined with '&'. Non-field params are skipped. asForm
    // picks form encoding for a POST body and query encoding otherwise.
    QByteArray out;
    for (const RestParam& param : params) {
        if (param.kind != RestParam::Kind::Field)
            continue;
        if (!out.isEmpty())
            out.append('&');
        if (isSecretField(param)) {
            const QList<RestParam> name { RestParam { RestParam::Kind::Field, param.name, QString() } };
            // For a secret, the name is encoded with an empty value and the mask is appended after
            // it, so the mask itself is never encoded.
            out.append(asForm ? encodeForm(name) : encodeQuery(name)).append(FanJournal::mask.toUtf8());
        } else {
            const QList<RestParam> one { param };
            out.append(asForm ? encodeForm(one) : encodeQuery(one));
        }
    }
    return QString::fromUtf8(out);
}

// A JSON member that holds a secret keeps its name and loses its value, wherever it stands in the text.
QString maskSecretMembers(QString text)
{
    // This cheap substring test spares the regular expression for most answers, which mention
    // neither word.
    if (!text.contains(QStringLiteral("token"), Qt::CaseInsensitive)
        && !text.contains(QStringLiteral("password"), Qt::CaseInsensitive))
        return text;
    // Matches a quoted name that ends in "token" (such as "token" or "access_token") or is exactly
    // "password", then the colon and a string value, escapes included. Group 1 keeps the name and
    // colon, so {"token":"abc"} becomes {"token":"***"}. Only string values match.
    static const QRegularExpression member(
        QStringLiteral(R"re(("(?:[A-Za-z_]*token|password)"\s*:\s*)"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    return text.replace(member, QStringLiteral("\\1\"") + FanJournal::mask + QStringLiteral("\""));
}

// Cut at the limit on a character's boundary, with a note of the whole size.
QByteArray cutAnswer(QByteArray utf8)
{
    // Text at or under 65536 bytes is kept whole, with no note added.
    if (utf8.size() <= FanJournal::answerLimitBytes)
        return utf8;
    qsizetype end = FanJournal::answerLimitBytes;
    // end starts at the first byte to drop and moves back over continuation bytes (10xxxxxx).
    // Example: a three-byte character starting at 65534 leaves bytes 65535 and 65536 as
    // continuations, so end stops at 65534 and the whole character is dropped.
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    const qsizetype whole = utf8.size();
    utf8.truncate(end);
    // The note is added after the cut, so a cut answer ends slightly past the limit.
    return utf8 + QStringLiteral(" [raspuns taiat la 64 KB din %1 octeti]").arg(whole).toUtf8();
}

QDate dateOfName(const QString& name)
{
    // A name without the prefix and suffix yields an invalid date, and cleanUp leaves such files
    // alone.
    if (!name.startsWith(filePrefix) || !name.endsWith(fileSuffix))
        return {};
    return QDate::fromString(name.mid(filePrefix.size(), name.size() - filePrefix.size() - fileSuffix.size()),
                             QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// m_thread is declared last, so it is constructed after every member run() uses; it must stay
// last.
FanJournal::FanJournal(QString folder, const TdmCon* dmCon, std::chrono::milliseconds cleanUpEvery)
    : m_folder(std::move(folder))
    , m_dmCon(dmCon)
    , m_cleanUpEvery(cleanUpEvery)
    , m_thread([this] { run(); })
{ }

FanJournal::~FanJournal()
{
    {
        // The flag is set under the mutex so the writer's wait predicate cannot miss it between
        // checking and sleeping.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // run() exits only once the queue is empty, so every line still queued is written before the
    // join returns.
    m_thread.join();
}

QString FanJournal::fileName(const QDate& day)
{
    return filePrefix + day.toString(QStringLiteral("yyyy-MM-dd")) + fileSuffix;
}

QString FanJournal::filePath(const QDate& day) const
{
    return QDir(m_folder).filePath(fileName(day));
}

void FanJournal::record(CourierExchange exchange)
{
    Entry entry { std::move(exchange), QString(), QString() };
    // Read here, on the caller's thread, because the writer thread must not touch the connection.
    if (m_dmCon) {
        entry.operatorName = m_dmCon->glUser;
        entry.company = m_dmCon->glDataBase;
    }
    {
        const std::lock_guard lock(m_mutex);
        // At 10000 waiting lines, each new line pushes out the oldest; counting it as handled lets
        // a flush() waiting on its number still return.
        if (m_queue.size() >= queueLimit) {
            // The newest lines tell most about what is going on now; a dropped line counts as handled.
            m_queue.pop_front();
            ++m_lost;
            ++m_handled;
        }
        m_queue.push_back(std::move(entry));
        ++m_queued;
        // Waking the writer for every line would cost the caller a system call and a switch of threads each
        // time: only the first line of a burst wakes it, and a pile of lines.
        if (m_queue.size() != 1 && m_queue.size() < wakeAtLines)
            return;
    }
    // Notifies only when this line is the first of a burst, or when 64 or more lines are waiting.
    m_wake.notify_one();
}

void FanJournal::flush()
{
    std::unique_lock lock(m_mutex);
    // Only lines queued up to now are waited for; lines recorded later do not extend the wait.
    const quint64 target = m_queued;
    // Raising m_flushTo ends the writer's 200 ms gathering wait early, because m_flushTo then
    // exceeds m_handled.
    m_flushTo = std::max(m_flushTo, target);
    m_wake.notify_one();
    // Also waits for the writer's first clean-up, which sets m_cleaned.
    m_done.wait(lock, [&] { return m_cleaned && m_handled >= target; });
}

QByteArray FanJournal::line(const Entry& entry)
{
    const CourierExchange& x = entry.exchange;
    QDateTime time = QDateTime::fromMSecsSinceEpoch(x.timeMs);
    // Pins the time to its local offset, so the text below is local time with that offset.
    time = time.toOffsetFromUtc(time.offsetFromUtc());

    bool hasBody = false;
    QString body;
    // If several Body params are present, the last one is logged.
    for (const RestParam& param : x.params) {
        if (param.kind == RestParam::Kind::Body) {
            hasBody = true;
            body = param.value;
        }
    }
    // A POST without a body sends its fields as a form, so they are logged under "cerere" and
    // "query" stays empty. Any other request logs its fields under "query"; for example, a GET
    // with field awb=1 gives query "awb=1".
    const bool fieldsInBody = x.method == RestMethod::Post && !hasBody;
    const QString fields = maskedFields(x.params, fieldsInBody);
    if (!hasBody)
        body = fieldsInBody ? fields : QString();

    QString resource = x.resource;
    // Leading slashes are stripped and one is put back, so "x" and "//x" both log as "/x".
    while (resource.startsWith(QLatin1Char('/')))
        resource.remove(0, 1);

    // A PDF is logged by its size alone. Other answers are masked before the cut, so a cut never
    // leaves part of a secret unmasked.
    const QByteArray answer = x.answerIsPdf ? QStringLiteral("[PDF, %1 octeti]").arg(x.answerBytes).toUtf8()
                                            : cutAnswer(maskSecretMembers(x.answer).toUtf8());

    QByteArray out;
    // 512 bytes for the other members, on top of the answer.
    out.reserve(512 + answer.size());
    out.append('{');
    appendMember(out, "ora", time.toString(Qt::ISODateWithMs));
    appendMember(out, "operatie", x.operation);
    appendMember(out, "operator", entry.operatorName);
    appendMember(out, "firma", entry.company);
    appendMember(out, "data_doc",
                 x.document.dataDoc.isValid() ? x.document.dataDoc.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    appendMember(out, "tip_doc", x.document.tipDoc);
    appendMember(out, "nr_doc", x.document.nrDoc);
    appendMember(out, "metoda", methodName(x.method));
    appendMember(out, "cale", QLatin1Char('/') + resource);
    appendMember(out, "query", fieldsInBody ? QString() : fields);
    appendMember(out, "cerere", maskSecretMembers(body));
    // A status of zero or below means no response arrived, and it is written as null.
    appendNumber(out, "status", x.statusCode > 0 ? std::optional<qint64>(x.statusCode) : std::nullopt);
    appendMember(out, "eroare", x.failure);
    appendNumber(out, "durata_ms", x.durationMs);
    appendUtf8Member(out, "raspuns", answer);
    out.append('}');
    return out;
}

QByteArray FanJournal::lostLinesLine(quint64 count, qint64 timeMs)
{
    QDateTime time = QDateTime::fromMSecsSinceEpoch(timeMs);
    time = time.toOffsetFromUtc(time.offsetFromUtc());
    // Carries only ora, operatie and eroare; JournalDay still accepts the line because a missing
    // status or durata_ms reads as null.
    QByteArray out;
    out.append('{');
    appendMember(out, "ora", time.toString(Qt::ISODateWithMs));
    appendMember(out, "operatie", QStringLiteral("jurnal"));
    appendMember(out, "eroare", QStringLiteral("%1 linii pierdute").arg(count));
    out.append('}');
    return out;
}

// The day's file stays open while lines of that day come; nothing of it is shared with the caller's thread.
struct FanJournal::Writer
{
    const FanJournal& journal;
    QFile file;
    QDate day;
    bool warned = false;

    // Later lines keep trying to open the file, but only the first failure is reported.
    void warnOnce(const QString& reason)
    {
        if (warned)
            return;
        warned = true;
        qWarning().noquote() << QStringLiteral("Jurnalul FanCourier nu poate fi scris (%1): %2; cererile nu se "
                                               "mai jurnalizeaza.")
                                    .arg(journal.m_folder, reason);
    }

    bool openFor(const QDate& lineDay)
    {
        // A change of day closes the old file and opens the new day's, so lines after midnight
        // start the next file.
        if (file.isOpen() && day == lineDay)
            return true;
        file.close();
        day = lineDay;
        if (!QDir().mkpath(journal.m_folder)) {
            warnOnce(QStringLiteral("dosarul nu poate fi creat"));
            return false;
        }
        // Narrowed each time a file is opened, not only when the folder is created.
        QFile::setPermissions(journal.m_folder, ownerFolder);
        file.setFileName(journal.filePath(lineDay));
        // Append keeps the lines of earlier runs on the same day; ownerFile applies when the file
        // is created.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerFile)) {
            warnOnce(file.errorString());
            return false;
        }
        // A file made by an earlier version or by hand is narrowed as well.
        file.setPermissions(ownerFile);
        return true;
    }

    void write(const Entry& entry) { write(entry.exchange.timeMs, line(entry)); }

    void write(qint64 timeMs, const QByteArray& line)
    {
        // The day is taken from the exchange's own time in local time, so a line queued just
        // before midnight and written after it still lands in its own day's file.
        const QDate lineDay = QDateTime::fromMSecsSinceEpoch(timeMs).date();
        if (!openFor(lineDay))
            return;
        const QByteArray text = line + '\n';
        // After a short write the file is closed, so the next line reopens it.
        if (file.write(text) != text.size()) {
            warnOnce(file.errorString());
            file.close();
        }
    }

    void cleanUp() const
    {
        // A file is removed only when the date in its name is strictly before today minus 31 days:
        // a file dated 32 days ago is removed, one dated 31 days ago stays.
        const QDate oldest = QDate::currentDate().addDays(-keepDays);
        const QDir dir(journal.m_folder);
        const QStringList names =
            dir.entryList({ filePrefix + QStringLiteral("*") + fileSuffix }, QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QDate date = dateOfName(name);
            if (date.isValid() && date < oldest)
                QFile::remove(dir.filePath(name));
        }
    }
};

void FanJournal::run()
{
    Writer writer { *this, {}, {}, false };
    // The first clean-up runs before any line is written, and only then is m_cleaned set for
    // flush().
    writer.cleanUp();
    {
        const std::lock_guard lock(m_mutex);
        m_cleaned = true;
    }
    m_done.notify_all();
    // A program left open for weeks keeps no more than a month either.
    auto nextCleanUp = std::chrono::steady_clock::now() + m_cleanUpEvery;

    std::deque<Entry> batch;
    quint64 lost = 0;
    for (;;) {
        if (std::chrono::steady_clock::now() >= nextCleanUp) {
            writer.cleanUp();
            nextCleanUp = std::chrono::steady_clock::now() + m_cleanUpEvery;
        }
        {
            std::unique_lock lock(m_mutex);
            // A timeout with nothing queued returns false; the loop then goes round to the
            // clean-up check.
            if (!m_wake.wait_until(lock, nextCleanUp, [this] { return m_stopping || !m_queue.empty(); }))
                continue;
            // The first line of a burst wakes the writer, which then lets the others gather for a while.
            m_wake.wait_for(lock, writeInterval,
                            [this] { return m_stopping || m_queue.size() >= wakeAtLines || m_flushTo > m_handled; });
            // Stopping with lines still queued writes them first; the loop ends on a later pass,
            // once the queue is empty.
            if (m_queue.empty() && m_stopping)
                break;
            // The batch is empty here, so the swap also leaves m_queue empty; writing then happens
            // outside the lock, and record() never waits on the disk.
            batch.swap(m_queue);
            // Read under the same lock as the swap, so the count matches exactly the lines this
            // batch lost.
            lost = std::exchange(m_lost, 0);
        }
        // Where the dropped lines would have been: before the ones that pushed them out.
        if (lost > 0) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            writer.write(now, lostLinesLine(lost, now));
        }
        for (const Entry& entry : batch)
            writer.write(entry);
        // The file is flushed once per batch, not once per line.
        if (writer.file.isOpen())
            writer.file.flush();
        {
            const std::lock_guard lock(m_mutex);
            // Raised only after the batch is written, so flush() returns only when its lines are
            // in the file.
            m_handled += batch.size();
        }
        batch.clear();
        m_done.notify_all();
    }
    writer.file.close();
}
