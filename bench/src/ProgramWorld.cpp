/*
 * Turns a BenchEnv into deployment settings and courier options, builds the ProgramWorld's modules
 * and windows on them, then sets the session fields and the simulator account on the modules.
 */
#include "ProgramWorld.h"

#include "BenchEnv.h"
#include "SimControl.h"

#include <QCoreApplication>

// The directory and business connections share env.pgHost and env.pgPort, so pointing those at the
// delay proxy sends both through it.
DeploymentSettings benchSettings(const BenchEnv& env)
{
    DeploymentSettings settings;
    settings.directoryHost = QString::fromStdString(env.pgHost);
    settings.directoryPort = env.pgPort;
    settings.referenceDatabase = QString::fromStdString(env.referenceDb);
    settings.businessHost = QString::fromStdString(env.pgHost);
    settings.businessPort = env.pgPort;
    settings.businessDatabase = QString::fromStdString(env.businessDb);
    settings.databasePassword = QString::fromStdString(env.pgPassword);
    settings.courierCaBundle = QString::fromStdString(env.simCa);
    return settings;
}

namespace {

CourierOptions courierOptionsFor(const BenchEnv& env)
{
    CourierOptions options;
    options.http.caBundle = QString::fromStdString(env.simCa);
    return options;
}

} // namespace

// Members are initialised in their header order, not this list's order: dmCon comes before
// dmColvarin, which takes dmCon.conKorlin, and messages, fileOpener and pickupForm come before
// windows, which takes references to them.
ProgramWorld::ProgramWorld(const BenchEnv& env)
    : dmCon(benchSettings(env))
    , dmColvarin(dmCon.conKorlin)
    , procAwbTerti(courierOptionsFor(env))
    , windows(dmCon, dmColvarin, procAwbTerti, messages, pickupForm, fileOpener)
    , fRepServCauta(windows.fRepServCauta)
    , fUrmarireFan(windows.fUrmarireFan)
{
    dmCon.glUser = QStringLiteral("ana.pop");
    dmCon.glDataBase = dmCon.conKorlin.database();
    dmCon.glUserRol = QStringLiteral("AWB");
    dmColvarin.glBaseUrl = QString::fromStdString(env.simUrl);
    dmColvarin.glUserFan = QString::fromLatin1(SimControl::user);
    dmColvarin.glPassFan = QString::fromLatin1(SimControl::pass);
    dmColvarin.glClientIdOcazional = QString::fromLatin1(SimControl::clientId);
}

void settle()
{
    QCoreApplication::processEvents();
}
