#include "ChaosRun.h"

#include "BareHttp.h"
#include "CommitFaultProxy.h"
#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "core/UserAction.h"
#include "courier/CourierWait.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"
#include "db/TdmCon.h"
#include "documents/DocumentLists.h"
#include "documents/DocumentSearch.h"
#include "documents/ShipmentActions.h"
#include "login/LoginProcess.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"
#include "verification/FanDayCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace {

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

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The longest stretch of one action during which the operator's window could not answer: one courier transfer, or
// the work between two of them.
struct Stretch
{
    QElapsedTimer timer;
    double longestMs = 0;

    void begin()
    {
        timer.start();
        longestMs = 0;
    }
    void mark()
    {
        if (!timer.isValid())
            return;
        longestMs = std::max(longestMs, timer.nsecsElapsed() / 1e6);
        timer.restart();
    }
};

thread_local Stretch t_stretch;

// Runs every courier transfer inline, as the load tool always did, and closes a stretch before and after it.
class TimedWait : public CourierWait
{
public:
    void run(const CourierOperation&, const Transfer& transfer) override
    {
        t_stretch.mark();
        const std::atomic_bool never { false };
        try {
            transfer(never);
        } catch (...) {
            t_stretch.mark();
            throw;
        }
        t_stretch.mark();
    }
};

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

// A step the client could not take for a reason of its own (its document not listed): not the program's message.
class Skipped : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

constexpr int kDocumentsPerClient = 3;

const char* const kCycle[] = { "search", "generate", "refresh", "label", "delete", "verify" };

class ChaosClient : public QObject
{
public:
    ChaosClient(int number, const Config& config, const ChaosOptions& options, Journal& journal, qint64 deadlineMs)
        : m_number(number)
        , m_config(config)
        , m_options(options)
        , m_journal(journal)
        , m_deadlineMs(deadlineMs)
        , m_random(options.seed * 1000003ULL + static_cast<quint64>(number))
    { }

    void start()
    {
        m_settings = programSettings(m_config);
        m_dmCon = std::make_unique<TdmCon>(m_settings);
        m_dmColvarin = std::make_unique<TdmColvarin>(m_dmCon->conKorlin);
        CourierOptions courier;
        courier.http.caBundle = m_config.simCa;
        courier.http.connectTimeoutMs = m_options.requestLimitMs;
        courier.http.readTimeoutMs = m_options.requestLimitMs;
        courier.http.requestTimeoutMs = m_options.requestLimitMs;
        courier.labelDirectory = QDir(m_options.recordDir).filePath(QStringLiteral("labels/") + operatorName(m_number));
        QDir().mkpath(courier.labelDirectory);
        m_courier = std::make_unique<TfProcAwbTerti>(courier);
        m_lists = std::make_unique<DocumentLists>(m_dmCon->conKorlin);
        m_actions = std::make_unique<ShipmentActions>(*m_lists, m_dmCon->conKorlin, *m_dmColvarin, *m_courier);
        m_check = std::make_unique<FanDayCheck>(m_dmCon->conKorlin, *m_dmColvarin, *m_courier);
        QTimer::singleShot(static_cast<int>(m_random.bounded(m_options.pauseMaxMs)), this, [this] { step(); });
    }

    static QElapsedTimer s_clock;

private:
    void step()
    {
        if (s_clock.elapsed() >= m_deadlineMs) {
            finish();
            return;
        }
        if (!m_loggedIn) {
            m_document.clear();
            act(QStringLiteral("login"), [this] {
                LoginProcess(*m_dmCon, m_settings, kTitle)
                    .login(kCompany, operatorName(m_number), QStringLiteral("load"));
                m_dmColvarin->loadConfiguration();
                m_loggedIn = true;
            });
        } else {
            const QString kind = QString::fromLatin1(kCycle[m_next]);
            m_next = (m_next + 1) % static_cast<int>(std::size(kCycle));
            runStep(kind);
        }
        const int pause = m_options.pauseMinMs
            + static_cast<int>(m_random.bounded(std::max(1, m_options.pauseMaxMs - m_options.pauseMinMs)));
        QTimer::singleShot(pause, this, [this] { step(); });
    }

    void runStep(const QString& kind)
    {
        m_document.clear();
        const QDate today = QDate::currentDate();
        if (kind == QLatin1String("search")) {
            act(kind, [&] {
                searchDocuments(*m_lists, *m_dmCon, *m_dmColvarin, *m_courier, searchPeriodStart(today), today);
            });
        } else if (kind == QLatin1String("generate")) {
            const QString document = m_document = pickDocument();
            act(kind, [&] { generate(document); });
        } else if (kind == QLatin1String("refresh")) {
            act(kind, [&] { tell(QStringLiteral("information"), m_actions->refreshAllStatuses()); });
        } else if (kind == QLatin1String("label")) {
            const QString document = m_document = pickDocument();
            act(kind, [&] {
                select(document);
                m_actions->downloadLabel();
            });
        } else if (kind == QLatin1String("delete")) {
            const QString document = m_document = pickDocument();
            act(kind, [&] {
                select(document);
                m_actions->deleteShipment([this](const QString& refusal, const QString& question) {
                    tell(QStringLiteral("error"), refusal);
                    const bool yes = m_random.bounded(2) == 0;
                    tell(yes ? QStringLiteral("question-yes") : QStringLiteral("question-no"), question);
                    return yes;
                });
            });
        } else if (kind == QLatin1String("verify")) {
            verify(today);
        }
    }

    // One of the operator's own documents half the time, one of the neighbour's the other half: two operators on
    // one document, yet each document left alone for a while, as operators do not go back to it every few seconds.
    QString pickDocument()
    {
        const int partner = m_number % 2 == 1 ? m_number + 1 : m_number - 1;
        const bool own = partner > m_config.clients || m_random.bounded(2) == 0;
        const int owner = own ? m_number : partner;
        return documentOf((owner - 1) * kDocumentsPerClient + 1
                          + static_cast<int>(m_random.bounded(kDocumentsPerClient)));
    }

    void select(const QString& document)
    {
        if (!m_lists->hasDocuments())
            throw Skipped("no search yet");
        const PgResult& documents = m_lists->dsRepServ();
        const int column = documents.columnIndex(QStringLiteral("nr_doc"));
        for (int row = 0; row < documents.rowCount(); ++row) {
            if (documents.text(row, column) == document) {
                m_lists->setCurrentDocument(row);
                return;
            }
        }
        throw Skipped("document not listed");
    }

    void generate(const QString& document)
    {
        select(document);
        const DocumentKey key = m_actions->prepareGeneration();
        PickupFormData data;
        PickupPreparation(*m_dmCon, *m_dmColvarin).prepare(key, data);
        // What the operator types into the form; the observation names the action, so that the courier's record
        // leads back to it.
        if (data.dsMemAwbTerti) {
            if (data.dsMemAwbTerti->emailExp.isEmpty())
                data.dsMemAwbTerti->emailExp = QStringLiteral("expeditor@client.ro");
            data.dsMemAwbTerti->obs = tagOf(m_actionId);
        }
        if (data.dsMemOrder)
            data.dsMemOrder->obs = tagOf(m_actionId);
        PickupGeneration(*m_dmCon, *m_dmColvarin, *m_courier).generate(key, data);
        m_actions->generationDone();
        tell(QStringLiteral("information"), ShipmentActions::generatedMessage);
    }

    // "Verificare FanCourier" of today, then "Sterge la FanCourier" (answered Yes) on a few lines it lists as only
    // at the courier, each its own click.
    void verify(const QDate& today)
    {
        bool listed = false;
        act(QStringLiteral("verify"), [&] {
            m_check->search(today);
            listed = true;
        });
        std::set<QString> tried;
        for (int attempt = 0; listed && attempt < 5 && s_clock.elapsed() < m_deadlineMs; ++attempt) {
            const PgResult& lines = m_check->dsVerificareFan();
            int row = -1;
            for (int i = 0; i < lines.rowCount() && row < 0; ++i) {
                if (lines.text(i, QStringLiteral("stare")) == FanDayCheck::stareDoarLaFan
                    && !tried.count(lines.text(i, QStringLiteral("tip")) + lines.text(i, QStringLiteral("numar"))))
                    row = i;
            }
            if (row < 0)
                return;
            tried.insert(lines.text(row, QStringLiteral("tip")) + lines.text(row, QStringLiteral("numar")));
            act(QStringLiteral("verify-delete"), [&] {
                tell(QStringLiteral("question-yes"), m_check->deletionQuestion(row));
                m_check->deleteAtCourier(row);
            });
        }
    }

public:
    static QString tagOf(qint64 actionId) { return QStringLiteral("chaos %1").arg(actionId); }

private:
    void tell(const QString& kind, const QString& text)
    {
        Said said;
        said.client = m_number;
        said.actionId = m_actionId;
        said.action = m_document.isEmpty() ? m_action : m_action + QLatin1Char(' ') + m_document;
        said.timeMs = nowMs();
        said.kind = kind;
        said.text = text;
        const std::lock_guard lock(m_journal.mutex);
        m_journal.said.push_back(std::move(said));
    }

    // One operator action, timed, its failure recorded as the error box would show it.
    void act(const QString& kind, const std::function<void()>& body)
    {
        m_actionId = static_cast<qint64>(m_number) * 1000000 + (++m_actionCount);
        m_action = kind;
        ActionDone done;
        done.client = m_number;
        done.actionId = m_actionId;
        done.kind = kind;
        done.startMs = nowMs();
        t_stretch.begin();
        bool skipped = false;
        {
            const UserAction action;
            try {
                body();
            } catch (const Skipped&) {
                skipped = true;
            } catch (const AppError& e) {
                done.ok = false;
                tell(QStringLiteral("error"), e.message());
            } catch (const std::exception& e) {
                done.ok = false;
                tell(QStringLiteral("error"), QString::fromUtf8(e.what()));
            }
        }
        t_stretch.mark();
        done.endMs = nowMs();
        done.longestStretchMs = t_stretch.longestMs;
        if (kind == QLatin1String("login") && !done.ok)
            m_loggedIn = false;
        const std::lock_guard lock(m_journal.mutex);
        if (!m_courier->vTokenFanCourier.isEmpty())
            m_journal.tokenOwners[m_courier->vTokenFanCourier] = m_number;
        if (!skipped)
            m_journal.actions.push_back(done);
    }

    void finish()
    {
        m_check.reset();
        m_actions.reset();
        m_lists.reset();
        m_courier.reset();
        m_dmColvarin.reset();
        m_dmCon.reset();
        ++m_journal.finished;
        thread()->quit();
    }

    int m_number;
    const Config& m_config;
    const ChaosOptions& m_options;
    Journal& m_journal;
    qint64 m_deadlineMs;
    QRandomGenerator m_random;
    bool m_loggedIn = false;
    int m_next = 0;
    qint64 m_actionCount = 0;
    qint64 m_actionId = 0;
    QString m_action;
    QString m_document; // of the action under way, for the record
    DeploymentSettings m_settings;
    std::unique_ptr<TdmCon> m_dmCon;
    std::unique_ptr<TdmColvarin> m_dmColvarin;
    std::unique_ptr<TfProcAwbTerti> m_courier;
    std::unique_ptr<DocumentLists> m_lists;
    std::unique_ptr<ShipmentActions> m_actions;
    std::unique_ptr<FanDayCheck> m_check;
};

QElapsedTimer ChaosClient::s_clock;

// The faults, one at a time: a scripted answer waits at the simulator for the next request of its route and counts
// once that request took it; PostgreSQL and PgBouncer restart at times drawn up front.
class FaultDriver
{
public:
    FaultDriver(const Config& config, const ChaosOptions& options, qint64 runMs, CommitFaultProxy& commits)
        : m_config(config)
        , m_options(options)
        , m_runMs(runMs)
        , m_commits(commits)
        , m_random(options.seed)
        , m_http(config.simCa.toStdString())
    { }

    std::map<std::string, int> fired;
    std::map<std::string, int> firedByRoute;

    void run(const QElapsedTimer& clock)
    {
        std::vector<std::pair<qint64, std::string>> restarts;
        std::uniform_real_distribution<double> within(0.15, 0.85);
        const int pgRestarts = m_options.pgRestarts >= 0 ? m_options.pgRestarts : std::max(1, int(m_runMs / 150000));
        if (!m_options.restartPg.isEmpty())
            for (int i = 0; i < pgRestarts; ++i)
                restarts.emplace_back(qint64(within(m_random) * m_runMs), "postgres-restart");
        if (!m_options.restartBouncer.isEmpty())
            for (int i = 0; i < m_options.bouncerRestarts; ++i)
                restarts.emplace_back(qint64(within(m_random) * m_runMs), "pgbouncer-restart");
        std::sort(restarts.begin(), restarts.end());

        std::string pendingKind, pendingRoute;
        qint64 nextFaultAt = gap();
        while (clock.elapsed() < m_runMs) {
            if (!restarts.empty() && clock.elapsed() >= restarts.front().first) {
                const std::string kind = restarts.front().second;
                restarts.erase(restarts.begin());
                const QString& command = kind == "postgres-restart" ? m_options.restartPg : m_options.restartBouncer;
                std::fprintf(stderr, "chaos: %s at %.1f s\n", kind.c_str(), clock.elapsed() / 1000.0);
                if (std::system(command.toLocal8Bit().constData()) == 0)
                    ++fired[kind];
                else
                    std::fprintf(stderr, "chaos: %s failed\n", kind.c_str());
                continue;
            }
            if (!pendingKind.empty()) {
                if (pending(pendingKind) == 0) {
                    ++fired[pendingKind];
                    ++firedByRoute[pendingKind + " " + pendingRoute];
                    pendingKind.clear();
                    nextFaultAt = clock.elapsed() + gap();
                }
            } else if (clock.elapsed() >= nextFaultAt) {
                std::tie(pendingKind, pendingRoute) = inject();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!pendingKind.empty() && pending(pendingKind) == 0) {
            ++fired[pendingKind];
            ++firedByRoute[pendingKind + " " + pendingRoute];
        }
        stop();
    }

    // No scripted answer is left for the checks.
    void stop()
    {
        try {
            curlDelete((m_config.simUrl + QStringLiteral("/__control/script")).toStdString());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "chaos: cannot clear the faults: %s\n", e.what());
        }
        setListingWithoutTime(false);
    }

private:
    qint64 gap()
    {
        return std::uniform_int_distribution<int>(m_options.faultGapMinMs, m_options.faultGapMaxMs)(m_random);
    }

    int pending(const std::string& kind)
    {
        if (kind == "lost-commit-while-committing")
            return m_commits.armed();
        if (kind == "listing-without-time") {
            if (std::chrono::steady_clock::now() < m_dayOnlyUntil)
                return 1;
            return setListingWithoutTime(false) ? 0 : 1;
        }
        try {
            const BareHttp::Reply reply =
                m_http.get((m_config.simUrl + QStringLiteral("/__control/script")).toStdString());
            return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body))
                .object()
                .value(QStringLiteral("pending"))
                .toInt(1);
        } catch (const std::exception&) {
            return 1;
        }
    }

    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(m_random)];
    }

    std::pair<std::string, std::string> inject()
    {
        static const std::vector<std::string> changing { "POST /intern-awb", "POST /order", "DELETE /awb",
                                                         "DELETE /order" };
        static const std::vector<std::string> reading {
            "GET /reports/awb/tracking", "GET /reports/orders/tracking", "GET /awb/label",
            "GET /reports/awb",          "GET /reports/orders",          "POST /login"
        };
        std::vector<std::string> any = changing;
        any.insert(any.end(), reading.begin(), reading.end());
        static const std::vector<std::pair<std::string, int>> kinds {
            { "lost-answer", 25 },          { "gateway-error-after-acting", 20 },
            { "late-answer", 15 },          { "connection-reset", 20 },
            { "deletion-refused", 20 },     { "busy-429-burst", 15 },
            { "held-generation", 15 },      { "lost-commit-while-committing", 10 },
            { "listing-without-time", 10 },
        };
        int total = 0;
        for (const auto& kind : kinds)
            total += kind.second;
        int draw = std::uniform_int_distribution<int>(0, total - 1)(m_random);
        std::string kind;
        for (const auto& [name, weight] : kinds) {
            if (draw < weight) {
                kind = name;
                break;
            }
            draw -= weight;
        }
        QJsonObject script;
        std::string route;
        int copies = 1;
        if (kind == "lost-commit-while-committing") {
            m_commits.arm();
            return { kind, "COMMIT" };
        }
        if (kind == "listing-without-time") {
            // For a while the day's listings carry dates alone, while generations and verifications go on.
            if (!setListingWithoutTime(true))
                return {};
            m_dayOnlyUntil = std::chrono::steady_clock::now()
                + std::chrono::milliseconds(std::uniform_int_distribution<int>(10000, 20000)(m_random));
            return { kind, "GET /reports/awb, GET /reports/orders" };
        }
        if (kind == "busy-429-burst") {
            // A courier that asks to slow down answers a few requests in a row so, with a wait that the program
            // must honour before it asks again.
            static const std::vector<std::string> busy { "GET /reports/awb/tracking", "GET /reports/orders/tracking",
                                                         "DELETE /awb", "DELETE /order" };
            route = pick(busy);
            copies = std::uniform_int_distribution<int>(2, 3)(m_random);
            script[QStringLiteral("status")] = 429;
            script[QStringLiteral("headers")] = QJsonObject { { QStringLiteral("Retry-After"), QStringLiteral("1") } };
            script[QStringLiteral("body")] =
                QJsonObject { { QStringLiteral("status"), QStringLiteral("fail") },
                              { QStringLiteral("message"), QStringLiteral("Too Many Requests") } };
        } else if (kind == "held-generation") {
            // The AWB exists at the courier for a few seconds before its number reaches the program: an operator's
            // "Sterge la FanCourier" in that time must leave it alone.
            route = "POST /intern-awb";
            script[QStringLiteral("carryOut")] = true;
            script[QStringLiteral("keepAnswer")] = true;
            script[QStringLiteral("delayMs")] =
                std::uniform_int_distribution<int>(2000, std::max(2500, m_options.requestLimitMs - 2000))(m_random);
        } else if (kind == "lost-answer") {
            route = pick(changing);
            script[QStringLiteral("loseAnswer")] = true;
        } else if (kind == "gateway-error-after-acting") {
            route = pick(changing);
            static const std::vector<int> statuses { 502, 503, 504 };
            const int status = pick(statuses);
            script[QStringLiteral("carryOut")] = true;
            script[QStringLiteral("status")] = status;
            script[QStringLiteral("contentType")] = QStringLiteral("text/html");
            script[QStringLiteral("body")] =
                QStringLiteral("<html><body><h1>%1 Gateway</h1></body></html>").arg(status);
        } else if (kind == "late-answer") {
            route = pick(any);
            script[QStringLiteral("carryOut")] = true;
            script[QStringLiteral("keepAnswer")] = true;
            script[QStringLiteral("delayMs")] = m_options.requestLimitMs + 1500;
        } else if (kind == "connection-reset") {
            route = pick(any);
            script[QStringLiteral("drop")] = true;
        } else {
            static const std::vector<std::string> deletions { "DELETE /awb", "DELETE /order" };
            route = pick(deletions);
            script[QStringLiteral("status")] = 422;
            script[QStringLiteral("body")] =
                QJsonObject { { QStringLiteral("status"), QStringLiteral("fail") },
                              { QStringLiteral("message"), QStringLiteral("The shipment cannot be deleted now.") } };
        }
        const size_t blank = route.find(' ');
        script[QStringLiteral("method")] = QString::fromStdString(route.substr(0, blank));
        script[QStringLiteral("path")] = QString::fromStdString(route.substr(blank + 1));
        try {
            for (int i = 0; i < copies; ++i) {
                m_http.post((m_config.simUrl + QStringLiteral("/__control/script")).toStdString(),
                            QJsonDocument(script).toJson(QJsonDocument::Compact).toStdString(),
                            { "Content-Type: application/json" });
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "chaos: cannot script %s: %s\n", kind.c_str(), e.what());
            return {};
        }
        return { kind, route };
    }

    bool setListingWithoutTime(bool on)
    {
        // Twice: the connection kept from the last control request may have been closed by the simulator meanwhile.
        for (int attempt = 1;; ++attempt) {
            try {
                m_http.post((m_config.simUrl + QStringLiteral("/__control/config")).toStdString(),
                            on ? R"({"listingWithoutTime":true})" : R"({"listingWithoutTime":false})",
                            { "Content-Type: application/json" });
                return true;
            } catch (const std::exception& e) {
                if (attempt == 2) {
                    std::fprintf(stderr, "chaos: cannot set the listings' dates: %s\n", e.what());
                    return false;
                }
            }
        }
    }

    void curlDelete(const std::string& url)
    {
        // BareHttp has no DELETE; the control route takes one without a body.
        const std::string command =
            "curl -fsS -o /dev/null --cacert '" + m_config.simCa.toStdString() + "' -X DELETE '" + url + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("curl failed");
    }

    const Config& m_config;
    const ChaosOptions& m_options;
    qint64 m_runMs;
    CommitFaultProxy& m_commits;
    std::chrono::steady_clock::time_point m_dayOnlyUntil;
    std::mt19937_64 m_random;
    BareHttp m_http;
};

// Samples the rows and the courier's records every 2 s while the operators work, because a later action often
// mends at the end what went wrong in between (the next deletion finds the AWB gone and drops its row): a row that
// pointed to a deleted AWB or order for 20 s on end (twice the longest a window may wait), and a document with two
// rows at any moment.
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

    explicit RowWatch(const Config& config)
        : m_config(config)
    { }

    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (auto& [key, stretch] : m_open)
            close(stretch);
        m_open.clear();
    }

    static constexpr qint64 kPersistMs = 20000;
    std::vector<Stretch> persisted;
    std::set<QString> doubledDocuments;
    int samples = 0;

private:
    void run()
    {
        PgConnection business(QStringLiteral("chaos-watch"));
        adminConnection(business, m_config, m_config.dbBusiness);
        BareHttp http(m_config.simCa.toStdString());
        while (!m_stop) {
            try {
                sample(business, http);
            } catch (const std::exception&) {
                // The server restarting, or the simulator busy: the next sample will do.
            }
            for (int i = 0; i < 20 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void sample(PgConnection& business, BareHttp& http)
    {
        const PgResult rows = business.exec(QStringLiteral(
            "select nr_awb, id_order, tip_doc || ' ' || nr_doc || ' ' || data_doc::text from awb_terti_fan"));
        const BareHttp::Reply reply = http.get((m_config.simUrl + QStringLiteral("/__control/state")).toStdString());
        if (reply.status != 200)
            return;
        const qint64 now = nowMs();
        const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
        std::set<QString> deletedAwbs, deletedOrders;
        for (const QJsonValue& awb : state.value(QStringLiteral("awbs")).toArray()) {
            if (awb[QStringLiteral("deleted")].toBool())
                deletedAwbs.insert(awb[QStringLiteral("awbNumber")].toString());
        }
        for (const QJsonValue& order : state.value(QStringLiteral("orders")).toArray()) {
            if (order[QStringLiteral("deleted")].toBool())
                deletedOrders.insert(order[QStringLiteral("id")].toString());
        }
        std::map<QString, int> perDocument;
        std::set<QString> seen;
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QString document = rows.text(i, 2);
            if (++perDocument[document] > 1)
                doubledDocuments.insert(document);
            const QString awb = rows.text(i, 0);
            if (deletedAwbs.count(awb))
                mark(seen, now, awb, QStringLiteral("%1: AWB %2 deleted").arg(document, awb));
            const QString order = rows.isNull(i, 1) ? QString() : rows.text(i, 1);
            if (!order.isEmpty() && deletedOrders.count(order))
                mark(seen, now, order, QStringLiteral("%1: order %2 deleted").arg(document, order));
        }
        for (auto it = m_open.begin(); it != m_open.end();) {
            if (seen.count(it->first)) {
                ++it;
                continue;
            }
            close(it->second);
            it = m_open.erase(it);
        }
        ++samples;
    }

    void mark(std::set<QString>& seen, qint64 now, const QString& number, const QString& what)
    {
        seen.insert(what);
        Stretch& stretch = m_open[what];
        if (stretch.firstMs == 0) {
            stretch.number = number;
            stretch.what = what;
            stretch.firstMs = now;
        }
        stretch.lastMs = now;
    }

    void close(const Stretch& stretch)
    {
        if (stretch.lastMs - stretch.firstMs >= kPersistMs)
            persisted.push_back(stretch);
    }

    const Config& m_config;
    std::thread m_thread;
    std::atomic_bool m_stop = false;
    std::map<QString, Stretch> m_open;
};

bool namesToken(const QString& text, const QString& number)
{
    if (number.isEmpty())
        return false;
    const QRegularExpression token(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(QRegularExpression::escape(number)));
    return token.match(text).hasMatch();
}

struct Violations
{
    int count = 0;
    QJsonArray examples;

    void add(const QString& example)
    {
        ++count;
        if (examples.size() < 20)
            examples.append(example);
    }
    QJsonObject json() const
    {
        return QJsonObject { { QStringLiteral("violations"), count }, { QStringLiteral("examples"), examples } };
    }
};

QJsonObject getJson(BareHttp& http, const QString& url, bool* ok)
{
    const BareHttp::Reply reply = http.get(url.toStdString());
    *ok = reply.status == 200;
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
}

QJsonArray getJsonArray(BareHttp& http, const QString& url, bool* ok)
{
    const BareHttp::Reply reply = http.get(url.toStdString());
    *ok = reply.status == 200;
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).array();
}

// "Verificare FanCourier" of each day of the run, by an operator of its own, after the faults: what it lists as
// only at the courier.
std::set<QString> listedOnlyAtCourier(const Config& c, const ChaosOptions& options, const QDate& first, QString* error)
{
    std::set<QString> listed;
    try {
        const DeploymentSettings settings = programSettings(c);
        TdmCon dmCon(settings);
        TdmColvarin dmColvarin(dmCon.conKorlin);
        CourierOptions courier;
        courier.http.caBundle = c.simCa;
        courier.labelDirectory = QDir(options.recordDir).filePath(QStringLiteral("labels/check"));
        TfProcAwbTerti proc(courier);
        LoginProcess(dmCon, settings, kTitle).login(kCompany, operatorName(1), QStringLiteral("load"));
        dmColvarin.loadConfiguration();
        FanDayCheck check(dmCon.conKorlin, dmColvarin, proc);
        for (QDate day = first; day <= QDate::currentDate(); day = day.addDays(1)) {
            check.search(day);
            const PgResult& lines = check.dsVerificareFan();
            for (int i = 0; i < lines.rowCount(); ++i) {
                if (lines.text(i, QStringLiteral("stare")) == FanDayCheck::stareDoarLaFan)
                    listed.insert(lines.text(i, QStringLiteral("tip")) + QLatin1Char(' ')
                                  + lines.text(i, QStringLiteral("numar")));
            }
        }
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    return listed;
}

QJsonObject checkInvariants(const Config& c, const ChaosOptions& options, Journal& journal, const QDate& firstDay,
                            const RowWatch& watch, QJsonObject& coverage)
{
    QJsonObject out;
    QString verificationError;
    const std::set<QString> listed = listedOnlyAtCourier(c, options, firstDay, &verificationError);
    if (!verificationError.isEmpty())
        out[QStringLiteral("final_verification_error")] = verificationError;

    struct Row
    {
        QString nrAwb, idOrder, document;
    };
    std::vector<Row> rows;
    std::set<QString> rowAwbs, rowOrders;
    Violations doubledRows;
    {
        PgConnection business(QStringLiteral("chaos-check"));
        adminConnection(business, c, c.dbBusiness);
        const PgResult result = business.exec(QStringLiteral(
            "select nr_awb, id_order, tip_doc || ' ' || nr_doc || ' ' || data_doc::text from awb_terti_fan"));
        for (int i = 0; i < result.rowCount(); ++i) {
            rows.push_back(
                { result.text(i, 0), result.isNull(i, 1) ? QString() : result.text(i, 1), result.text(i, 2) });
            rowAwbs.insert(result.text(i, 0));
            if (!result.isNull(i, 1))
                rowOrders.insert(result.text(i, 1));
        }
        const PgResult doubled = business.exec(
            QStringLiteral("select tip_doc || ' ' || nr_doc || ' ' || data_doc::text, count(*) from awb_terti_fan "
                           "group by data_doc, tip_doc, nr_doc having count(*) > 1"));
        for (int i = 0; i < doubled.rowCount(); ++i)
            doubledRows.add(QStringLiteral("%1: %2 rows at the end").arg(doubled.text(i, 0), doubled.text(i, 1)));
        for (const QString& document : watch.doubledDocuments)
            doubledRows.add(QStringLiteral("%1: two rows during the run").arg(document));
    }

    BareHttp http(c.simCa.toStdString());
    bool stateOk = false, logOk = false;
    const QJsonObject state = getJson(http, c.simUrl + QStringLiteral("/__control/state"), &stateOk);
    const QJsonArray log = getJsonArray(http, c.simUrl + QStringLiteral("/__control/log?changes=1"), &logOk);
    if (!stateOk || !logOk)
        throw std::runtime_error("the simulator's state or log cannot be read");

    const std::lock_guard lock(journal.mutex);
    std::map<qint64, std::vector<const Said*>> saidByAction;
    for (const Said& said : journal.said)
        saidByAction[said.actionId].push_back(&said);
    // Every AWB and order alive at the courier is recorded, or the very action that created it told its operator so:
    // possibly created (naming the number when the answer carried one), left at the courier, or of unknown fate.
    // The one other way is the operator's own choice: a "yes" to keeping only the courier's record when the courier
    // refused a deletion. That the final verification lists such a record excuses nothing; it lists every one.
    Violations unrecorded;
    int recorded = 0, toldPossiblyCreated = 0, toldLeftAtCourier = 0, toldUnknownFate = 0, keptByOperator = 0,
        listedCount = 0;
    std::map<QString, bool> awbDeleted, orderDeleted;
    std::map<QString, qint64> creatorOfAwb;
    const auto actionOf = [](const QString& tag) {
        return tag.startsWith(QLatin1String("chaos ")) ? tag.mid(6).toLongLong() : qint64(0);
    };
    // What the creating action said of `number` (an AWB, or an order with the AWB it was made for); empty: nothing.
    const auto toldOf = [&](qint64 actionId, const QString& number, const QString& awbOfOrder) -> QString {
        const auto told = saidByAction.find(actionId);
        if (actionId == 0 || told == saidByAction.end())
            return {};
        static const QRegularExpression awbNumber(QStringLiteral("(?<![0-9])[0-9]{13}(?![0-9])"));
        for (const Said* said : told->second) {
            const QString& text = said->text;
            if (text.contains(QLatin1String("Au ramas la FanCourier, neinregistrate in program:"))
                && namesToken(text, number))
                return QStringLiteral("left");
            if (text.contains(QLatin1String("Nu se stie daca AWB")) && namesToken(text, number))
                return QStringLiteral("unknown");
            if (awbOfOrder.isEmpty() && text.contains(QLatin1String("poate sa fi fost creat totusi"))) {
                // Naming an AWB, it must be this one; naming none, its answer carried none.
                const QRegularExpressionMatch other = awbNumber.match(text);
                if (!other.hasMatch() || namesToken(text, number))
                    return QStringLiteral("possibly");
            }
            if (!awbOfOrder.isEmpty() && text.contains(QLatin1String("poate sa fi fost creata totusi"))
                && (namesToken(text, number) || namesToken(text, awbOfOrder)))
                return QStringLiteral("possibly");
        }
        return {};
    };
    const auto keptKnowingly = [&](const QString& number) {
        return std::any_of(journal.said.begin(), journal.said.end(), [&](const Said& said) {
            return said.kind == QLatin1String("question-yes") && namesToken(said.text, number)
                && said.action.startsWith(QLatin1String("delete"));
        });
    };
    const auto judge = [&](qint64 creator, const QString& number, const QString& awbOfOrder, const QString& listedKey,
                           const QString& example) {
        const QString told = toldOf(creator, number, awbOfOrder);
        if (told == QLatin1String("possibly"))
            ++toldPossiblyCreated;
        else if (told == QLatin1String("left"))
            ++toldLeftAtCourier;
        else if (told == QLatin1String("unknown"))
            ++toldUnknownFate;
        else if (keptKnowingly(number))
            ++keptByOperator;
        else
            unrecorded.add(example);
        if (listed.count(listedKey))
            ++listedCount;
    };
    for (const QJsonValue& value : state.value(QStringLiteral("awbs")).toArray()) {
        const QJsonObject awb = value.toObject();
        const QString number = awb.value(QStringLiteral("awbNumber")).toString();
        const QString tag = awb.value(QStringLiteral("observation")).toString();
        creatorOfAwb[number] = actionOf(tag);
        awbDeleted[number] = awb.value(QStringLiteral("deleted")).toBool();
        if (awbDeleted[number])
            continue;
        if (rowAwbs.count(number)) {
            ++recorded;
            continue;
        }
        judge(creatorOfAwb[number], number, QString(), FanDayCheck::tipAwb + QLatin1Char(' ') + number,
              QStringLiteral("AWB %1 (%2)").arg(number, tag));
    }
    for (const QJsonValue& value : state.value(QStringLiteral("orders")).toArray()) {
        const QJsonObject order = value.toObject();
        const QString id = order.value(QStringLiteral("id")).toString();
        const QString awbNumber = order.value(QStringLiteral("awbNumber")).toString();
        orderDeleted[id] = order.value(QStringLiteral("deleted")).toBool();
        if (orderDeleted[id])
            continue;
        if (rowOrders.count(id)) {
            ++recorded;
            continue;
        }
        const auto creator = creatorOfAwb.find(awbNumber);
        judge(creator == creatorOfAwb.end() ? 0 : creator->second, id, awbNumber,
              FanDayCheck::tipComanda + QLatin1Char(' ') + id, QStringLiteral("order %1 (AWB %2)").arg(id, awbNumber));
    }
    coverage[QStringLiteral("recorded")] = recorded;
    coverage[QStringLiteral("told_possibly_created")] = toldPossiblyCreated;
    coverage[QStringLiteral("told_left_at_courier")] = toldLeftAtCourier;
    coverage[QStringLiteral("told_unknown_fate")] = toldUnknownFate;
    coverage[QStringLiteral("kept_by_the_operators_yes")] = keptByOperator;
    coverage[QStringLiteral("also_listed_by_final_verification")] = listedCount;
    // How often the new faults met the program's answers to them.
    const auto saidCount = [&](const QString& part) {
        return int(std::count_if(journal.said.begin(), journal.said.end(),
                                 [&](const Said& said) { return said.text.contains(part); }));
    };
    coverage[QStringLiteral("deletion_refused_for_generation_in_progress")] =
        saidCount(QStringLiteral("O generare de AWB este in curs in alt program"));
    coverage[QStringLiteral("status_pass_stopped_by_busy_courier")] =
        saidCount(QStringLiteral("Preluarea statusurilor s-a oprit"));
    coverage[QStringLiteral("messages_naming_429_or_408")] =
        saidCount(QStringLiteral("StatusCode = 429")) + saidCount(QStringLiteral("StatusCode = 408"));

    // No row points to what the courier deleted, unless an operator kept it knowingly or was told the deletion's
    // answer was lost.
    const auto excused = [&](const QString& number) {
        return std::any_of(journal.said.begin(), journal.said.end(), [&](const Said& said) {
            return namesToken(said.text, number)
                && (said.kind == QLatin1String("question-no") || said.text.contains(QLatin1String("nu a ajuns")));
        });
    };
    Violations deletedBehind;
    for (const Row& row : rows) {
        const auto awb = awbDeleted.find(row.nrAwb);
        if ((awb == awbDeleted.end() || awb->second) && !excused(row.nrAwb))
            deletedBehind.add(
                QStringLiteral("%1: AWB %2 %3")
                    .arg(row.document, row.nrAwb,
                         awb == awbDeleted.end() ? QStringLiteral("unknown") : QStringLiteral("deleted")));
        if (row.idOrder.isEmpty())
            continue;
        const auto order = orderDeleted.find(row.idOrder);
        if ((order == orderDeleted.end() || order->second) && !excused(row.idOrder))
            deletedBehind.add(
                QStringLiteral("%1: order %2 %3")
                    .arg(row.document, row.idOrder,
                         order == orderDeleted.end() ? QStringLiteral("unknown") : QStringLiteral("deleted")));
    }

    for (const RowWatch::Stretch& stretch : watch.persisted) {
        if (!excused(stretch.number))
            deletedBehind.add(QStringLiteral("%1 for %2 s during the run")
                                  .arg(stretch.what)
                                  .arg((stretch.lastMs - stretch.firstMs) / 1000));
    }

    // No state-changing request twice within one operator action: same token, method, path, query and body.
    Violations sentTwice;
    std::map<QString, std::vector<qint64>> sends;
    std::map<QString, int> senderOf;
    for (const QJsonValue& value : log) {
        const QJsonObject request = value.toObject();
        QString authorization;
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
                authorization = it.value().toString();
        }
        const QString token = authorization.section(QLatin1Char(' '), 1);
        const QString key = request.value(QStringLiteral("method")).toString() + QLatin1Char(' ')
            + request.value(QStringLiteral("path")).toString() + QLatin1Char('?')
            + request.value(QStringLiteral("query")).toString() + QLatin1Char(' ')
            + request.value(QStringLiteral("body")).toString() + QLatin1Char(' ') + token;
        sends[key].push_back(request.value(QStringLiteral("time_ms")).toInteger());
        const auto owner = journal.tokenOwners.find(token);
        senderOf[key] = owner == journal.tokenOwners.end() ? 0 : owner->second;
    }
    for (auto& [key, times] : sends) {
        if (times.size() < 2)
            continue;
        std::sort(times.begin(), times.end());
        const int client = senderOf[key];
        for (size_t i = 1; i < times.size(); ++i) {
            const bool oneAction =
                std::any_of(journal.actions.begin(), journal.actions.end(), [&](const ActionDone& a) {
                    return a.client == client && a.startMs <= times[i - 1] && times[i] <= a.endMs;
                });
            if (oneAction || client == 0)
                sentTwice.add(QStringLiteral("%1 by op%2, %3 ms apart")
                                  .arg(key.left(120))
                                  .arg(client)
                                  .arg(times[i] - times[i - 1]));
        }
    }

    Violations frozen;
    const double freezeLimit = options.requestLimitMs + 2000.0;
    for (const ActionDone& action : journal.actions) {
        if (action.longestStretchMs > freezeLimit)
            frozen.add(QStringLiteral("%1 of %2: %3 ms without answering")
                           .arg(action.kind, operatorName(action.client))
                           .arg(qRound(action.longestStretchMs)));
    }

    QJsonObject invariants;
    invariants[QStringLiteral("courier_record_unknown_to_operators")] = unrecorded.json();
    invariants[QStringLiteral("row_of_deleted_shipment")] = deletedBehind.json();
    invariants[QStringLiteral("document_with_two_rows")] = doubledRows.json();
    invariants[QStringLiteral("request_sent_twice_for_one_action")] = sentTwice.json();
    invariants[QStringLiteral("window_frozen_too_long")] = frozen.json();
    out[QStringLiteral("invariants")] = invariants;
    out[QStringLiteral("rows_left")] = int(rows.size());
    return out;
}

void writeRecords(const ChaosOptions& options, Journal& journal, int clients)
{
    const std::lock_guard lock(journal.mutex);
    QDir().mkpath(options.recordDir);
    for (int client = 1; client <= clients; ++client) {
        QFile file(QDir(options.recordDir).filePath(operatorName(client) + QStringLiteral(".txt")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            continue;
        QTextStream out(&file);
        for (const Said& said : journal.said) {
            if (said.client != client)
                continue;
            out << QDateTime::fromMSecsSinceEpoch(said.timeMs).toString(QStringLiteral("HH:mm:ss.zzz")) << ' '
                << said.action << " #" << said.actionId << ' ' << said.kind << ": "
                << QString(said.text).replace(QLatin1Char('\n'), QLatin1String(" / ")) << '\n';
        }
    }
}

// A share of the generations' commits waits 0 to 3 s in a deferred trigger, as behind a synchronous standby or a busy
// ERP trigger; the table counts the commits that waited. The operators' business sessions go through `proxyPort`.
void slowDownCommits(const Config& c, int proxyPort)
{
    PgConnection mob(QStringLiteral("chaos-mob")), business(QStringLiteral("chaos-slow"));
    adminConnection(mob, c, c.dbMob);
    adminConnection(business, c, c.dbBusiness);
    mob.exec(QStringLiteral("update m_firma set port = :port where nume_firma = :n"),
             { { QStringLiteral("port"), proxyPort }, { QStringLiteral("n"), kCompany } });
    business.exec(QStringLiteral("create table if not exists chaos_slow_commit (nr_awb text, ms int)"));
    business.exec(QStringLiteral("truncate chaos_slow_commit"));
    business.exec(
        QStringLiteral("create or replace function chaos_slow_commit() returns trigger language plpgsql as $$\n"
                       "declare ms int;\n"
                       "begin\n"
                       "  if random() < 0.3 then\n"
                       "    ms := (random() * 3000)::int;\n"
                       "    perform pg_sleep(ms / 1000.0);\n"
                       "    insert into chaos_slow_commit values (new.nr_awb, ms);\n"
                       "  end if;\n"
                       "  return null;\n"
                       "end $$"));
    business.exec(QStringLiteral("drop trigger if exists chaos_slow_commit on awb_terti_fan"));
    business.exec(QStringLiteral("create constraint trigger chaos_slow_commit after insert on awb_terti_fan "
                                 "deferrable initially deferred for each row execute function chaos_slow_commit()"));
}

int slowCommits(const Config& c)
{
    try {
        PgConnection business(QStringLiteral("chaos-slow"));
        adminConnection(business, c, c.dbBusiness);
        return business.exec(QStringLiteral("select count(*) from chaos_slow_commit")).text(0, 0).toInt();
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

int runChaos(Config c, const QStringList& args)
{
    ChaosOptions options;
    options.seed = QDateTime::currentMSecsSinceEpoch();
    options.recordDir = QDir::temp().filePath(QStringLiteral("wcolvarin-chaos"));
    options.restartPg = qEnvironmentVariable("WCOLVARIN_CHAOS_RESTART_PG");
    options.restartBouncer = qEnvironmentVariable("WCOLVARIN_CHAOS_RESTART_BOUNCER");
    c.clients = 20;
    c.seconds = 600;
    c.idleReleaseMs = 300000;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--clients"))
            c.clients = value.toInt();
        else if (name == QLatin1String("--seconds"))
            c.seconds = value.toInt();
        else if (name == QLatin1String("--seed"))
            options.seed = value.toULongLong();
        else if (name == QLatin1String("--request-limit-ms"))
            options.requestLimitMs = value.toInt();
        else if (name == QLatin1String("--record-dir"))
            options.recordDir = value;
        else if (name == QLatin1String("--postgres-restarts"))
            options.pgRestarts = value.toInt();
        else if (name == QLatin1String("--pgbouncer-restarts"))
            options.bouncerRestarts = value.toInt();
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(name));
            return 2;
        }
    }
    std::fprintf(stderr, "chaos: seed %llu, %d clients, %d s, request limit %d ms\n",
                 static_cast<unsigned long long>(options.seed), c.clients, c.seconds, options.requestLimitMs);
    try {
        // Operators and documents for kDocumentsPerClient times the clients; the extra operators stay unused.
        Config seeded = c;
        seeded.clients = c.clients * kDocumentsPerClient;
        seed(seeded);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seeding failed: %s\n", e.what());
        return 1;
    }

    // The operators reach their business database through the proxy that can cut a COMMIT's answer; the directory
    // keeps its own way, which requires TLS.
    std::unique_ptr<CommitFaultProxy> commits;
    try {
        commits = std::make_unique<CommitFaultProxy>(c.programPort);
        slowDownCommits(c, commits->port());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setting up the database faults failed: %s\n", e.what());
        return 1;
    }

    static TimedWait timedWait;
    CourierWait::install(&timedWait);
    Journal journal;
    const QDate firstDay = QDate::currentDate();
    const qint64 runMs = qint64(c.seconds) * 1000;
    ChaosClient::s_clock.start();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 1; i <= c.clients; ++i) {
        auto thread = std::make_unique<QThread>();
        auto* client = new ChaosClient(i, c, options, journal, runMs);
        client->moveToThread(thread.get());
        QObject::connect(thread.get(), &QThread::started, client, [client] { client->start(); });
        QObject::connect(thread.get(), &QThread::finished, client, &QObject::deleteLater);
        thread->start();
        threads.push_back(std::move(thread));
    }
    RowWatch watch(c);
    watch.start();
    FaultDriver faults(c, options, runMs, *commits);
    faults.run(ChaosClient::s_clock);
    for (auto& thread : threads)
        thread->wait();
    faults.stop();
    watch.stop();
    const double wallSeconds = ChaosClient::s_clock.elapsed() / 1000.0;

    QJsonObject result;
    result[QStringLiteral("row_samples")] = watch.samples;
    result[QStringLiteral("seed")] = QString::number(options.seed);
    result[QStringLiteral("clients")] = c.clients;
    result[QStringLiteral("seconds")] = c.seconds;
    result[QStringLiteral("wall_seconds")] = wallSeconds;
    result[QStringLiteral("request_limit_ms")] = options.requestLimitMs;
    result[QStringLiteral("freeze_limit_ms")] = options.requestLimitMs + 2000;
    {
        const std::lock_guard lock(journal.mutex);
        std::map<QString, std::vector<double>> times;
        std::map<QString, int> failed;
        for (const ActionDone& action : journal.actions) {
            times[action.kind].push_back(double(action.endMs - action.startMs));
            if (!action.ok)
                ++failed[action.kind];
        }
        QJsonObject actions;
        for (auto& [kind, values] : times) {
            actions[kind] = QJsonObject { { QStringLiteral("count"), int(values.size()) },
                                          { QStringLiteral("failed"), failed[kind] },
                                          { QStringLiteral("p50_ms"), percentile(values, 0.50) },
                                          { QStringLiteral("p95_ms"), percentile(values, 0.95) },
                                          { QStringLiteral("max_ms"), percentile(values, 1.0) } };
        }
        result[QStringLiteral("actions")] = actions;
        result[QStringLiteral("messages")] = int(journal.said.size());
    }
    QJsonObject faultCounts, faultRoutes;
    for (const auto& [kind, count] : faults.fired)
        faultCounts[QString::fromStdString(kind)] = count;
    faultCounts[QStringLiteral("commit-answer-cut")] = commits->fired();
    faultCounts[QStringLiteral("slow-commit")] = slowCommits(c);
    for (const auto& [kind, count] : faults.firedByRoute)
        faultRoutes[QString::fromStdString(kind)] = count;
    result[QStringLiteral("faults")] = faultCounts;
    result[QStringLiteral("faults_by_route")] = faultRoutes;
    writeRecords(options, journal, c.clients);
    result[QStringLiteral("record_dir")] = options.recordDir;

    int violations = 0;
    try {
        QJsonObject coverage;
        const QJsonObject checked = checkInvariants(c, options, journal, firstDay, watch, coverage);
        for (auto it = checked.begin(); it != checked.end(); ++it)
            result[it.key()] = it.value();
        result[QStringLiteral("alive_at_courier")] = coverage;
        const QJsonObject invariants = checked.value(QStringLiteral("invariants")).toObject();
        for (auto it = invariants.begin(); it != invariants.end(); ++it) {
            const int count = it.value().toObject().value(QStringLiteral("violations")).toInt();
            violations += count;
            std::fprintf(stderr, "chaos: %-40s %d violation(s)\n", qPrintable(it.key()), count);
            for (const QJsonValue& example : it.value().toObject().value(QStringLiteral("examples")).toArray())
                std::fprintf(stderr, "chaos:     %s\n", qPrintable(example.toString()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chaos: the checks failed: %s\n", e.what());
        result[QStringLiteral("check_error")] = QString::fromUtf8(e.what());
        violations = -1;
    }
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Indented).constData());
    std::fflush(stdout);
    CourierWait::install(nullptr);
    return violations == 0 ? 0 : 3;
}
