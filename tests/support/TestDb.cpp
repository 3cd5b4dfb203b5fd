/*
 * Connects the tests to the PostgreSQL cluster that the test script starts. It reads the cluster
 * once from environment variables, clones the directory and business databases into copies named
 * after the process id, and drops those copies at process exit. TestDb keeps one connection to
 * each copy, empties their tables and seeds a minimal company, operator, application and courier
 * configuration. TestCluster::get must run before a connection is configured, because it rewrites
 * the database names to the private copies.
 */
#include "TestDb.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstdlib>
#include <stdexcept>

namespace {

QString env(const char* name)
{
    // An unset variable and one set to an empty value are rejected alike, with the same exception
    // naming the variable.
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: run the tests through ./scripts/test");
    return QString::fromUtf8(value);
}

void configure(PgConnection& connection, const TestCluster& cluster, const QString& database)
{
    connection.setServer(cluster.host);
    connection.setPort(cluster.port);
    connection.setUser(cluster.user);
    connection.setPassword(cluster.password);
    connection.setDatabase(database);
    // Prefer uses TLS when the server offers it and otherwise connects in plain text.
    connection.setSslMode(SslMode::Prefer);
}

// :keep is replaced as text before the block runs. Each remaining public table is truncated with
// cascade, so tables referring to it are emptied as well.
const QString kTruncateAll = QStringLiteral(
    "do $$ declare r record; begin "
    "for r in select tablename from pg_tables where schemaname = 'public' and tablename <> all(:keep) loop "
    "execute format('truncate table %I cascade', r.tablename); end loop; end $$;");

// Each test process works on copies of its own, so tests run side by side without seeing each other's rows.
void makePrivateCopies(TestCluster& c)
{
    // Static so that the exit handler below can still reach the connection after this function
    // returns. It connects to the reference database, which is never copied, so it is not attached
    // to either template.
    static PgConnection admin(QStringLiteral("admin"));
    configure(admin, c, c.dbGen);
    // For process id 4242, a business database named biz gets the copy biz_p4242.
    const QString suffix = QStringLiteral("_p%1").arg(QCoreApplication::applicationPid());
    for (QString* db : { &c.dbMob, &c.dbBusiness }) {
        const QString copy = *db + suffix;
        // A copy left behind by an earlier process with the same id is dropped first. With
        // (force), the drop ends any sessions still connected to it.
        admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(copy));
        // Each copy is made from the database the script prepared, so it starts with that
        // database's schema and rows.
        admin.exec(QStringLiteral("create database %1 template %2").arg(copy, *db));
        *db = copy;
    }
    // Filled after the loop, when the fields already hold the copy names. Static, because the exit
    // lambda captures nothing and can only read it this way.
    static const QStringList copies { c.dbMob, c.dbBusiness };
    // Errors during the drop at exit are swallowed, because an exception leaving an atexit handler
    // would terminate the process.
    std::atexit([] {
        try {
            for (const QString& db : copies)
                admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(db));
        } catch (...) { }
    });
}

} // namespace

const TestCluster& TestCluster::get()
{
    // The lambda runs once per process, so the copies are made once however many tests call get.
    static const TestCluster cluster = [] {
        TestCluster c;
        c.host = env("WCOLVARIN_TEST_PGHOST");
        c.port = env("WCOLVARIN_TEST_PGPORT").toInt();
        c.user = env("WCOLVARIN_TEST_PGUSER");
        c.password = env("WCOLVARIN_TEST_PGPASSWORD");
        c.dbMob = env("WCOLVARIN_TEST_DB_MOB");
        c.dbGen = env("WCOLVARIN_TEST_DB_GEN");
        c.dbBusiness = env("WCOLVARIN_TEST_DB_BUSINESS");
        c.erpDir = env("WCOLVARIN_TEST_ERP_DIR");
        // Only the exact value "1" routes the program through the pooler.
        c.throughPooler = qgetenv("WCOLVARIN_TEST_THROUGH_POOLER") == "1";
        // The pooler port variable is required only when the pooler is on. Seeding connections
        // keep using port either way.
        c.programPort = c.throughPooler ? env("WCOLVARIN_TEST_POOLER_PORT").toInt() : c.port;
        makePrivateCopies(c);
        return c;
    }();
    return cluster;
}

DeploymentSettings TestCluster::settings() const
{
    DeploymentSettings s;
    s.directoryHost = host;
    // Both the directory and the business settings use programPort, so all of the program's
    // connections go through the pooler whenever one is configured.
    s.directoryPort = programPort;
    s.directoryDatabase = dbMob;
    s.referenceDatabase = dbGen;
    s.businessHost = host;
    s.businessPort = programPort;
    s.businessDatabase = dbBusiness;
    s.databasePassword = password;
    return s;
}

TestDb::TestDb()
{
    const TestCluster& cluster = TestCluster::get();
    configure(m_mob, cluster, cluster.dbMob);
    configure(m_business, cluster, cluster.dbBusiness);
}

void TestDb::resetAll()
{
    // DO blocks take no parameters, so the list of tables to keep is spelled in the text.
    const QString business = QString(kTruncateAll).replace(QStringLiteral(":keep"), QStringLiteral("'{}'::text[]"));
    m_business.exec(business);
    // On the directory database only m_firma is emptied.
    m_mob.exec(QStringLiteral("truncate table m_firma ;"));
}

void TestDb::seedWorld(const World& w)
{
    const TestCluster& cluster = TestCluster::get();
    // The company row points the program at the business copy through programPort, the same port
    // that the program's settings use.
    m_mob.exec(QStringLiteral("insert into m_firma(nume_firma, ip, port, db_name, activ, m_site, pw_hash_type) "
                              "values(:n, :ip, :port, :db, true, false, null)"),
               { { QStringLiteral("n"), w.company },
                 { QStringLiteral("ip"), cluster.host },
                 { QStringLiteral("port"), cluster.programPort },
                 { QStringLiteral("db"), cluster.dbBusiness } });
    m_business.exec(
        QStringLiteral("insert into emitent(emitent, operator_parola, eu_punct_lucru) values(:u, :p, 'SEDIU')"),
        { { QStringLiteral("u"), w.user }, { QStringLiteral("p"), w.password } });
    m_business.exec(QStringLiteral("insert into aplicatie_mob(aplicatie_mob, activ) values(:a, true)"),
                    { { QStringLiteral("a"), w.appTitle } });
    // With an empty role no link row is written, so the operator has no role for this application.
    if (!w.role.isEmpty()) {
        m_business.exec(
            QStringLiteral("insert into aplicatie_mob_emitent(aplicatie_mob, emitent, rol) values(:a, :u, :r)"),
            { { QStringLiteral("a"), w.appTitle }, { QStringLiteral("u"), w.user }, { QStringLiteral("r"), w.role } });
    }
    m_business.exec(QStringLiteral("insert into localit(localit, judet) values('Bucuresti', 'Bucuresti')"));
    m_business.exec(
        QStringLiteral("insert into eu(eu, telefon, email_adr, adresa, localit) values('FIRMA TEST SRL', '0211234567', "
                       "'office@firmatest.ro', 'Str. Fabricii 1', 'Bucuresti')"));
    m_business.exec(QStringLiteral(
        "insert into eu_punct_lucru(eu_punct_lucru, localit, strada, nr_strada, bloc, scara, etaj, apartament, "
        "cod_postal, tip_punct_lucru) values('SEDIU', 'Bucuresti', 'Str. Fabricii', '1', 'B1', 'A', '2', '7', "
        "'060001', 'sediu')"));
    const qsizetype schemeEnd = w.courierBaseUrl.indexOf(QStringLiteral("://"));
    // The contractual client id written here is the same id that the web service row below stores
    // as its client_id.
    m_business.exec(QStringLiteral("insert into config_awb_terti_fan(user_name, user_pass, client_id_ocazional, "
                                   "client_id_contractual_asociat, user_name_contractual) values(:u, :p, :c, "
                                   "'9000001', 'FIRMA TEST CONTRACT')"),
                    { { QStringLiteral("u"), w.courierUser },
                      { QStringLiteral("p"), w.courierPass },
                      { QStringLiteral("c"), w.courierClientId } });
    m_business.exec(QStringLiteral("insert into firma_servicii_web(firma, client_id, user_name, protocol_transmisie, "
                                   "adresa_ip, eu_punct_lucru) values('Fan Courier', '9000001', :u, :proto, :addr, "
                                   "'SEDIU')"),
                    { { QStringLiteral("u"), w.courierUser },
                      { QStringLiteral("proto"), w.courierBaseUrl.left(schemeEnd) },
                      { QStringLiteral("addr"), w.courierBaseUrl.mid(schemeEnd + 3) } });
}

QString TestDb::scalar(const QString& sql)
{
    const PgResult result = m_business.exec(sql);
    // A result with no rows or no columns gives an empty string.
    return result.rowCount() > 0 && result.columnCount() > 0 ? result.text(0, 0) : QString();
}
