/*
 * Times the labels of 200 shipments saved into one PDF by the program's LabelBatch against
 * bareLabels, which makes the same label requests through BareHttp and merges the answers with
 * qpdf. The simulator is reset and the AWBs are created before the courier's latency is raised, so
 * only the timed requests carry it. Each round of either side is checked for exactly 200 pages and
 * throws otherwise. The two sides alternate, and the row passes when the program's median wall
 * time is within 1.15 times the limit's.
 */
#include "BareHttp.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "SimControl.h"
#include "Timing.h"

#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"
#include "documents/LabelBatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kLabels = 200;
constexpr int kCourierMs = 50;

// The same requests as the program's, with one libcurl handle; the answers read and merged with qpdf as its
// documentation shows, written to a temporary name and renamed. Returns the merged pages.
int bareLabels(BareHttp& http, const std::string& url, const std::string& token, const std::vector<std::string>& awbs,
               const std::string& path)
{
    // Both the response bodies and the parsed sources must outlive the write: each source reads
    // from its body's memory, and the merged pages still refer to the sources' objects until the
    // writer copies them.
    std::vector<std::string> bodies;
    std::vector<std::unique_ptr<QPDF>> sources;
    QPDF merged;
    // Starts a document with no pages, to which every answer's pages are appended.
    merged.emptyPDF();
    QPDFPageDocumentHelper mergedPages(merged);
    const std::size_t perRequest = TfProcAwbTerti::labelsPerRequest;
    // One body per request, 4 for 200 AWBs at 50 each; reserving stops the vector from moving the
    // strings qpdf is reading.
    bodies.reserve((awbs.size() + perRequest - 1) / perRequest);
    for (std::size_t start = 0; start < awbs.size(); start += perRequest) {
        // One request per group of perRequest AWBs; each number goes in as an "awbs[]" parameter
        // with the brackets percent-encoded.
        std::string query = url + "/awb/label?clientId=" + SimControl::clientId;
        for (std::size_t i = start; i < std::min(awbs.size(), start + perRequest); ++i)
            query += "&awbs%5B%5D=" + awbs[i];
        query += "&pdf=1&language=ro";
        BareHttp::Reply reply = http.get(query, { "Authorization: Bearer " + token });
        if (reply.status != 200)
            throw std::runtime_error("label request: HTTP " + std::to_string(reply.status));
        bodies.push_back(std::move(reply.body));
        auto source = std::make_unique<QPDF>();
        source->processMemoryFile("label", bodies.back().data(), bodies.back().size());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
            mergedPages.addPage(page, false);
        sources.push_back(std::move(source));
    }
    // The file appears under its real name only once written whole; on POSIX the rename replaces
    // the previous round's file.
    const std::string temporary = path + ".tmp";
    QPDFWriter writer(merged, temporary.c_str());
    writer.write();
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("rename failed: " + path);
    return int(mergedPages.getAllPages().size());
}

// Reads a saved file back to count its pages, the check the program's print must pass.
int pagesOf(const QString& path)
{
    QPDF pdf;
    pdf.processFile(path.toLocal8Bit().constData());
    return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

} // namespace

// The labels of 200 shipments in one PDF, the courier 50 ms away: the program's print (requests of 50, each answer
// read for its pages, merged, written whole and renamed) against the same requests made with bare libcurl and merged
// with bare qpdf.
int runLabels(const BenchEnv& env)
{
    SimControl sim(env);
    sim.reset();
    const std::string token = sim.login();
    std::vector<std::string> awbs;
    QStringList programAwbs;
    for (int i = 0; i < kLabels; ++i) {
        awbs.push_back(sim.createAwb(token, i));
        programAwbs << QString::fromStdString(awbs.back());
    }
    // From here every courier request waits 50 ms; it is set back to 0 once the timing is done.
    sim.setLatency(kCourierMs);

    QTemporaryDir folder;
    CourierOptions options;
    options.http.caBundle = QString::fromStdString(env.simCa);
    options.labelDirectory = folder.path();
    // The print reads no table: its connection is never opened.
    PgConnection conKorlin(QStringLiteral("conKorlin"));
    TdmColvarin dmColvarin(conKorlin);
    dmColvarin.glBaseUrl = QString::fromStdString(env.simUrl);
    dmColvarin.glUserFan = QString::fromLatin1(SimControl::user);
    dmColvarin.glPassFan = QString::fromLatin1(SimControl::pass);
    dmColvarin.glClientIdOcazional = QString::fromLatin1(SimControl::clientId);
    TfProcAwbTerti procAwbTerti(options);
    LabelBatch batch(conKorlin, dmColvarin, procAwbTerti);

    auto program = [&] {
        LabelBatch::Printed printed;
        const Sample sample = measure([&] {
            // As the window's progress does between requests.
            printed = batch.print(programAwbs, [](int, int) {
                QCoreApplication::processEvents();
                return true;
            });
        });
        // Every label saved, none missing, and the file really holding 200 pages, or the round is
        // not counted.
        if (printed.saved != kLabels || !printed.missing.empty() || pagesOf(printed.path) != kLabels)
            throw std::runtime_error("the print did not save every label");
        return sample;
    };
    BareHttp http(env.simCa);
    const std::string barePath = folder.filePath(QStringLiteral("bare.pdf")).toStdString();
    // Every bare round writes the same path, and the rename replaces the previous round's file.
    auto bare = [&] {
        int pages = 0;
        const Sample sample = measure([&] { pages = bareLabels(http, env.simUrl, token, awbs, barePath); });
        if (pages != kLabels)
            throw std::runtime_error("the bare merge lost pages");
        return sample;
    };

    report::progress("labels of " + std::to_string(kLabels) + " shipments, courier " + std::to_string(kCourierMs)
                     + " ms");
    const Paired paired = alternate(1, rounds(9), program, bare);
    sim.setLatency(0);
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    // Ceiling division: 200 labels at 50 per request give 4 requests.
    const int requests = (kLabels + TfProcAwbTerti::labelsPerRequest - 1) / TfProcAwbTerti::labelsPerRequest;
    report::row("9",
                "The labels of " + std::to_string(kLabels) + " shipments in one PDF, courier "
                    + std::to_string(kCourierMs) + " ms (" + std::to_string(requests)
                    + " label requests, the answers read and merged, the file written and renamed)",
                formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                "<= 1.15x", ratio <= 1.15);
    report::cpu("9", "The labels of " + std::to_string(kLabels) + " shipments in one PDF", paired);
    report::note(
        "Labels: " + std::to_string(paired.program.size()) + " prints and " + std::to_string(paired.limit.size())
        + " bare runs, alternating, after one warm-up of each; the limit makes the same " + std::to_string(requests)
        + " requests with one libcurl handle and merges the answers with qpdf (QPDF, QPDFPageDocumentHelper, "
          "QPDFWriter) into a file written under a temporary name and renamed. The merged file holds "
        + std::to_string(QFile(QString::fromStdString(barePath)).size() / 1024) + " KiB.");
    return 0;
}
