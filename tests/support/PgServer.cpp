/*
 * Controls the test PostgreSQL server through pg_ctl, using only environment variables. The pg_ctl
 * command line is split into a program and its leading arguments, and `-D` with the data directory
 * is added before each action's own arguments. Every call waits up to two minutes. A timeout, or a
 * non-zero exit where success is required, throws with pg_ctl's merged output.
 */
#include "PgServer.h"

#include <QDir>
#include <QProcess>

#include <stdexcept>

namespace {

QStringList command()
{
    return QProcess::splitCommand(qEnvironmentVariable("WCOLVARIN_TEST_PGCTL"));
}

QString dataDir()
{
    return qEnvironmentVariable("WCOLVARIN_TEST_PGDATA");
}

int pgCtl(const QStringList& arguments, bool mustSucceed = true)
{
    QStringList all = command();
    // The first word of the command is the program and the rest come before `-D`.
    const QString program = all.takeFirst();
    all << QStringLiteral("-D") << dataDir() << arguments;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, all);
    // With `mustSucceed` false, a non-zero exit code is returned to the caller instead of thrown.
    // ensureRunning() relies on this for `status`.
    if (!process.waitForFinished(120000) || (mustSucceed && process.exitCode() != 0)) {
        throw std::runtime_error("pg_ctl " + arguments.join(u' ').toStdString()
                                 + " failed: " + process.readAll().toStdString());
    }
    return process.exitCode();
}

// The server writes its log where scripts/test started it; the port is the one the tests were given.
QStringList startOptions()
{
    // `-w -t 60` waits up to 60 seconds for the server to accept connections, and `-o` passes "-p
    // PORT" to the server itself. The log goes into the parent of the data directory.
    return { QStringLiteral("-w"),
             QStringLiteral("-t"),
             QStringLiteral("60"),
             QStringLiteral("-l"),
             QDir(dataDir()).filePath(QStringLiteral("../server.log")),
             QStringLiteral("-o"),
             QStringLiteral("-p ") + qEnvironmentVariable("WCOLVARIN_TEST_PGPORT") };
}

} // namespace

namespace PgServer {

bool controllable()
{
    return !command().isEmpty() && !dataDir().isEmpty() && !qEnvironmentVariable("WCOLVARIN_TEST_PGPORT").isEmpty();
}

void stop()
{
    // Fast mode disconnects open sessions instead of waiting for them to end.
    pgCtl({ QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-m"),
            QStringLiteral("fast"), QStringLiteral("stop") });
}

void start()
{
    pgCtl(startOptions() << QStringLiteral("start"));
}

void restart()
{
    pgCtl(startOptions() << QStringLiteral("-m") << QStringLiteral("fast") << QStringLiteral("restart"));
}

void ensureRunning()
{
    // `status` exits non-zero when no server runs on the data directory, and only then is the
    // server started.
    if (pgCtl({ QStringLiteral("status") }, false) != 0)
        start();
}

} // namespace PgServer
