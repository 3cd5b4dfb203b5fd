/*
 * Times the program's "Gaseste" look-up, the find and the choice of where to land, against the
 * same statement run bare through libpq with every value read, for two inputs: an AWB number and a
 * fragment of a partner's name. runFind opens both connections and picks the inputs from the data
 * itself. measureFind then alternates the two sides and reports the median wall times, their ratio
 * and the CPU figures. The row passes on the program's own time against a fixed number of
 * milliseconds, not on the ratio.
 */
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "Statements.h"
#include "Timing.h"

#include "db/PgConnection.h"
#include "documents/ShipmentFind.h"

namespace {

// PostgreSQL's type OID for int4, sent with the integer parameters so the server sees them typed
// as the program's driver would.
constexpr Oid kInt4Oid = 23;

BarePg::Param intParam(int value)
{
    return { kInt4Oid, std::to_string(value), false };
}

// The look-up as libpq alone runs it: the one statement, every value read.
long long bareFind(BarePg& pg, const std::string& text)
{
    // Converted once, on the first call, and reused by every later round, so the conversion's cost
    // stays out of the timed limit.
    static const std::string sql = libpqText(ShipmentFind::findSql);
    // The document types and both limits are the program's own constants, so both sides run an
    // identical query with identical values.
    const PgResultPtr rows =
        pg.exec(sql,
                libpqParams(ShipmentFind::findSql,
                            { { QStringLiteral("pText"), textParam(text) },
                              { QStringLiteral("pMinNume"), intParam(ShipmentFind::minNameLength) },
                              { QStringLiteral("pMaxRows"), intParam(ShipmentFind::maxRows) },
                              { QStringLiteral("pTipDoc1"), textParam("RepServ") },
                              { QStringLiteral("pTipDoc2"), textParam("FactCI") } }));
    // The value read is folded into the caller's checksum, which is printed, so the reading has a
    // visible result.
    return readEveryValue(rows.get());
}

// number names the report row; targetMs is the absolute bound the program's median wall time must
// stay under for the row to pass.
void measureFind(const char* number, const std::string& what, const std::string& target, double targetMs,
                 PgConnection& conKorlin, BarePg& pg, const std::string& text)
{
    const QString qText = QString::fromStdString(text);
    ShipmentFind::Result result;
    ShipmentFind::Landing landing;
    // Captures by reference so the last run's rows and landing feed the row's description.
    auto program = [&] {
        result = ShipmentFind::find(conKorlin, QStringLiteral("AWB"), qText);
        landing = ShipmentFind::landingOf(result, qText);
    };
    long long checksum = 0;
    auto limit = [&] {
        checksum += bareFind(pg, text);
    };
    const Paired paired = alternate(
        3, rounds(31), [&] { return measure(program); }, [&] { return measure(limit); });
    const double programMs = paired.program.medianWall();
    // For example, 12 ms against a limit of 8 ms gives 1.5, reported but not judged.
    const double ratio = programMs / paired.limit.medianWall();
    const std::string name = "\"Gaseste\" " + what + " \"" + text + "\" across the three years ("
        + std::to_string(result.rows.rowCount()) + " rows, "
        + (landing.kind == ShipmentFind::Landing::Kind::Document ? "one document" : "a choice of documents")
        + "): the look-up and the choice of where to land";
    report::row(number, name, formatMs(programMs), formatMs(paired.limit.medianWall()), formatRatio(ratio), target,
                programMs <= targetMs);
    report::cpu(number, "\"Gaseste\" " + what, paired);
    report::progress("limit checksum " + std::to_string(checksum));
}

} // namespace

int runFind(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    PgConnection conKorlin(QStringLiteral("bench"));
    conKorlin.setServer(QString::fromStdString(env.pgHost));
    conKorlin.setPort(env.pgPort);
    conKorlin.setDatabase(QString::fromStdString(env.businessDb));
    conKorlin.setUser(QStringLiteral("korlin"));
    conKorlin.setPassword(QString::fromStdString(env.pgPassword));
    // The program's connection insists on SSL.
    conKorlin.setSslMode(SslMode::Require);

    // An AWB of last year, and a part of a partner's name as an operator types it: lower case, no diacritics.
    const std::string awb =
        pg.scalar("select nr_awb from awb_terti_fan order by data_ins_awb desc offset 20000 limit 1");
    const std::string partner =
        pg.scalar("select partener from doc where partener is not null order by data_doc desc offset 1000 limit 1");
    // Lower-cased, then cut to six characters and trimmed, so a cut ending in a space loses it:
    // "Dan & Co" becomes "dan &".
    const QString fragment = QString::fromStdString(partner).toLower().left(6).trimmed();

    // The AWB look-up must stay under 20 ms, the name fragment under 150 ms.
    measureFind("11a", "by an AWB number", "<= 20 ms", 20, conKorlin, pg, awb);
    measureFind("11b", "by a part of a partner's name", "<= 150 ms", 150, conKorlin, pg, fragment.toStdString());
    report::note("\"Gaseste\": the limit runs the same statement bare through libpq and reads every value; the target "
                 "is the program's own time.");
    return 0;
}
