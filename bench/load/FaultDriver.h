#pragma once

// The faults, one at a time: a scripted answer waits at the simulator for the next request of its route and counts
// once that request took it; PostgreSQL and PgBouncer restart at times drawn up front.

#include "BareHttp.h"
#include "ChaosRecords.h"
#include "LoadWorld.h"

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

class CommitFaultProxy;
class QElapsedTimer;

class FaultDriver
{
public:
    FaultDriver(const Config& config, const ChaosOptions& options, qint64 runMs, CommitFaultProxy& commits);

    std::map<std::string, int> fired;
    std::map<std::string, int> firedByRoute;

    // Injects faults until the run's time on `clock` is up, then stops them.
    void run(const QElapsedTimer& clock);
    // No scripted answer is left for the checks.
    void stop();

private:
    qint64 gap();
    int pending(const std::string& kind);
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(m_random)];
    }
    // The fault scripted and its route; both empty when none could be.
    std::pair<std::string, std::string> inject();
    bool setListingWithoutTime(bool on);
    void curlDelete(const std::string& url);

    const Config& m_config;
    const ChaosOptions& m_options;
    qint64 m_runMs;
    CommitFaultProxy& m_commits;
    std::chrono::steady_clock::time_point m_dayOnlyUntil;
    std::mt19937_64 m_random;
    BareHttp m_http;
};
