/*
 * Runs on its own thread and samples every two seconds, comparing the courier rows in the business
 * database with the simulator's record of deleted AWBs and orders. Each mismatch opens a stretch,
 * keyed by its description, that lasts while later samples keep seeing it. When a stretch stops
 * being seen, it is closed and kept in persisted if it spanned kPersistMs. Documents that have
 * more than one row at once are collected in doubledDocuments. Call start, then stop, and read the
 * results once stop has joined the thread.
 */
#include "RowWatch.h"

#include "BareHttp.h"
#include "ChaosRecords.h"
#include "db/PgConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

RowWatch::RowWatch(const Config& config)
    : m_config(config)
{ }

void RowWatch::start()
{
    // The thread captures this, so the object must stay alive until stop has joined it.
    m_thread = std::thread([this] { run(); });
}

void RowWatch::stop()
{
    // The loop checks m_stop between 100 ms naps, so join waits for at most one nap plus the
    // sample in progress.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Stretches still open at the end are judged on the samples already taken.
    for (auto& [key, stretch] : m_open)
        close(stretch);
    m_open.clear();
}

void RowWatch::run()
{
    // The connection and the HTTP client are created inside the thread and used only by it.
    PgConnection business(QStringLiteral("chaos-watch"));
    adminConnection(business, m_config, m_config.dbBusiness);
    BareHttp http(m_config.simCa.toStdString());
    while (!m_stop) {
        try {
            sample(business, http);
        } catch (const std::exception&) {
            // The server restarting, or the simulator busy: the next sample will do.
        }
        // 20 naps of 100 ms each give the 2 s between samples.
        for (int i = 0; i < 20 && !m_stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void RowWatch::sample(PgConnection& business, BareHttp& http)
{
    // The third column joins the document's type, number and date into one key that identifies the
    // document.
    const PgResult rows = business.exec(QStringLiteral(
        "select nr_awb, id_order, tip_doc || ' ' || nr_doc || ' ' || data_doc::text from awb_terti_fan"));
    const BareHttp::Reply reply = http.get((m_config.simUrl + QStringLiteral("/__control/state")).toStdString());
    // A non-200 reply skips the whole sample, so open stretches are neither extended nor closed
    // this time.
    if (reply.status != 200)
        return;
    const qint64 now = nowMs();
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
    std::set<QString> deletedAwbs, deletedOrders;
    for (const QJsonValue& awb : state.value(QStringLiteral("awbs")).toArray()) {
        if (awb[QStringLiteral("deleted")].toBool())
            deletedAwbs.insert(awb[QStringLiteral("awbNumber")].toString());
    }
    for (const QJsonValue& order : state.value(QStringLiteral("orders")).toArray()) {
        if (order[QStringLiteral("deleted")].toBool())
            deletedOrders.insert(order[QStringLiteral("id")].toString());
    }
    std::map<QString, int> perDocument;
    std::set<QString> seen;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString document = rows.text(i, 2);
        // A document's second row marks it as doubled. The set records each document only once,
        // however many rows it has.
        if (++perDocument[document] > 1)
            doubledDocuments.insert(document);
        const QString awb = rows.text(i, 0);
        if (deletedAwbs.count(awb))
            mark(seen, now, awb, QStringLiteral("%1: AWB %2 deleted").arg(document, awb));
        // A null order becomes empty and is not checked against the deleted orders.
        const QString order = rows.isNull(i, 1) ? QString() : rows.text(i, 1);
        if (!order.isEmpty() && deletedOrders.count(order))
            mark(seen, now, order, QStringLiteral("%1: order %2 deleted").arg(document, order));
    }
    // Any open stretch that this sample did not mark has ended.
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        close(it->second);
        it = m_open.erase(it);
    }
    ++samples;
}

void RowWatch::mark(std::set<QString>& seen, qint64 now, const QString& number, const QString& what)
{
    seen.insert(what);
    Stretch& stretch = m_open[what];
    // A zero firstMs means the entry was just created by operator[], so this is the first sample
    // of the stretch.
    if (stretch.firstMs == 0) {
        stretch.number = number;
        stretch.what = what;
        stretch.firstMs = now;
    }
    stretch.lastMs = now;
}

void RowWatch::close(const Stretch& stretch)
{
    // A stretch first seen at 0 ms and last seen at 20000 ms is kept, because 20000 ≥ 20000. A
    // stretch seen only once has length 0 and is dropped.
    if (stretch.lastMs - stretch.firstMs >= kPersistMs)
        persisted.push_back(stretch);
}
