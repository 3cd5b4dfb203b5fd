/*
 * Measures a one-month document search in the program's own window against libpq running the same
 * three statements directly, and reports the ratio of their medians. The statements come from
 * DocumentLists as named SQL and are turned into $n text and parameters by libpqText and
 * libpqParams. readDocumentLists runs the document list, then the positions and the shipments
 * keyed by the first document's date, type and number. runSearch opens a window through
 * ProgramWorld and times one first search on its own. It then alternates later searches with the
 * libpq reading and writes a row, a CPU row and a note.
 */
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "Statements.h"
#include "Timing.h"

#include "db/NamedParams.h"
#include "documents/DocumentLists.h"
#include "documents/DocumentSearch.h"

std::string libpqText(const QString& namedSql)
{
    return translateNamedParams(namedSql).sql.toStdString();
}

// Builds one parameter per placeholder name, in the order translateNamedParams reports them. A
// name absent from values becomes a NULL text parameter. When values holds the same name twice,
// the later pair wins, because the inner loop does not stop at a match.
std::vector<BarePg::Param> libpqParams(const QString& namedSql,
                                       const std::vector<std::pair<QString, BarePg::Param>>& values)
{
    std::vector<BarePg::Param> out;
    for (const QString& name : translateNamedParams(namedSql).names) {
        BarePg::Param param = nullParam(kTextOid);
        for (const auto& [key, value] : values) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                param = value;
        }
        out.push_back(param);
    }
    return out;
}

long long readDocumentLists(BarePg& pg, const QDate& dataIncep, const QDate& dataSf)
{
    // The translations are static, so each statement is translated once per process and later
    // calls only bind new parameters.
    static const std::string docsSql = libpqText(DocumentLists::dsRepServSql);
    static const std::string pozSql = libpqText(DocumentLists::dsRepServPozSql);
    static const std::string awbSql = libpqText(DocumentLists::dsAwbTertiFanSql);
    const PgResultPtr docs = pg.exec(docsSql,
                                     libpqParams(DocumentLists::dsRepServSql,
                                                 { { QStringLiteral("pTipDoc1"), textParam("RepServ") },
                                                   { QStringLiteral("pTipDoc2"), textParam("FactCI") },
                                                   { QStringLiteral("pDataIncep"), dateParam(dataIncep) },
                                                   { QStringLiteral("pDataSf"), dateParam(dataSf) } }));
    long long checksum = readEveryValue(docs.get());
    // With no document in the period there is no first row to key the other two statements, so
    // only the document list's checksum counts.
    if (PQntuples(docs.get()) == 0)
        return checksum;
    // The key is the first document row's columns 0, 1 and 2, passed as the text libpq returned.
    // The date goes with the date type so the server parses it as one.
    const std::vector<std::pair<QString, BarePg::Param>> key {
        { QStringLiteral("data_doc"), { kDateOid, PQgetvalue(docs.get(), 0, 0), false } },
        { QStringLiteral("tip_doc"), textParam(PQgetvalue(docs.get(), 0, 1)) },
        { QStringLiteral("nr_doc"), textParam(PQgetvalue(docs.get(), 0, 2)) }
    };
    checksum += readEveryValue(pg.exec(pozSql, libpqParams(DocumentLists::dsRepServPozSql, key)).get());
    checksum += readEveryValue(pg.exec(awbSql, libpqParams(DocumentLists::dsAwbTertiFanSql, key)).get());
    return checksum;
}

BarePg::Param dateParam(const QDate& date)
{
    return { kDateOid, date.toString(Qt::ISODate).toStdString(), false };
}

QDate benchAnchor(BarePg& pg)
{
    // Reads the single value of bench_meta.anchor and turns the ISO date text into a QDate, which
    // is invalid if the text is not an ISO date.
    return QDate::fromString(QString::fromStdString(pg.scalar("select anchor from bench_meta")), Qt::ISODate);
}

QDate fiftyThousandStart(BarePg& pg, const QDate& anchor)
{
    // Walks the RepServ and FactCI documents dated on or before the anchor from the newest back
    // and skips 49999 of them, so the result is the date of the 50000th such document.
    const std::string day =
        pg.scalar("select data_doc from doc where tip_doc in ('RepServ', 'FactCI') and data_doc <= $1 "
                  "order by data_doc desc offset 49999 limit 1",
                  { { kDateOid, anchor.toString(Qt::ISODate).toStdString(), false } });
    return QDate::fromString(QString::fromStdString(day), Qt::ISODate);
}

int runSearch(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    const QDate anchor = benchAnchor(pg);
    const QDate dataIncep = searchPeriodStart(anchor), dataSf = anchor;

    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    DocumentLists& lists = window.lists();
    auto search = [&] {
        lists.search(world.dmCon.glUser, world.dmCon.glUserRol, dataIncep, dataSf);
        settle();
    };
    // A new window's first search also connects and sizes the grid's columns to their contents.
    const Sample first = measure(search);
    // The grid's row count after the first search gives the document count in the report; every
    // later search covers the same period.
    const int documents = lists.dsRepServ().rowCount();
    report::progress("first search: " + formatMs(first.wallMs) + ", " + std::to_string(documents) + " documents");

    long long checksum = 0;
    auto limitSearch = [&] {
        checksum += readDocumentLists(pg, dataIncep, dataSf);
    };

    // Three warm-up pairs run and are dropped, then rounds(31) measured pairs follow. The ratio
    // divides the program's median wall time by the libpq median, so 460 ms against 400 ms gives
    // 1.15, which still meets the target.
    const Paired paired = alternate(
        3, rounds(31), [&] { return measure(search); }, [&] { return measure(limitSearch); });
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    const std::string name = "Search of one month, role \"AWB\" (" + std::to_string(documents)
        + " documents): three statements, grids ready";
    report::row("1", name, formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()),
                formatRatio(ratio), "<= 1.15x", ratio <= 1.15);
    report::cpu("1", "Search of one month", paired);
    report::note("Search: the first search of a new window (it also opens the connection and sizes the columns) took "
                 + formatMs(first.wallMs)
                 + "; the table shows the median of 31 later searches of the same period, "
                   "each against libpq running the same three statements and reading every value.");
    // The summed checksum of every limit run is printed, so the values libpq read feed an output.
    report::progress("limit checksum " + std::to_string(checksum));
    return 0;
}
