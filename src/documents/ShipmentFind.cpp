/*
 * Looks up documents and shipments from the text the operator typed. find() runs one query: exact
 * AWB, exact order id, case-blind document number, and a partner-name substring folded for
 * Romanian letters, with backslash, % and _ escaped so they match literally. The query keeps only
 * the role's two document types and at most maxRows rows, newest first. find() then counts
 * distinct documents and reads the "more" and "AWB recorded" flags. landingOf() turns that Result
 * into the single document and shipment to show, or "several"; askCourier() and the message
 * builders cover an AWB with no recorded row.
 */
#include "ShipmentFind.h"

#include "DocumentLists.h"
#include "core/AppError.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"
#include "db/SqlParams.h"

#include <set>
#include <tuple>

// lower() leaves letters outside ASCII alone under a C locale, so the Romanian letters are mapped in both cases.
const QString ShipmentFind::foldedPartner =
    QStringLiteral("translate(lower(partener), 'ăâîșşțţĂÂÎȘŞȚŢ', 'aaisssttaaissstt')");

// A union of four look-ups, each served by an index (the AWB's key, the order's index, lower(nr_doc), a trigram
// index on the folded name), joined to the documents and their shipments only afterwards. One row more than
// shown tells whether there were more.
const QString ShipmentFind::findSql = QStringLiteral(
    "with potriviri as (\n"
    "select data_doc, tip_doc, nr_doc from awb_terti_fan where nr_awb = :pText\n"
    "union\n"
    "select data_doc, tip_doc, nr_doc from awb_terti_fan where id_order = :pText\n"
    "union\n"
    "select data_doc, tip_doc::text, nr_doc::text from doc where lower(nr_doc) = lower(:pText)\n"
    "union\n"
    "select data_doc, tip_doc::text, nr_doc::text from doc\n"
    "where length(:pText) >= :pMinNume\n"
    "and translate(lower(partener), 'ăâîșşțţĂÂÎȘŞȚŢ', 'aaisssttaaissstt') like '%' || replace(replace(replace(\n"
    "translate(lower(:pText), 'ăâîșşțţĂÂÎȘŞȚŢ', 'aaisssttaaissstt'), '\\', '\\\\'), '%', '\\%'), '_', '\\_') || '%'\n"
    "), randuri as (\n"
    "select p.data_doc, p.tip_doc, p.nr_doc, doc.partener, a.nr_awb, a.id_order, a.status_awb, a.data_ins_awb\n"
    "from potriviri p\n"
    "left outer join doc on doc.data_doc = p.data_doc and doc.tip_doc = p.tip_doc and doc.nr_doc = p.nr_doc\n"
    "left outer join awb_terti_fan a on a.data_doc = p.data_doc and a.tip_doc = p.tip_doc and a.nr_doc = p.nr_doc\n"
    "where p.tip_doc in (:pTipDoc1, :pTipDoc2)\n"
    "order by p.data_doc desc, a.data_ins_awb desc nulls last, p.tip_doc, p.nr_doc\n"
    "limit :pMaxRows + 1\n"
    ")\n"
    "select data_doc, tip_doc, nr_doc, partener, nr_awb, id_order, status_awb,\n"
    "(select count(*) from randuri) > :pMaxRows as mai_multe,\n"
    "exists (select 1 from awb_terti_fan where nr_awb = :pText) as awb_inregistrat\n"
    "from randuri\n"
    "order by data_doc desc, data_ins_awb desc nulls last, tip_doc, nr_doc\n"
    "limit :pMaxRows ;");

ShipmentFind::Result ShipmentFind::find(PgConnection& conKorlin, const QString& role, const QString& text)
{
    // The trimmed text is used both for the query and for the AWB-recorded check.
    const QString trimmed = text.trimmed();
    const DocumentLists::DocumentTypes types = DocumentLists::documentTypesForRole(role);
    // The parameters are filled before the empty check because the AWB-recorded query below reuses
    // the same params.
    SqlParams params;
    params.set(QStringLiteral("pText"), trimmed);
    params.set(QStringLiteral("pMinNume"), minNameLength);
    params.set(QStringLiteral("pMaxRows"), maxRows);
    params.set(QStringLiteral("pTipDoc1"), types.pTipDoc1);
    params.set(QStringLiteral("pTipDoc2"), types.pTipDoc2);
    Result result;
    // Empty or all-blank text returns an empty Result without querying.
    if (trimmed.isEmpty())
        return result;
    result.rows = conKorlin.exec(findSql, params);
    // Rows are per shipment, so a document with two AWBs gives two rows but counts once: documents
    // = 1.
    std::set<std::tuple<QDate, QString, QString>> documents;
    for (int row = 0; row < result.rows.rowCount(); ++row) {
        documents.emplace(result.rows.value(row, QStringLiteral("data_doc")).toDate(),
                          result.rows.text(row, QStringLiteral("tip_doc")),
                          result.rows.text(row, QStringLiteral("nr_doc")));
    }
    result.documents = static_cast<int>(documents.size());
    // mai_multe and awb_inregistrat are computed over the whole query and are equal on every row,
    // so row 0 suffices.
    if (result.rows.rowCount() > 0)
        result.more = result.rows.value(0, QStringLiteral("mai_multe")).toBool();
    // With no row the flag is asked alone: the text may be an AWB of a document the role hides.
    result.awbRecorded = result.rows.rowCount() > 0
        ? result.rows.value(0, QStringLiteral("awb_inregistrat")).toBool()
        : conKorlin.exec(QStringLiteral("select 1 from awb_terti_fan where nr_awb = :pText ;"), params).rowCount() > 0;
    return result;
}

ShipmentFind::Landing ShipmentFind::landingOf(const Result& result, const QString& text)
{
    // With no document the default Landing is returned. With several, the kind is Several with an
    // empty key and AWB, leaving the choice to the caller.
    if (result.documents == 0)
        return {};
    if (result.documents > 1)
        return { Landing::Kind::Several, {}, {} };
    // One document: the shipment the text named, if it named one.
    const QString trimmed = text.trimmed();
    // The first row whose AWB or order id equals the text wins, so an order-id search lands on
    // that order's shipment.
    for (int row = 0; row < result.rows.rowCount(); ++row) {
        if (result.rows.text(row, QStringLiteral("nr_awb")) == trimmed
            || result.rows.text(row, QStringLiteral("id_order")) == trimmed)
            return landingOfRow(result.rows, row);
    }
    // Otherwise row 0, the newest by the query's order, gives the document with no shipment
    // picked.
    Landing landing = landingOfRow(result.rows, 0);
    landing.nrAwb.clear();
    return landing;
}

ShipmentFind::Landing ShipmentFind::landingOfRow(const PgResult& rows, int row)
{
    Landing landing;
    // An out-of-range row, including any row of an empty result, gives a default Landing.
    if (row < 0 || row >= rows.rowCount())
        return landing;
    landing.kind = Landing::Kind::Document;
    landing.key = { rows.toDate(row, rows.requireColumn(QStringLiteral("data_doc"))),
                    rows.text(row, QStringLiteral("tip_doc")), rows.text(row, QStringLiteral("nr_doc")) };
    // A row reached by the partner's name or the document's number still shows its own shipment.
    landing.nrAwb = rows.text(row, QStringLiteral("nr_awb"));
    return landing;
}

bool ShipmentFind::looksLikeAwb(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Exactly 13 ASCII digits after trimming: " 1234567890123 " passes, 12 digits or a letter
    // fails.
    if (trimmed.size() != 13)
        return false;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString ShipmentFind::askCourier(TfProcAwbTerti& courier, const CourierAccount& account, const QString& nrAwb)
{
    const QString trimmed = nrAwb.trimmed();
    try {
        // Any exception becomes part of the message, so the caller always gets text: the courier's
        // status, or the error after "La FanCourier:".
        return unrecordedAwbMessage(trimmed, courier.procAwbFanCourierAWBStatus(account, trimmed).status);
    } catch (const std::exception& e) {
        return unrecordedAwbMessage(trimmed, messageOf(e));
    }
}

QString ShipmentFind::nothingFoundMessage(const QString& text)
{
    // The message quotes the trimmed text, the same text the search used.
    return QStringLiteral("Nu am gasit \"%1\" in documente sau AWB-uri.").arg(text.trimmed());
}

QString ShipmentFind::unrecordedAwbMessage(const QString& nrAwb, const QString& atCourier)
{
    return QStringLiteral("AWB %1 nu este inregistrat in program. La FanCourier: %2").arg(nrAwb, atCourier);
}
