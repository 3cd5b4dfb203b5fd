#pragma once

// What the load runs share: their settings, the program's deployment for them, and the seeded databases.

#include "core/DeploymentSettings.h"

#include <QString>

#include <vector>

class PgConnection;

extern const QString kCompany;
extern const QString kTitle;

// The value of an environment variable that scripts/bench-load or scripts/bench-chaos sets; exits when unset.
QString env(const char* name);

struct Config
{
    QString host;
    int serverPort = 0;
    int programPort = 0;
    QString password;
    QString dbMob;
    QString dbGen;
    QString dbBusiness;
    QString simUrl;
    QString simCa;
    int clients = 1;
    int seconds = 60;
    qint64 idleReleaseMs = 0;
    int pauseMinMs = 2000;
    int pauseMaxMs = 5000;
};

DeploymentSettings programSettings(const Config& c);
// A session as the cluster's owner, straight to the server (not through the pooler).
PgConnection& adminConnection(PgConnection& con, const Config& c, const QString& db);
QString operatorName(int client);
QString documentOf(int client);

// The demo company, its operators op001..opN (password "load"), and per operator one service sheet of today's
// date copied from a demo document; the company and the courier point where this run says.
void seed(const Config& c);

double percentile(std::vector<double> values, double p);
