/*
 * Support for the load runs: it reads the settings the bench scripts export, builds the program's
 * deployment and admin database sessions from a Config, and prepares the business database before
 * the operators start. seed has to finish before any client logs in, because it creates the
 * operators whose names operatorName returns and the documents whose numbers documentOf returns.
 * percentile summarises the timings the runs collect.
 */
#include "LoadWorld.h"

#include "db/PgConnection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

const QString kCompany = QStringLiteral("Tehno Service Nord");
const QString kTitle = QStringLiteral("wcolvarin");

// Exits with status 2 rather than throwing, so a run started outside the scripts stops before it
// opens any connection.
QString env(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) {
        std::fprintf(stderr, "%s is not set: run through scripts/bench-load or scripts/bench-chaos\n", name);
        std::exit(2);
    }
    return QString::fromUtf8(value);
}

// The directory and business databases are both reached on c.host through programPort, while
// adminConnection uses serverPort, so the program under test goes through a different port than
// the seeding and watching sessions.
DeploymentSettings programSettings(const Config& c)
{
    DeploymentSettings s;
    s.directoryHost = c.host;
    s.directoryPort = c.programPort;
    s.directoryDatabase = c.dbMob;
    s.referenceDatabase = c.dbGen;
    s.businessHost = c.host;
    s.businessPort = c.programPort;
    s.businessDatabase = c.dbBusiness;
    s.databasePassword = c.password;
    s.courierCaBundle = c.simCa;
    s.idleReleaseMs = c.idleReleaseMs;
    return s;
}

// Only sets the session parameters on con and returns the same object, so the caller can chain a
// call on it.
PgConnection& adminConnection(PgConnection& con, const Config& c, const QString& db)
{
    con.setServer(c.host);
    con.setPort(c.serverPort);
    con.setUser(QStringLiteral("korlin"));
    con.setPassword(c.password);
    con.setDatabase(db);
    con.setSslMode(SslMode::Prefer);
    return con;
}

// Pads to three digits, so client 7 gives "op007" and 42 gives "op042", the same form
// lpad(i::text, 3, '0') produces in seed for clients 1 to 999.
QString operatorName(int client)
{
    return QStringLiteral("op%1").arg(client, 3, 10, QLatin1Char('0'));
}

// Same padding as operatorName: client 7 gives "L007", the nr_doc seed gives the seventh copy.
QString documentOf(int client)
{
    return QStringLiteral("L%1").arg(client, 3, 10, QLatin1Char('0'));
}

// The deletes come before the inserts, so running seed again replaces the previous run's operators
// and documents instead of adding to them. Dependent rows go first on deletion (application links
// before operators, lines and addresses before the document) and last on insertion.
void seed(const Config& c)
{
    PgConnection mob(QStringLiteral("seed-mob")), business(QStringLiteral("seed-business"));
    adminConnection(mob, c, c.dbMob);
    adminConnection(business, c, c.dbBusiness);
    // Points the company's record at this run's host, program port and business database.
    mob.exec(QStringLiteral("update m_firma set ip = :ip, port = :port, db_name = :db where nume_firma = :n"),
             { { QStringLiteral("ip"), c.host },
               { QStringLiteral("port"), c.programPort },
               { QStringLiteral("db"), c.dbBusiness },
               { QStringLiteral("n"), kCompany } });
    const QString simAddress = c.simUrl.mid(c.simUrl.indexOf(QStringLiteral("://")) + 3);
    business.exec(QStringLiteral("update firma_servicii_web set protocol_transmisie = 'https', adresa_ip = :a where "
                                 "firma = 'Fan Courier'"),
                  { { QStringLiteral("a"), simAddress } });
    // The demo's shipments were never booked at this simulator.
    business.exec(QStringLiteral("delete from awb_terti_fan"));
    business.exec(QStringLiteral("delete from aplicatie_mob_emitent where emitent like 'op%'"));
    business.exec(QStringLiteral("delete from emitent where emitent like 'op%'"));
    for (const char* table : { "doc_poz", "doc_adr_livrare", "doc" })
        business.exec(QStringLiteral("delete from %1 where nr_doc like 'L%'").arg(QLatin1String(table)));
    // Clones one existing operator row n times and overrides only the operator name and the
    // password through the jsonb merge, so every other column is copied from the template. If the
    // template row is missing, nothing is inserted.
    business.exec(
        QStringLiteral(
            "insert into emitent select (jsonb_populate_record(null::emitent, to_jsonb(e) || jsonb_build_object("
            "'emitent', 'op' || lpad(i::text, 3, '0'), 'operator_parola', 'load'))).* from emitent e, "
            "generate_series(1, :n) i where e.emitent = 'ana.pop'"),
        { { QStringLiteral("n"), c.clients } });
    // Gives each new operator the AWB role in the application, for i from 1 to n.
    business.exec(QStringLiteral("insert into aplicatie_mob_emitent(aplicatie_mob, emitent, rol) select 'wcolvarin', "
                                 "'op' || lpad(i::text, 3, '0'), 'AWB' from generate_series(1, :n) i"),
                  { { QStringLiteral("n"), c.clients } });
    // A service sheet of the demo that the pickup form prepares without help.
    const PgResult model = business.exec(QStringLiteral(
        "select data_doc, tip_doc, nr_doc from doc d where tip_doc = 'RepServ' and data_anulare is null and exists "
        "(select 1 from doc_adr_livrare a where (a.data_doc, a.tip_doc, a.nr_doc) = (d.data_doc, d.tip_doc, "
        "d.nr_doc)) order by data_doc desc, nr_doc limit 1"));
    // Without a model there would be nothing to copy and no client would have a document, so the
    // run stops here.
    if (model.rowCount() == 0)
        throw std::runtime_error("no demo service sheet to copy");
    // The model's date, type and number identify the rows to copy in each of the three tables, and
    // n sets how many copies are made.
    const SqlParams key { { QStringLiteral("d"), model.value(0, 0) },
                          { QStringLiteral("t"), model.text(0, 1) },
                          { QStringLiteral("nr"), model.text(0, 2) },
                          { QStringLiteral("n"), c.clients } };
    // doc is inserted first, then its address and lines, which is the reverse of the deletion
    // order above.
    for (const char* table : { "doc", "doc_adr_livrare", "doc_poz" }) {
        // Each copy takes every column from the model except nr_doc, which becomes L001 to Ln, and
        // data_doc, which becomes today's date.
        business.exec(QStringLiteral("insert into %1 select (jsonb_populate_record(null::%1, to_jsonb(x) || "
                                     "jsonb_build_object('nr_doc', 'L' || lpad(i::text, 3, '0'), 'data_doc', "
                                     "current_date))).* from %1 x, generate_series(1, :n) i where x.data_doc = :d and "
                                     "x.tip_doc = :t and x.nr_doc = :nr")
                          .arg(QLatin1String(table)),
                      key);
    }
}

// Nearest rank with rounding on a sorted copy, so the caller's vector keeps its order. With 5
// values and p = 0.9, the index is 0.9 × 4 + 0.5 = 4.1, which truncates to 4 (the largest value).
// With p = 0.5 the index is 2, the median. An empty input gives 0, and the min keeps a p above 1
// inside the vector.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}
