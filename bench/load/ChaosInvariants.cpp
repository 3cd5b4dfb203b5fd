/*
 * Checks, after the chaos run, that the database, the courier simulator's final state and request
 * log, and the operators' journal agree on five promises, and reports each with its violation
 * count and up to 20 examples. checkInvariants first runs a closing day-by-day verification as its
 * own logged-in operator, then reads the awb_terti_fan rows and any document with several rows,
 * then fetches the simulator's state and change log over HTTP. Holding the journal's mutex, it
 * matches live courier records to rows or to what their creating action said, found through the
 * observation tag. It also looks for rows of deleted shipments, repeated requests within one
 * action, and actions whose longest stretch passed the request limit plus two seconds.
 */
#include "ChaosInvariants.h"

#include "BareHttp.h"
#include "RowWatch.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"
#include "db/TdmCon.h"
#include "login/LoginProcess.h"
#include "verification/FanDayCheck.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// Matches the number only where no digit touches it, so "123" is not found inside "41234". The
// number is escaped, so its characters match literally, and an empty number never matches.
bool namesToken(const QString& text, const QString& number)
{
    if (number.isEmpty())
        return false;
    const QRegularExpression token(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(QRegularExpression::escape(number)));
    return token.match(text).hasMatch();
}

// Counts every violation but keeps only the first 20 examples.
struct Violations
{
    int count = 0;
    QJsonArray examples;

    void add(const QString& example)
    {
        ++count;
        if (examples.size() < 20)
            examples.append(example);
    }
    QJsonObject json() const
    {
        return QJsonObject { { QStringLiteral("violations"), count }, { QStringLiteral("examples"), examples } };
    }
};

// ok is true only for status 200. The body is parsed either way, and a body that is not a JSON
// object yields an empty object.
QJsonObject getJson(BareHttp& http, const QString& url, bool* ok)
{
    const BareHttp::Reply reply = http.get(url.toStdString());
    *ok = reply.status == 200;
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
}

// Same as getJson, but a body that is not a JSON array yields an empty array.
QJsonArray getJsonArray(BareHttp& http, const QString& url, bool* ok)
{
    const BareHttp::Reply reply = http.get(url.toStdString());
    *ok = reply.status == 200;
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).array();
}

// "Verificare FanCourier" of each day of the run, by an operator of its own, after the faults: what it lists as
// only at the courier.
std::set<QString> listedOnlyAtCourier(const Config& c, const ChaosOptions& options, const QDate& first, QString* error)
{
    // Uses its own connection and logs in as operator 1. A failure anywhere stores its text in
    // error and returns the lines collected so far.
    std::set<QString> listed;
    try {
        const DeploymentSettings settings = programSettings(c);
        TdmCon dmCon(settings);
        TdmColvarin dmColvarin(dmCon.conKorlin);
        CourierOptions courier;
        courier.http.caBundle = c.simCa;
        courier.labelDirectory = QDir(options.recordDir).filePath(QStringLiteral("labels/check"));
        TfProcAwbTerti proc(courier);
        LoginProcess(dmCon, settings, kTitle).login(kCompany, operatorName(1), QStringLiteral("load"));
        dmColvarin.loadConfiguration();
        FanDayCheck check(dmCon.conKorlin, dmColvarin, proc);
        // Covers every day from first through today, inclusive. A first day after today covers
        // none.
        for (QDate day = first; day <= QDate::currentDate(); day = day.addDays(1)) {
            check.search(day);
            const PgResult& lines = check.dsVerificareFan();
            for (int i = 0; i < lines.rowCount(); ++i) {
                // The key is type, space, number, matching the listedKey that judge looks up.
                if (lines.text(i, QStringLiteral("stare")) == FanDayCheck::stareDoarLaFan)
                    listed.insert(lines.text(i, QStringLiteral("tip")) + QLatin1Char(' ')
                                  + lines.text(i, QStringLiteral("numar")));
            }
        }
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    return listed;
}

} // namespace

QJsonObject checkInvariants(const Config& c, const ChaosOptions& options, Journal& journal, const QDate& firstDay,
                            const RowWatch& watch, QJsonObject& coverage)
{
    QJsonObject out;
    QString verificationError;
    // Runs before anything else is read. Its failure is reported in the result but does not stop
    // the check.
    const std::set<QString> listed = listedOnlyAtCourier(c, options, firstDay, &verificationError);
    if (!verificationError.isEmpty())
        out[QStringLiteral("final_verification_error")] = verificationError;

    struct Row
    {
        // idOrder is empty when the row has no order.
        QString nrAwb, idOrder, document;
    };
    std::vector<Row> rows;
    std::set<QString> rowAwbs, rowOrders;
    Violations doubledRows;
    {
        // The connection lives only for this block, so it is closed before the HTTP reads.
        PgConnection business(QStringLiteral("chaos-check"));
        adminConnection(business, c, c.dbBusiness);
        const PgResult result = business.exec(QStringLiteral(
            "select nr_awb, id_order, tip_doc || ' ' || nr_doc || ' ' || data_doc::text from awb_terti_fan"));
        for (int i = 0; i < result.rowCount(); ++i) {
            rows.push_back(
                { result.text(i, 0), result.isNull(i, 1) ? QString() : result.text(i, 1), result.text(i, 2) });
            rowAwbs.insert(result.text(i, 0));
            if (!result.isNull(i, 1))
                rowOrders.insert(result.text(i, 1));
        }
        // Documents that end the run with more than one row.
        const PgResult doubled = business.exec(
            QStringLiteral("select tip_doc || ' ' || nr_doc || ' ' || data_doc::text, count(*) from awb_terti_fan "
                           "group by data_doc, tip_doc, nr_doc having count(*) > 1"));
        for (int i = 0; i < doubled.rowCount(); ++i)
            doubledRows.add(QStringLiteral("%1: %2 rows at the end").arg(doubled.text(i, 0), doubled.text(i, 1)));
        // Documents the watch saw with two rows during the run, even if one went away later.
        for (const QString& document : watch.doubledDocuments)
            doubledRows.add(QStringLiteral("%1: two rows during the run").arg(document));
    }

    BareHttp http(c.simCa.toStdString());
    bool stateOk = false, logOk = false;
    const QJsonObject state = getJson(http, c.simUrl + QStringLiteral("/__control/state"), &stateOk);
    const QJsonArray log = getJsonArray(http, c.simUrl + QStringLiteral("/__control/log?changes=1"), &logOk);
    // Without both the state and the log no invariant can be judged, so the whole check throws.
    if (!stateOk || !logOk)
        throw std::runtime_error("the simulator's state or log cannot be read");

    // Held to the end. Pointers into journal.said, kept in saidByAction, stay valid only while
    // nothing is appended.
    const std::lock_guard lock(journal.mutex);
    std::map<qint64, std::vector<const Said*>> saidByAction;
    for (const Said& said : journal.said)
        saidByAction[said.actionId].push_back(&said);
    // Every AWB and order alive at the courier is recorded, or the very action that created it told its operator so:
    // possibly created (naming the number when the answer carried one), left at the courier, or of unknown fate.
    // The one other way is the operator's own choice: a "yes" to keeping only the courier's record when the courier
    // refused a deletion. That the final verification lists such a record excuses nothing; it lists every one.
    Violations unrecorded;
    int recorded = 0, toldPossiblyCreated = 0, toldLeftAtCourier = 0, toldUnknownFate = 0, keptByOperator = 0,
        listedCount = 0;
    std::map<QString, bool> awbDeleted, orderDeleted;
    std::map<QString, qint64> creatorOfAwb;
    // "chaos 42" gives 42. Any other tag, or one whose rest is not a number, gives 0, which means
    // no creating action.
    const auto actionOf = [](const QString& tag) {
        return tag.startsWith(QLatin1String("chaos ")) ? tag.mid(6).toLongLong() : qint64(0);
    };
    // What the creating action said of `number` (an AWB, or an order with the AWB it was made for); empty: nothing.
    const auto toldOf = [&](qint64 actionId, const QString& number, const QString& awbOfOrder) -> QString {
        const auto told = saidByAction.find(actionId);
        if (actionId == 0 || told == saidByAction.end())
            return {};
        static const QRegularExpression awbNumber(QStringLiteral("(?<![0-9])[0-9]{13}(?![0-9])"));
        for (const Said* said : told->second) {
            const QString& text = said->text;
            if (text.contains(QLatin1String("Au ramas la FanCourier, neinregistrate in program:"))
                && namesToken(text, number))
                return QStringLiteral("left");
            if (text.contains(QLatin1String("Nu se stie daca AWB")) && namesToken(text, number))
                return QStringLiteral("unknown");
            if (awbOfOrder.isEmpty() && text.contains(QLatin1String("poate sa fi fost creat totusi"))) {
                // Naming an AWB, it must be this one; naming none, its answer carried none.
                const QRegularExpressionMatch other = awbNumber.match(text);
                // A message naming AWB 1234567890123 excuses that AWB, but not a different AWB
                // made by the same action.
                if (!other.hasMatch() || namesToken(text, number))
                    return QStringLiteral("possibly");
            }
            if (!awbOfOrder.isEmpty() && text.contains(QLatin1String("poate sa fi fost creata totusi"))
                && (namesToken(text, number) || namesToken(text, awbOfOrder)))
                return QStringLiteral("possibly");
        }
        return {};
    };
    // Looks at every operator's yes answers in actions whose name starts with "delete", not only
    // the creator's.
    const auto keptKnowingly = [&](const QString& number) {
        return std::any_of(journal.said.begin(), journal.said.end(), [&](const Said& said) {
            return said.kind == QLatin1String("question-yes") && namesToken(said.text, number)
                && said.action.startsWith(QLatin1String("delete"));
        });
    };
    // Each live record falls into exactly one bucket, tried in this order. Whether the final
    // verification also lists it is counted separately and excuses nothing.
    const auto judge = [&](qint64 creator, const QString& number, const QString& awbOfOrder, const QString& listedKey,
                           const QString& example) {
        const QString told = toldOf(creator, number, awbOfOrder);
        if (told == QLatin1String("possibly"))
            ++toldPossiblyCreated;
        else if (told == QLatin1String("left"))
            ++toldLeftAtCourier;
        else if (told == QLatin1String("unknown"))
            ++toldUnknownFate;
        else if (keptKnowingly(number))
            ++keptByOperator;
        else
            unrecorded.add(example);
        if (listed.count(listedKey))
            ++listedCount;
    };
    // creatorOfAwb and awbDeleted are filled for every AWB, deleted ones too. This lets orders
    // find their creator through their AWB, and lets the row check tell a deleted AWB from an
    // unknown one.
    for (const QJsonValue& value : state.value(QStringLiteral("awbs")).toArray()) {
        const QJsonObject awb = value.toObject();
        const QString number = awb.value(QStringLiteral("awbNumber")).toString();
        const QString tag = awb.value(QStringLiteral("observation")).toString();
        creatorOfAwb[number] = actionOf(tag);
        awbDeleted[number] = awb.value(QStringLiteral("deleted")).toBool();
        if (awbDeleted[number])
            continue;
        if (rowAwbs.count(number)) {
            ++recorded;
            continue;
        }
        judge(creatorOfAwb[number], number, QString(), FanDayCheck::tipAwb + QLatin1Char(' ') + number,
              QStringLiteral("AWB %1 (%2)").arg(number, tag));
    }
    for (const QJsonValue& value : state.value(QStringLiteral("orders")).toArray()) {
        const QJsonObject order = value.toObject();
        const QString id = order.value(QStringLiteral("id")).toString();
        const QString awbNumber = order.value(QStringLiteral("awbNumber")).toString();
        orderDeleted[id] = order.value(QStringLiteral("deleted")).toBool();
        if (orderDeleted[id])
            continue;
        if (rowOrders.count(id)) {
            ++recorded;
            continue;
        }
        const auto creator = creatorOfAwb.find(awbNumber);
        // An order whose AWB is absent from the state has no creator, so only a knowing yes can
        // excuse it.
        judge(creator == creatorOfAwb.end() ? 0 : creator->second, id, awbNumber,
              FanDayCheck::tipComanda + QLatin1Char(' ') + id, QStringLiteral("order %1 (AWB %2)").arg(id, awbNumber));
    }
    coverage[QStringLiteral("recorded")] = recorded;
    coverage[QStringLiteral("told_possibly_created")] = toldPossiblyCreated;
    coverage[QStringLiteral("told_left_at_courier")] = toldLeftAtCourier;
    coverage[QStringLiteral("told_unknown_fate")] = toldUnknownFate;
    coverage[QStringLiteral("kept_by_the_operators_yes")] = keptByOperator;
    coverage[QStringLiteral("also_listed_by_final_verification")] = listedCount;
    // How often the new faults met the program's answers to them.
    const auto saidCount = [&](const QString& part) {
        return int(std::count_if(journal.said.begin(), journal.said.end(),
                                 [&](const Said& said) { return said.text.contains(part); }));
    };
    coverage[QStringLiteral("deletion_refused_for_generation_in_progress")] =
        saidCount(QStringLiteral("O generare de AWB este in curs in alt program"));
    coverage[QStringLiteral("status_pass_stopped_by_busy_courier")] =
        saidCount(QStringLiteral("Preluarea statusurilor s-a oprit"));
    coverage[QStringLiteral("messages_naming_429_or_408")] =
        saidCount(QStringLiteral("StatusCode = 429")) + saidCount(QStringLiteral("StatusCode = 408"));

    // No row points to what the courier deleted, unless an operator kept it knowingly or was told the deletion's
    // answer was lost.
    const auto excused = [&](const QString& number) {
        return std::any_of(journal.said.begin(), journal.said.end(), [&](const Said& said) {
            return namesToken(said.text, number)
                && (said.kind == QLatin1String("question-no") || said.text.contains(QLatin1String("nu a ajuns")));
        });
    };
    Violations deletedBehind;
    for (const Row& row : rows) {
        const auto awb = awbDeleted.find(row.nrAwb);
        // An AWB missing from the simulator's state counts like a deleted one and is reported as
        // "unknown".
        if ((awb == awbDeleted.end() || awb->second) && !excused(row.nrAwb))
            deletedBehind.add(
                QStringLiteral("%1: AWB %2 %3")
                    .arg(row.document, row.nrAwb,
                         awb == awbDeleted.end() ? QStringLiteral("unknown") : QStringLiteral("deleted")));
        if (row.idOrder.isEmpty())
            continue;
        const auto order = orderDeleted.find(row.idOrder);
        if ((order == orderDeleted.end() || order->second) && !excused(row.idOrder))
            deletedBehind.add(
                QStringLiteral("%1: order %2 %3")
                    .arg(row.document, row.idOrder,
                         order == orderDeleted.end() ? QStringLiteral("unknown") : QStringLiteral("deleted")));
    }

    // Rows the watch saw persisting after their record was gone. The duration is in whole seconds,
    // so 2999 ms reads as 2 s.
    for (const RowWatch::Stretch& stretch : watch.persisted) {
        if (!excused(stretch.number))
            deletedBehind.add(QStringLiteral("%1 for %2 s during the run")
                                  .arg(stretch.what)
                                  .arg((stretch.lastMs - stretch.firstMs) / 1000));
    }

    // No state-changing request twice within one operator action: same token, method, path, query and body.
    Violations sentTwice;
    // Send times grouped by request key. The key includes the bearer token, so identical requests
    // from two operators are not grouped together.
    std::map<QString, std::vector<qint64>> sends;
    std::map<QString, int> senderOf;
    for (const QJsonValue& value : log) {
        const QJsonObject request = value.toObject();
        QString authorization;
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            // The header name is matched without regard to case. When it appears more than once,
            // the last one wins.
            if (it.key().compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
                authorization = it.value().toString();
        }
        // Takes the second word: "Bearer abc" gives "abc", and a value without a space gives an
        // empty token.
        const QString token = authorization.section(QLatin1Char(' '), 1);
        const QString key = request.value(QStringLiteral("method")).toString() + QLatin1Char(' ')
            + request.value(QStringLiteral("path")).toString() + QLatin1Char('?')
            + request.value(QStringLiteral("query")).toString() + QLatin1Char(' ')
            + request.value(QStringLiteral("body")).toString() + QLatin1Char(' ') + token;
        sends[key].push_back(request.value(QStringLiteral("time_ms")).toInteger());
        const auto owner = journal.tokenOwners.find(token);
        // 0 when the token belongs to no journaled action.
        senderOf[key] = owner == journal.tokenOwners.end() ? 0 : owner->second;
    }
    for (auto& [key, times] : sends) {
        if (times.size() < 2)
            continue;
        std::sort(times.begin(), times.end());
        const int client = senderOf[key];
        // Compares consecutive sends in time order. For example, sends at 1000 and 1400 ms, with
        // an op2 action running from 900 to 1500 ms, make one violation, 400 ms apart.
        for (size_t i = 1; i < times.size(); ++i) {
            const bool oneAction =
                std::any_of(journal.actions.begin(), journal.actions.end(), [&](const ActionDone& a) {
                    return a.client == client && a.startMs <= times[i - 1] && times[i] <= a.endMs;
                });
            // A repeat whose token no client owned is counted whatever the timing, since no action
            // can be checked.
            if (oneAction || client == 0)
                sentTwice.add(QStringLiteral("%1 by op%2, %3 ms apart")
                                  .arg(key.left(120))
                                  .arg(client)
                                  .arg(times[i] - times[i - 1]));
        }
    }

    Violations frozen;
    // With the default limit of 8000 ms, a stretch above 10000 ms is a violation.
    const double freezeLimit = options.requestLimitMs + 2000.0;
    for (const ActionDone& action : journal.actions) {
        if (action.longestStretchMs > freezeLimit)
            frozen.add(QStringLiteral("%1 of %2: %3 ms without answering")
                           .arg(action.kind, operatorName(action.client))
                           .arg(qRound(action.longestStretchMs)));
    }

    QJsonObject invariants;
    invariants[QStringLiteral("courier_record_unknown_to_operators")] = unrecorded.json();
    invariants[QStringLiteral("row_of_deleted_shipment")] = deletedBehind.json();
    invariants[QStringLiteral("document_with_two_rows")] = doubledRows.json();
    invariants[QStringLiteral("request_sent_twice_for_one_action")] = sentTwice.json();
    invariants[QStringLiteral("window_frozen_too_long")] = frozen.json();
    out[QStringLiteral("invariants")] = invariants;
    // Number of awb_terti_fan rows left at the end, read before the simulator was queried.
    out[QStringLiteral("rows_left")] = int(rows.size());
    return out;
}
