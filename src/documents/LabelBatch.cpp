/*
 * Turns chosen documents into one merged label PDF. awbsOf() looks up the documents' AWBs in one
 * query. print() asks the courier for them in chunks of labelsPerRequest through fetch(), which
 * sorts each answer into labels, a reason, and whether the courier refused the chunk as a whole. A
 * refused chunk of several AWBs is asked again one AWB at a time. The labels that came are merged
 * in order and saved once at the end, and message() turns the outcome into text for the operator.
 */
#include "LabelBatch.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/PdfPages.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

const QString LabelBatch::noShipmentsMessage = QStringLiteral("Nu aveti AWB generat la documentele selectate.");

// One statement for any number of documents: their keys travel as one JSON array, whose order is the grid's.
const QString LabelBatch::awbsOfDocumentsSql = QStringLiteral(
    "select awb.nr_awb\n"
    "from json_array_elements(:documents::json) with ordinality as d(doc, n)\n"
    "join awb_terti_fan awb on awb.data_doc = (d.doc->>'data_doc')::date and awb.tip_doc = d.doc->>'tip_doc' "
    "and awb.nr_doc = d.doc->>'nr_doc'\n"
    "order by d.n, awb.data_ins_awb, awb.nr_awb ;");

struct LabelBatch::Fetched
{
    std::optional<PdfDocument> labels;
    QString reason;
    // The courier answered and refused the call as a whole: one unknown AWB is enough for that.
    bool refused = false;
};

LabelBatch::LabelBatch(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti)
    : m_conKorlin(conKorlin)
    , m_dmColvarin(dmColvarin)
    , m_procAwbTerti(procAwbTerti)
{ }

QStringList LabelBatch::awbsOf(const std::vector<DocumentKey>& documents)
{
    // Dates go in ISO form so that the statement's ::date cast reads them.
    QJsonArray keys;
    for (const DocumentKey& key : documents)
        keys.append(QJsonObject { { QStringLiteral("data_doc"), key.dataDoc.toString(Qt::ISODate) },
                                  { QStringLiteral("tip_doc"), key.tipDoc },
                                  { QStringLiteral("nr_doc"), key.nrDoc } });
    SqlParams params;
    params.set(QStringLiteral("documents"), QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact)));
    const PgResult result = m_conKorlin.exec(awbsOfDocumentsSql, params);
    QStringList awbs;
    awbs.reserve(result.rowCount());
    for (int row = 0; row < result.rowCount(); ++row)
        awbs << result.text(row, 0);
    return awbs;
}

LabelBatch::Printed LabelBatch::printDocuments(const std::vector<DocumentKey>& documents, const Progress& progress)
{
    // An empty selection skips the query and ends in the same message as documents without
    // shipments.
    const QStringList awbs = documents.empty() ? QStringList() : awbsOf(documents);
    if (awbs.isEmpty())
        throw AppError(noShipmentsMessage);
    return print(awbs, progress);
}

LabelBatch::Fetched LabelBatch::fetch(const QStringList& awbs)
{
    QByteArray body;
    try {
        body = m_procAwbTerti.awbLabels(m_dmColvarin.courierAccount(), awbs);
    } catch (const CourierBusyError& e) {
        return { std::nullopt, e.message(), false };
    } catch (const CourierStatusError& e) {
        // A refusal of the request itself; a bad token or a courier out of reach would refuse each AWB alike.
        const bool refused = e.statusCode() >= 400 && e.statusCode() < 500 && e.statusCode() != 401;
        return { std::nullopt, e.message(), refused };
    } catch (const AppError& e) {
        return { std::nullopt, e.message(), false };
    }
    std::optional<PdfDocument> pdf = PdfDocument::read(body);
    // A PDF counts only with at least one page per AWB asked: 3 pages for 5 AWBs are taken as a
    // failure.
    if (pdf && pdf->pageCount() >= awbs.size())
        return { std::move(pdf), {}, true };
    QString reason;
    if (body.isEmpty())
        reason = QStringLiteral("FanCourier a trimis un raspuns gol.");
    else if (pdf)
        reason = QStringLiteral("FanCourier a trimis un PDF cu %1 pagini pentru %2 AWB-uri.")
                     .arg(pdf->pageCount())
                     .arg(awbs.size());
    else
        reason = TfProcAwbTerti::labelRefusal(QString::fromUtf8(body));
    // An empty body, a short PDF or an answer that is not a PDF all count as refused, so a chunk
    // of several AWBs is then asked one at a time.
    return { std::nullopt, reason, true };
}

LabelBatch::Printed LabelBatch::print(const QStringList& awbs, const Progress& progress)
{
    Printed printed;
    PdfMerge merged;
    const int total = int(awbs.size());
    int done = 0;
    // Without a progress callback the print never stops early.
    auto goOn = [&] {
        printed.stopped = progress && !progress(done, total);
        return !printed.stopped;
    };
    auto take = [&](const QStringList& asked, Fetched& fetched) {
        // A chunk's labels count whole; on failure each AWB asked is listed as missing with the
        // one shared reason.
        if (fetched.labels) {
            merged.append(*fetched.labels);
            printed.saved += int(asked.size());
        } else {
            for (const QString& nrAwb : asked)
                printed.missing.push_back({ nrAwb, fetched.reason });
        }
        done += int(asked.size());
    };

    for (int start = 0; start < total && !printed.stopped && goOn(); start += TfProcAwbTerti::labelsPerRequest) {
        const QStringList asked = awbs.mid(start, TfProcAwbTerti::labelsPerRequest);
        Fetched fetched = fetch(asked);
        // Single-AWB chunks, successes, and failures that are not refusals (a busy courier, a 401,
        // a server error) are taken as they are.
        if (fetched.labels || !fetched.refused || asked.size() == 1) {
            take(asked, fetched);
            continue;
        }
        // Which AWB the courier refused is not said: each is asked alone, the others' labels still come.
        for (const QString& nrAwb : asked) {
            // A stop here ends the inner loop, and printed.stopped then ends the outer one.
            if (!goOn())
                break;
            Fetched alone = fetch({ nrAwb });
            take({ nrAwb }, alone);
        }
    }
    // The final call reports done equal to total; its answer is ignored.
    if (!printed.stopped && progress)
        progress(done, total);
    // Nothing is written when no label came, leaving path empty.
    if (printed.saved > 0)
        printed.path = m_procAwbTerti.saveSelectedLabels(merged.write());
    return printed;
}

QString LabelBatch::message(const Printed& printed, bool opened)
{
    QStringList lines;
    // Only labels saved but not opened are reported; an opened file adds no line.
    if (printed.saved > 0 && !opened)
        lines << QStringLiteral("Cele %1 etichete au fost salvate in %2, dar nu exista un program care sa deschida "
                                "fisiere PDF.")
                     .arg(printed.saved)
                     .arg(QDir::toNativeSeparators(printed.path));
    if (printed.stopped)
        lines << QStringLiteral("Tiparirea a fost oprita.");
    for (const Missing& missing : printed.missing)
        lines << QStringLiteral("Eticheta AWB %1 nu a fost primita: %2").arg(missing.nrAwb, missing.reason);
    return lines.join(u'\n');
}
