/*
 * Checks how DeploymentSettings::loadFrom reads the deployment ini file. Each case writes a small
 * file holding a directory host plus one key under test and loads it. The test then either
 * compares the parsed value or checks that loadError names the offending key with its section. A
 * missing file must produce an error that carries its path.
 */
#include "core/DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes a wColvarin.ini holding `text` and reads it as the program does. Each call has a file of its own:
// QSettings keeps a file it read while its size and time look unchanged.
DeploymentSettings settingsFromIni(const QTemporaryDir& dir, const QByteArray& text)
{
    // Static, so numbers keep rising across every call in the process; the third call, for
    // example, writes under 3/wColvarin.ini, and no two loads ever share a path.
    static int written = 0;
    const QString path = dir.filePath(QStringLiteral("%1/wColvarin.ini").arg(++written));
    QFile file(path);
    // mkpath creates the numbered subdirectory first. A failed open or a short write records a
    // test failure, but loading still goes on with whatever is on disk.
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text) != text.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.close();
    return DeploymentSettings::loadFrom(path);
}

// An empty line leaves the key out and a blank value counts as unset, so both give the default of
// 120. Surrounding spaces are trimmed and 86400 is the largest value accepted. Zero, negatives,
// units and fractions make the whole file refused.
TEST(DeploymentFile, CourierRequestTimeoutIsWholeSecondsWithinADay)
{
    struct Case
    {
        const char* line;
        int seconds; // 0: the file is refused
    };
    const Case cases[] = {
        { "", 120 },
        { "request_timeout=", 120 },
        { "request_timeout=2", 2 },
        { "request_timeout= 300 ", 300 },
        { "request_timeout=86400", 86400 },
        { "request_timeout=0", 0 },
        { "request_timeout=-5", 0 },
        { "request_timeout=86401", 0 },
        { "request_timeout=2m", 0 },
        { "request_timeout=1.5", 0 },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const DeploymentSettings settings =
            settingsFromIni(dir, QByteArray("[directory]\nhost=db.example.local\n[courier]\n") + c.line + "\n");
        // Only a positive expectation means the load must succeed with that exact value; every
        // other case only needs the error to name courier/request_timeout.
        if (c.seconds > 0) {
            EXPECT_EQ(settings.loadError, QString()) << settings.loadError.toStdString();
            EXPECT_EQ(settings.courierRequestTimeoutSec, c.seconds);
        } else {
            EXPECT_TRUE(settings.loadError.contains(QStringLiteral("courier/request_timeout")))
                << settings.loadError.toStdString();
        }
    }
}

TEST(DeploymentFile, IdleReleaseIsReadInWholeSeconds)
{
    struct Case
    {
        const char* line; // under [database]; empty: no such key
        qint64 expectedMs; // -1: the file is refused
    };
    // Seconds are stored as milliseconds, so 45 gives 45000, and a missing key gives 300000. Zero
    // is accepted here, unlike the courier timeout.
    const Case cases[] = {
        { "", 300000 },
        { "idle_release=0", 0 },
        { "idle_release=45", 45000 },
        { "idle_release= 600 ", 600000 },
        { "idle_release=abc", -1 },
        { "idle_release=-5", -1 },
        { "idle_release=1.5", -1 },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const DeploymentSettings settings =
            settingsFromIni(dir, QByteArray("[directory]\nhost=127.0.0.1\n[database]\npassword=x\n") + c.line + "\n");
        // The sentinel is -1 rather than 0 because zero is a valid value for this key.
        if (c.expectedMs >= 0) {
            EXPECT_TRUE(settings.loadError.isEmpty()) << settings.loadError.toStdString();
            EXPECT_EQ(settings.idleReleaseMs, c.expectedMs);
        } else {
            EXPECT_TRUE(settings.loadError.contains(QStringLiteral("database/idle_release")))
                << settings.loadError.toStdString();
        }
    }
}

TEST(DeploymentFile, AMissingFileIsAMessageNamingIt)
{
    const DeploymentSettings settings = DeploymentSettings::loadFrom(QStringLiteral("/nonexistent/wColvarin.ini"));
    EXPECT_FALSE(settings.loadError.isEmpty());
    EXPECT_TRUE(settings.loadError.contains(QStringLiteral("/nonexistent/wColvarin.ini")))
        << settings.loadError.toStdString();
}

} // namespace
