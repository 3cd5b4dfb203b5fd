#pragma once

// What the parts of the chaos run share: its options, and the record of what the operators did and were told.

#include <QDateTime>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

struct ChaosOptions
{
    quint64 seed = 1;
    int requestLimitMs = 8000;
    QString recordDir;
    QString restartPg; // shell commands; empty: that fault is not injected
    QString restartBouncer;
    int pgRestarts = -1; // below 0: one per 150 s of the run, at least one
    int bouncerRestarts = 1;
    int pauseMinMs = 300;
    int pauseMaxMs = 1500;
    int faultGapMinMs = 500;
    int faultGapMaxMs = 2500;
};

inline qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// One message the program gave an operator: "error", "information", "question-yes" or "question-no" (the question
// and the operator's answer).
struct Said
{
    int client = 0;
    qint64 actionId = 0;
    QString action;
    qint64 timeMs = 0;
    QString kind;
    QString text;
};

struct ActionDone
{
    int client = 0;
    qint64 actionId = 0;
    QString kind;
    qint64 startMs = 0;
    qint64 endMs = 0;
    double longestStretchMs = 0;
    bool ok = true;
};

struct Journal
{
    std::mutex mutex;
    std::vector<Said> said;
    std::vector<ActionDone> actions;
    std::map<QString, int> tokenOwners; // bearer token -> client
    std::atomic<int> finished = 0;
};
