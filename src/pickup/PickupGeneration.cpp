/*
 * Generates a FanCourier AWB and pickup order for one document and saves them in one database row.
 * The AWB request is built from the open shipment record, and the generation then runs inside a
 * transaction that holds a per-document advisory lock, checks that the document has no row yet,
 * and calls the courier for the AWB and then the order. The row is inserted and committed only
 * after both calls succeed. When any step fails after the AWB exists, undo deletes whatever was
 * created at the courier and always throws, listing what still has to be deleted by hand. When a
 * commit's answer is lost, the transaction's status is polled to learn whether the row was saved.
 */
#include "PickupGeneration.h"

#include "PickupValidation.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/CourierWait.h"
#include "courier/HttpClient.h"
#include "courier/RetryAfter.h"
#include "courier/TfProcAwbTerti.h"
#include "db/DbError.h"
#include "db/TdmCon.h"

#include <QElapsedTimer>
#include <QStringList>

#include <chrono>
#include <thread>

// Each column and parameter on a line of its own, so that the insert timestamp stays commented out.
const QString PickupGeneration::PgSQLIns_awb_terti_fan = QStringLiteral("insert into awb_terti_fan(data_awb,\n"
                                                                        "nr_awb,\n"
                                                                        "json_awb,\n"
                                                                        "--data_ins_awb,\n"
                                                                        "emitent_awb,\n"
                                                                        "id_order,\n"
                                                                        "json_order,\n"
                                                                        "data_ins_order,\n"
                                                                        "emitent_order,\n"
                                                                        "json_api_version,\n"
                                                                        "data_doc,\n"
                                                                        "tip_doc,\n"
                                                                        "nr_doc\n"
                                                                        ") values(:pDataAwb,\n"
                                                                        ":pNrAwb,\n"
                                                                        ":pJsonAwb,\n"
                                                                        "--:pDataInsAwb,\n"
                                                                        ":pEmitentAwb,\n"
                                                                        ":pIdOrder,\n"
                                                                        ":pJsonOrder,\n"
                                                                        ":pDataInsOrder,\n"
                                                                        ":pEmitentOrder,\n"
                                                                        ":pJsonApiVersion,\n"
                                                                        ":pDataDoc,\n"
                                                                        ":pTipDoc,\n"
                                                                        ":pNrDoc\n"
                                                                        ") ;");

// Held by the generation's transaction, so that a pooler handing out server sessions per transaction keeps it too.
// A lock class of its own: any session of the company's database can see in pg_locks that a generation is in flight.
const QString PickupGeneration::lockDocumentSql =
    QStringLiteral("select pg_try_advisory_xact_lock(:pClass, hashtext(:pDocKey)) as blocat ;");
const QString PickupGeneration::documentBusyMessage =
    QStringLiteral("Alt operator genereaza acum AWB pentru acest document. Incercati din nou dupa ce termina.");
const QString PickupGeneration::transactionIdSql = QStringLiteral("select txid_current() as txid ;");
const QString PickupGeneration::transactionStatusSql = QStringLiteral("select txid_status(:pTxid) as stare ;");
// SET LOCAL with its value as a parameter: the setting ends with the transaction, also behind a pooler.
const QString PickupGeneration::idleLimitSql =
    QStringLiteral("select set_config('idle_in_transaction_session_timeout', :pMs, true) ;");
const QString PickupGeneration::dsAwbDocumentSql =
    QStringLiteral("select exists (select 1 from awb_terti_fan where data_doc = :pDataDoc and tip_doc = :pTipDoc "
                   "and nr_doc = :pNrDoc) as are_awb ;");

namespace {

// Only A–Z are lowered, independent of the system locale: "ABc" becomes "abc" and accented letters
// stay as they are.
QString asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

// Copies the record's sender fields into the courier's person structure; recipient below does the
// same with the recipient fields.
TFanPerson sender(const AwbTertiRecord& r)
{
    TFanPerson p;
    p.name = r.numeExp;
    p.phone = r.telefonExp;
    p.contactPerson = r.persoanaContactExp;
    p.email = r.emailExp;
    p.address.county = r.judetExp;
    p.address.locality = r.localitateExp;
    p.address.street = r.stradaExp;
    p.address.streetNo = r.nrStradaExp;
    p.address.zipCode = r.codPostalExp;
    p.address.building = r.blocExp;
    p.address.entrance = r.scaraExp;
    p.address.floor = r.etajExp;
    p.address.apartment = r.apartamentExp;
    return p;
}

TFanPerson recipient(const AwbTertiRecord& r)
{
    TFanPerson p;
    p.name = r.numeDest;
    p.phone = r.telefonDest;
    p.contactPerson = r.persoanaContactDest;
    p.email = r.emailDest;
    p.address.county = r.judetDest;
    p.address.locality = r.localitateDest;
    p.address.street = r.stradaDest;
    p.address.streetNo = r.nrStradaDest;
    p.address.zipCode = r.codPostalDest;
    p.address.building = r.blocDest;
    p.address.entrance = r.scaraDest;
    p.address.floor = r.etajDest;
    p.address.apartment = r.apartamentDest;
    return p;
}

// Counts left empty in the form are sent as 0.
TFanPackages packages(const AwbTertiRecord& r)
{
    return TFanPackages { r.nrColete.value_or(0), r.nrPlicuri.value_or(0) };
}

TFanDimensions dimensions(const AwbTertiRecord& r)
{
    return TFanDimensions { r.lungime.value_or(0), r.inaltime.value_or(0), r.latime.value_or(0) };
}

// The document's ISO date, type and number are joined with '|', and the SQL hashes this text into
// the lock's second key.
QString documentLockKey(const DocumentKey& key)
{
    return key.dataDoc.toString(Qt::ISODate) + QLatin1Char('|') + key.tipDoc + QLatin1Char('|') + key.nrDoc;
}

// The generation's transaction with the document's lock: tried, never waited for, so a second operator is told at
// once. It ends with commit() after the row's insert, or is rolled back when the generation fails.
class DocumentLock
{
public:
    // The transaction starts before the lock is tried, because an xact advisory lock lasts only as
    // long as its transaction.
    DocumentLock(PgConnection& db, const DocumentKey& key)
        : m_db(db)
    {
        m_db.begin();
        bool locked = false;
        try {
            const PgResult result = m_db.exec(PickupGeneration::lockDocumentSql,
                                              { { QStringLiteral("pClass"), PickupGeneration::kGenerationLockClass },
                                                { QStringLiteral("pDocKey"), documentLockKey(key) } });
            // The lock counts as taken only when a row came back with true; no row or a null
            // counts as busy.
            locked = result.rowCount() > 0 && result.toBool(0, 0).value_or(false);
        } catch (...) {
            m_db.rollback();
            throw;
        }
        if (!locked) {
            m_db.rollback();
            throw AppError(PickupGeneration::documentBusyMessage);
        }
    }
    // Any exit from generate before commit ends the transaction this way and releases the lock.
    ~DocumentLock() { m_db.rollback(); }
    void commit() { m_db.commit(); }
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    PgConnection& m_db;
};

} // namespace

// Fills the first shipment slot of the request; an empty weight, declared value or dimension is
// sent as 0.
TFanAwb buildAwbRequest(const AwbTertiRecord& r, const QString& clientId)
{
    TFanAwb awb;
    awb.clientId = clientId;
    TFanShipments& shipment = awb.shipments[0];
    TFanInfo& info = shipment.info;
    info.service = r.tipServiciu;
    info.packages = packages(r);
    info.weight = r.greutate.value_or(0);
    info.declaredValue = r.valoareDeclarata.value_or(0);
    info.payment = asciiLower(r.cinePlateste);
    info.observation = r.obs;
    info.content = r.continut;
    info.dimensions = dimensions(r);
    shipment.sender = sender(r);
    shipment.recipient = recipient(r);
    return awb;
}

// Repeats the packages, weight and dimensions sent with the AWB, and links the order to the AWB
// through the number the courier returned.
TFanOrder buildOrderRequest(const AwbTertiRecord& r, const OrderRecord& o, const QString& awbNumber,
                            const QString& clientId)
{
    TFanOrder order;
    TFanOrderInfo& info = order.info;
    info.awbNumber = awbNumber;
    info.packages = packages(r);
    info.weight = r.greutate.value_or(0);
    info.dimensions = dimensions(r);
    info.orderType = o.tipServiciu;
    // An interval end without a value is sent as "" rather than guessed.
    info.pickupDate = o.pickup_date.isValid() ? o.pickup_date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    info.pickupHours.first =
        o.pickupHourStart.isValid() ? o.pickupHourStart.time().toString(QStringLiteral("HH:mm")) : QString();
    info.pickupHours.second =
        o.pickupHourEnd.isValid() ? o.pickupHourEnd.time().toString(QStringLiteral("HH:mm")) : QString();
    info.observations = o.obs;
    order.clientId = clientId;
    order.sender = sender(r);
    order.recipient = recipient(r);
    return order;
}

PickupGeneration::PickupGeneration(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti)
    : m_dmCon(dmCon)
    , m_dmColvarin(dmColvarin)
    , m_proc(procAwbTerti)
{ }

GeneratedShipment PickupGeneration::generate(const DocumentKey& key, const PickupFormData& data)
{
    // Both records must be open, because the AWB and the order are built from them.
    if (!data.dsMemAwbTerti || !data.dsMemOrder) {
        throw AppError(QStringLiteral("Formularul nu a fost pregatit complet. Inchideti-l si deschideti-l din nou "
                                      "pentru a genera AWB si comanda ridicare"));
    }
    const AwbTertiRecord& record = *data.dsMemAwbTerti;
    // Input errors are caught before any lock, network call or courier charge.
    if (const std::optional<QString> error = firstInputError(record))
        throw AppError(*error);

    const CourierAccount account = m_dmColvarin.courierAccount();
    const TfProcAwbTerti::JournalDocument journalDocument(m_proc, key);
    GeneratedShipment shipment;
    // The AWB JSON is built before the transaction starts, so the lock is held only for the
    // database and courier steps.
    shipment.jsonAwb = serializeFanAwb(buildAwbRequest(record, account.clientId));

    // Two operators on the same document: the second is turned away here, or finds the first one's shipment.
    PgConnection& db = m_dmCon.conKorlin;
    DocumentLock lock(db, key);
    // A session whose COMMIT never reaches the server is ended there, instead of holding the lock until TCP gives up.
    db.exec(idleLimitSql, { { QStringLiteral("pMs"), QString::number(idleLimitMs()) } });
    const PgResult existing = db.exec(dsAwbDocumentSql,
                                      { { QStringLiteral("pDataDoc"), key.dataDoc },
                                        { QStringLiteral("pTipDoc"), key.tipDoc },
                                        { QStringLiteral("pNrDoc"), key.nrDoc } });
    // On this throw the lock's destructor rolls back, so nothing is created at the courier.
    if (existing.rowCount() > 0 && existing.toBool(0, 0).value_or(false))
        throw AppError(QStringLiteral("Fisa de service are deja AWB si comanda ridicare generata"));

    try {
        shipment.nrAwb = m_proc.procAwbFanCourierInternAWB(account, shipment.jsonAwb);
    } catch (const TransportError& e) {
        // When the request never left, nothing was created at the courier and the error passes on
        // unchanged.
        if (!e.requestSent())
            throw;
        // Its number never arrived, or not as an answer to rely on: the operator is told what to look for at the
        // courier.
        const auto* unexpected = dynamic_cast<const UnexpectedSuccessError*>(&e);
        const QString answer = unexpected ? QStringLiteral("Raspunsul FanCourier nu este cel asteptat")
                                          : QStringLiteral("Raspunsul FanCourier nu a ajuns");
        // The AWB number is quoted when the unexpected answer named one; otherwise the message
        // speaks of an unknown AWB.
        const QString awb = unexpected && !unexpected->named().isEmpty() ? QStringLiteral("AWB ") + unexpected->named()
                                                                         : QStringLiteral("un AWB");
        throw AppError(e.message() + QLatin1Char('\n') + answer
                       + QStringLiteral(": %1 pentru %2 %3 din %4 poate sa fi fost creat totusi. Verificati in contul "
                                        "FanCourier inainte de a genera din nou.")
                             .arg(awb, key.tipDoc, key.nrDoc, key.dataDoc.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    std::optional<qint64> txid;
    try {
        shipment.jsonOrder =
            serializeFanOrder(buildOrderRequest(record, *data.dsMemOrder, shipment.nrAwb, account.clientId));
        shipment.idOrder = m_proc.procAwbFanCourierOrder(account, shipment.jsonOrder);
        insertShipment(key, shipment);
        const PgResult id = db.exec(transactionIdSql);
        // The id is kept so that savedAfterLostCommit can later ask for this transaction's fate;
        // with no row it stays empty.
        txid = id.rowCount() > 0 ? id.toInt(0, 0) : std::nullopt;
    } catch (const std::exception& e) {
        // undo always throws, so execution never reaches the commit after this. The order warning
        // is added only when no order id was received, that is, when the order call itself failed.
        undo(messageOf(e), shipment.nrAwb, shipment.idOrder,
             shipment.idOrder.isEmpty() ? orderWarning(e, shipment.nrAwb) : QString());
    }
    // Apart from the steps above: a commit whose answer was lost may have saved the row, and a saved row must
    // keep its AWB and order.
    try {
        lock.commit();
    } catch (const CommitUnconfirmedError& e) {
        // If the transaction committed, the shipment is returned as saved; if it aborted, the
        // courier objects are deleted; an unknown outcome throws from inside savedAfterLostCommit.
        if (!savedAfterLostCommit(shipment, txid))
            undo(e.message(), shipment.nrAwb, shipment.idOrder, QString());
    } catch (const std::exception& e) {
        undo(messageOf(e), shipment.nrAwb, shipment.idOrder, QString());
    }
    return shipment;
}

// Returns an empty string unless the order request had already been sent, because only then could
// an order exist that the program never heard about.
QString PickupGeneration::orderWarning(const std::exception& e, const QString& nrAwb)
{
    const auto* lost = dynamic_cast<const TransportError*>(&e);
    if (!lost || !lost->requestSent())
        return {};
    const QString answer = dynamic_cast<const UnexpectedSuccessError*>(&e)
        ? QStringLiteral("Raspunsul FanCourier la comanda de ridicare nu este cel asteptat")
        : QStringLiteral("Raspunsul FanCourier la comanda de ridicare nu a ajuns");
    return answer
        + QStringLiteral(": o comanda pentru AWB %1 poate sa fi fost creata totusi. Verificati in contul FanCourier si "
                         "stergeti-o manual.")
              .arg(nrAwb);
}

// Qt's request timeout is widened to qint64 before multiplying. With 30000 ms the limit is 3 *
// 30000 + 5000 = 95000 ms.
qint64 PickupGeneration::idleLimitMs() const
{
    // Between its statements the transaction waits for a login, the AWB and the order, each within its limit.
    return 3 * qint64(m_proc.options().http.requestTimeoutMs) + 5000;
}

// Returns true when the lost commit is known to have committed and false when it aborted; it
// throws when the outcome cannot be learned.
bool PickupGeneration::savedAfterLostCommit(const GeneratedShipment& shipment, std::optional<qint64> txid)
{
    PgConnection& db = m_dmCon.conKorlin;
    std::optional<bool> committed;
    // A commit still running on the server (a deferred trigger, a standby, a pooler still forwarding it) has not
    // shown its row yet: only the transaction's own fate tells, and it is waited for.
    const CourierOperation waiting { QStringLiteral("confirmare salvare"), false,
                                     QStringLiteral("Se asteapta confirmarea salvarii in baza de date") };
    try {
        CourierWait::current().run(waiting, [&](const std::atomic_bool&) {
            // The session that lost the answer cannot be asked again.
            db.disconnect();
            QElapsedTimer waited;
            waited.start();
            // Without a transaction id there is nothing to ask, so committed stays empty and the
            // function throws below.
            while (txid) {
                const PgResult found = db.exec(transactionStatusSql, { { QStringLiteral("pTxid"), *txid } });
                const QString state = found.rowCount() > 0 ? found.text(0, 0) : QString();
                if (state == QLatin1String("committed") || state == QLatin1String("aborted")) {
                    committed = state == QLatin1String("committed");
                    return;
                }
                // Polling stops on any other state, such as an empty or unknown answer, or when
                // the next pause would run past kCommitWaitMs; either way the outcome stays
                // unknown.
                if (state != QLatin1String("in progress") || waited.elapsed() + kCommitPollMs > kCommitWaitMs)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(kCommitPollMs));
            }
        });
    } catch (const std::exception&) {
        // A failed connection or query during the wait also leaves the outcome unknown.
        committed.reset();
    }
    if (!committed) {
        throw AppError(QStringLiteral("Nu se stie daca AWB %1 si comanda %2 au fost salvate: legatura cu baza de date "
                                      "s-a pierdut la salvare. Verificati in \"Verificare FanCourier\".")
                           .arg(shipment.nrAwb, shipment.idOrder));
    }
    return *committed;
}

// Runs on the same connection and transaction that hold the lock, so the row is committed together
// with the end of the lock. The same user is recorded as issuer of both the AWB and the order.
void PickupGeneration::insertShipment(const DocumentKey& key, const GeneratedShipment& shipment)
{
    const QString& user = m_dmCon.glUser;
    m_dmCon.conKorlin.exec(PgSQLIns_awb_terti_fan,
                           { { QStringLiteral("pDataAwb"), QDate::currentDate() },
                             { QStringLiteral("pNrAwb"), shipment.nrAwb },
                             { QStringLiteral("pJsonAwb"), shipment.jsonAwb },
                             { QStringLiteral("pEmitentAwb"), user },
                             { QStringLiteral("pIdOrder"), shipment.idOrder },
                             { QStringLiteral("pJsonOrder"), shipment.jsonOrder },
                             { QStringLiteral("pDataInsOrder"), QDateTime::currentDateTime() },
                             { QStringLiteral("pEmitentOrder"), user },
                             { QStringLiteral("pJsonApiVersion"), QStringLiteral("v 2.0") },
                             { QStringLiteral("pDataDoc"), key.dataDoc },
                             { QStringLiteral("pTipDoc"), key.tipDoc },
                             { QStringLiteral("pNrDoc"), key.nrDoc } });
}

namespace {

// A busy courier (408, 429) did nothing: its pause is waited out and the deletion asked again, as the status pass
// does, before the undo reports what is left.
template <typename Delete>
void deleteDespiteBusy(const QString& operationName, Delete deletion)
{
    // An attempt is made at most kBusyRetries + 1 times; any error other than CourierBusyError
    // propagates at once.
    for (int retries = 0;; ++retries) {
        try {
            deletion();
            return;
        } catch (const CourierBusyError& e) {
            if (retries == kBusyRetries)
                throw;
            // Waits the pause the courier asked for before the next attempt.
            pauseForCourier({ operationName, false, QString() }, e.wait());
        }
    }
}

} // namespace

// Deletes what was created at the courier and always throws an AppError. Its lines give the cause,
// the optional order warning, and each deletion that failed.
void PickupGeneration::undo(const QString& cause, const QString& nrAwb, const QString& idOrder,
                            const QString& orderWarning)
{
    const CourierAccount account = m_dmColvarin.courierAccount();
    QStringList lines { cause };
    if (!orderWarning.isEmpty())
        lines << orderWarning;
    QStringList leftAtCourier;
    // The order first: a live pickup order for a deleted AWB would still send a courier.
    if (!idOrder.isEmpty()) {
        try {
            deleteDespiteBusy(QStringLiteral("stergere comanda, dupa pauza ceruta de FanCourier"),
                              [&] { m_proc.procAwbFanCourierDeleteOrder(account, idOrder); });
        } catch (const std::exception& e) {
            lines << QStringLiteral("Anularea comenzii ridicare %1 a esuat: %2").arg(idOrder, messageOf(e));
            leftAtCourier << QStringLiteral("comanda ridicare %1 (AWB %2)").arg(idOrder, nrAwb);
        }
    }
    // The AWB is deleted even if the order's deletion failed, and each failure is reported on its
    // own.
    try {
        deleteDespiteBusy(QStringLiteral("stergere AWB, dupa pauza ceruta de FanCourier"),
                          [&] { m_proc.procAwbFanCourierDeleteAwb(account, nrAwb); });
    } catch (const std::exception& e) {
        lines << QStringLiteral("Anularea AWB %1 a esuat: %2").arg(nrAwb, messageOf(e));
        leftAtCourier << QStringLiteral("AWB %1").arg(nrAwb);
    }
    // Lists every object still at the courier that has no row in the database, so the operator can
    // delete them by hand.
    if (!leftAtCourier.isEmpty()) {
        lines << QStringLiteral("Au ramas la FanCourier, neinregistrate in program: %1. Stergeti-le manual.")
                     .arg(leftAtCourier.join(QStringLiteral(", ")));
    }
    throw AppError(lines.join(QLatin1Char('\n')));
}
