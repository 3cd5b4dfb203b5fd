#pragma once

// Samples the rows and the courier's records every 2 s while the operators work, because a later action often
// mends at the end what went wrong in between (the next deletion finds the AWB gone and drops its row): a row that
// pointed to a deleted AWB or order for 20 s on end (twice the longest a window may wait), and a document with two
// rows at any moment.

#include "LoadWorld.h"

#include <QString>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

class BareHttp;
class PgConnection;

class RowWatch
{
public:
    struct Stretch
    {
        QString number; // the AWB or order the row pointed to
        QString what; // "doc: AWB n deleted"
        qint64 firstMs = 0;
        qint64 lastMs = 0;
    };

    explicit RowWatch(const Config& config);

    void start();
    void stop();

    static constexpr qint64 kPersistMs = 20000;
    std::vector<Stretch> persisted;
    std::set<QString> doubledDocuments;
    int samples = 0;

private:
    void run();
    void sample(PgConnection& business, BareHttp& http);
    void mark(std::set<QString>& seen, qint64 now, const QString& number, const QString& what);
    void close(const Stretch& stretch);

    const Config& m_config;
    std::thread m_thread;
    std::atomic_bool m_stop = false;
    std::map<QString, Stretch> m_open;
};
