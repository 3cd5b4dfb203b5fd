#pragma once

#include "courier/CourierJournal.h"

#include <QDate>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class TdmCon;

// The courier journal: every exchange with the courier as one JSON line in the day's file
// "jurnal-fancourier-<yyyy-mm-dd>.jsonl", the password and the token masked. The caller only queues a small record;
// a thread of the journal's own formats and writes it, so a journal never slows an action, and one that cannot be
// written is skipped with a single warning. Lines queued before the journal is destroyed are all written, unless
// the writer fell so far behind that the queue was full: then the oldest are dropped and one line says how many.
// Files older than keepDays are removed at the start and again every `cleanUpEvery` while the journal is open.
class FanJournal final : public CourierJournal
{
public:
    static constexpr int keepDays = 31;
    static constexpr qsizetype answerLimitBytes = 65536; // 64 KB
    static const QString mask;
    // Once woken by a line, the writer lets others gather this long, or until this many wait.
    static constexpr std::chrono::milliseconds writeInterval { 200 };
    static constexpr std::size_t wakeAtLines = 64;
    // Lines waiting for the writer, at most; a stuck disk costs this much memory and no more.
    static constexpr std::size_t queueLimit = 10000;
    static constexpr std::chrono::hours cleanUpDaily { 24 };

    // `dmCon`, when given, names the operator and the company of every line (read on the caller's thread).
    explicit FanJournal(QString folder, const TdmCon* dmCon = nullptr,
                        std::chrono::milliseconds cleanUpEvery = cleanUpDaily);
    ~FanJournal() override;
    FanJournal(const FanJournal&) = delete;
    FanJournal& operator=(const FanJournal&) = delete;

    const QString& folder() const { return m_folder; }
    static QString fileName(const QDate& day);
    QString filePath(const QDate& day) const;

    void record(CourierExchange exchange) override;
    // Returns once every line queued so far is written (or skipped) and the start's clean-up is done.
    void flush();

    struct Entry
    {
        CourierExchange exchange;
        QString operatorName;
        QString company;
    };
    // The line of one entry, without its line feed.
    static QByteArray line(const Entry& entry);
    // The line that stands for `count` lines dropped from a full queue.
    static QByteArray lostLinesLine(quint64 count, qint64 timeMs);

private:
    struct Writer;

    void run();

    QString m_folder;
    const TdmCon* m_dmCon;
    std::chrono::milliseconds m_cleanUpEvery;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Entry> m_queue;
    quint64 m_queued = 0;
    quint64 m_handled = 0;
    quint64 m_flushTo = 0; // a flush waits for the lines up to this one
    quint64 m_lost = 0; // dropped from a full queue since the writer last looked
    bool m_cleaned = false;
    bool m_stopping = false;
    std::thread m_thread;
};
