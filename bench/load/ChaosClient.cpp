/*
 * Simulates one operator per thread, driving the program's core classes against the database and
 * the courier simulator until a deadline on the shared run clock. startChaosClient moves a new
 * ChaosClient onto its own QThread and calls start when that thread starts. start builds the
 * connection, configuration, courier, lists, actions and check objects, then schedules step on a
 * timer. Each step logs in when needed, or runs the next action of a fixed six-step cycle through
 * act, which times it, catches its failure and records it in the shared Journal. A thread-local
 * Stretch, marked by TimedWait around every courier transfer, gives each action the longest time
 * its window could not answer.
 */
#include "ChaosClient.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "core/UserAction.h"
#include "courier/CourierWait.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "documents/DocumentLists.h"
#include "documents/DocumentSearch.h"
#include "documents/ShipmentActions.h"
#include "login/LoginProcess.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"
#include "verification/FanDayCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

namespace {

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
    // Closes the stretch since the last mark or begin and keeps the maximum. For example, begin at
    // 0 and marks at 120, 900 and 950 ms give stretches of 120, 780 and 50 ms, so longestMs is
    // 780.
    void mark()
    {
        // A thread that has never called begin has an invalid timer, so its marks do nothing.
        if (!timer.isValid())
            return;
        longestMs = std::max(longestMs, timer.nsecsElapsed() / 1e6);
        timer.restart();
    }
};

// Each operator thread has its own Stretch, so the single TimedWait returned by chaosCourierWait
// marks the stretch of whichever thread runs the transfer.
thread_local Stretch t_stretch;

// Runs every courier transfer inline, as the load tool always did, and closes a stretch before and after it.
class TimedWait : public CourierWait
{
public:
    // The mark before the transfer closes the operator's own work, and the mark after it makes the
    // transfer a stretch of its own. The catch marks too, so a failing transfer still counts
    // before its exception reaches act.
    void run(const CourierOperation&, const Transfer& transfer) override
    {
        t_stretch.mark();
        // The flag is never set, so a transfer is never asked to stop early.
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

// A step the client could not take for a reason of its own (its document not listed): not the program's message.
class Skipped : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// step walks these names round robin through m_next, and runStep dispatches on them. A name
// without a matching branch in runStep would run nothing.
const char* const kCycle[] = { "search", "generate", "refresh", "label", "delete", "verify" };

class ChaosClient : public QObject
{
public:
    // The seed mixes the run's seed with the client number, so each client gets its own repeatable
    // sequence: seed 1 and client 3 give 1000006. config, options and journal are kept by
    // reference and must outlive the client.
    ChaosClient(int number, const Config& config, const ChaosOptions& options, Journal& journal, qint64 deadlineMs)
        : m_number(number)
        , m_config(config)
        , m_options(options)
        , m_journal(journal)
        , m_deadlineMs(deadlineMs)
        , m_random(options.seed * 1000003ULL + static_cast<quint64>(number))
    { }

    // Runs on the client's own thread. The objects are built in dependency order: the connection
    // first, then the objects that take its conKorlin, then the courier, and last the actions and
    // the check that use the courier. All three HTTP limits are set to requestLimitMs.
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
        // The per-operator label directory is created before the courier that writes there exists.
        QDir().mkpath(courier.labelDirectory);
        m_courier = std::make_unique<TfProcAwbTerti>(courier);
        m_lists = std::make_unique<DocumentLists>(m_dmCon->conKorlin);
        m_actions = std::make_unique<ShipmentActions>(*m_lists, m_dmCon->conKorlin, *m_dmColvarin, *m_courier);
        m_check = std::make_unique<FanDayCheck>(m_dmCon->conKorlin, *m_dmColvarin, *m_courier);
        // The first step waits a random delay below pauseMaxMs, so clients that start together do
        // not act together.
        QTimer::singleShot(static_cast<int>(m_random.bounded(m_options.pauseMaxMs)), this, [this] { step(); });
    }

private:
    // After the deadline, finish runs and no further step is scheduled, which is what ends the
    // thread.
    void step()
    {
        if (chaosClock().elapsed() >= m_deadlineMs) {
            finish();
            return;
        }
        if (!m_loggedIn) {
            // Cleared so that messages from the login action do not carry the document of the
            // previous action.
            m_document.clear();
            act(QStringLiteral("login"), [this] {
                LoginProcess(*m_dmCon, m_settings, kTitle)
                    .login(kCompany, operatorName(m_number), QStringLiteral("load"));
                m_dmColvarin->loadConfiguration();
                // Reached only when both the login and the configuration load succeeded. act
                // clears the flag again on a failed login, so the next step retries it.
                m_loggedIn = true;
            });
        } else {
            const QString kind = QString::fromLatin1(kCycle[m_next]);
            // The cycle moves on even when the action fails or is skipped.
            m_next = (m_next + 1) % static_cast<int>(std::size(kCycle));
            runStep(kind);
        }
        // The pause lies in [pauseMinMs, pauseMaxMs): 300 + bounded(1200) gives 300 to 1499 ms.
        // When pauseMaxMs is not above pauseMinMs, bounded(1) gives 0, so the pause is exactly
        // pauseMinMs.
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
            // Both m_document, which tell uses to name the action's document, and a local copy
            // captured by the action are set.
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
                // Called when the courier refuses a deletion. It records the refusal as an error,
                // answers the follow-up question yes or no at random, and records the question
                // under the kind of answer given.
                m_actions->deleteShipment([this](const QString& refusal, const QString& question) {
                    tell(QStringLiteral("error"), refusal);
                    const bool yes = m_random.bounded(2) == 0;
                    tell(yes ? QStringLiteral("question-yes") : QStringLiteral("question-no"), question);
                    return yes;
                });
            });
        } else if (kind == QLatin1String("verify")) {
            // verify makes its own calls to act, one for the day's listing and one per deletion
            // attempt.
            verify(today);
        }
    }

    // One of the operator's own documents half the time, one of the neighbour's the other half: two operators on
    // one document, yet each document left alone for a while, as operators do not go back to it every few seconds.
    QString pickDocument()
    {
        // Clients pair up as 1 with 2, 3 with 4, and so on.
        const int partner = m_number % 2 == 1 ? m_number + 1 : m_number - 1;
        // A last odd client without a partner (client 5 of 5) always picks its own documents, and
        // draws no random number for the choice.
        const bool own = partner > m_config.clients || m_random.bounded(2) == 0;
        const int owner = own ? m_number : partner;
        // Each owner has kDocumentsPerClient consecutive document numbers: owner 2 gets 4, 5 and
        // 6.
        return documentOf((owner - 1) * kDocumentsPerClient + 1
                          + static_cast<int>(m_random.bounded(kDocumentsPerClient)));
    }

    // Needs an earlier search to have filled the list. It makes the row whose nr_doc equals the
    // document current. Skipped makes act leave the action out of the journal.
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
        // Fails as Skipped when the document is not in the last search result.
        select(document);
        const DocumentKey key = m_actions->prepareGeneration();
        PickupFormData data;
        PickupPreparation(*m_dmCon, *m_dmColvarin).prepare(key, data);
        // What the operator types into the form; the observation names the action, so that the courier's record
        // leads back to it.
        if (data.dsMemAwbTerti) {
            // The observation always carries the action's tag.
            if (data.dsMemAwbTerti->emailExp.isEmpty())
                data.dsMemAwbTerti->emailExp = QStringLiteral("expeditor@client.ro");
            // checkInvariants turns this "chaos <id>" tag back into the action id, to find what
            // the creating action told its operator.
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
        // Deletions are tried only when the day's listing succeeded.
        bool listed = false;
        act(QStringLiteral("verify"), [&] {
            m_check->search(today);
            listed = true;
        });
        std::set<QString> tried;
        // At most five deletions per verify, and none once the deadline has passed.
        for (int attempt = 0; listed && attempt < 5 && chaosClock().elapsed() < m_deadlineMs; ++attempt) {
            const PgResult& lines = m_check->dsVerificareFan();
            int row = -1;
            for (int i = 0; i < lines.rowCount() && row < 0; ++i) {
                if (lines.text(i, QStringLiteral("stare")) == FanDayCheck::stareDoarLaFan
                    && !tried.count(lines.text(i, QStringLiteral("tip")) + lines.text(i, QStringLiteral("numar"))))
                    row = i;
            }
            // No untried line is left, so the verification ends.
            if (row < 0)
                return;
            // Recorded before the attempt, so a line whose deletion fails, or that stays listed,
            // is not tried again.
            tried.insert(lines.text(row, QStringLiteral("tip")) + lines.text(row, QStringLiteral("numar")));
            act(QStringLiteral("verify-delete"), [&] {
                // Recorded as answered yes before the deletion runs, as the operator's click would
                // be.
                tell(QStringLiteral("question-yes"), m_check->deletionQuestion(row));
                m_check->deleteAtCourier(row);
            });
        }
    }

public:
    // The tag format must match what actionOf in checkInvariants parses.
    static QString tagOf(qint64 actionId) { return QStringLiteral("chaos %1").arg(actionId); }

private:
    // Every client thread appends to the same journal, so the push takes the journal's mutex. The
    // action name gets a space and the document appended when one is set.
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
        // Ids stay unique across clients while each client does fewer than a million actions:
        // client 3's seventh action is 3000007.
        m_actionId = static_cast<qint64>(m_number) * 1000000 + (++m_actionCount);
        m_action = kind;
        ActionDone done;
        done.client = m_number;
        done.actionId = m_actionId;
        done.kind = kind;
        done.startMs = nowMs();
        // Starting the stretch here and marking it after the body counts the work before the first
        // transfer and after the last one.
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
        // Only a failed login logs the client out. Failures of other actions leave it logged in.
        if (kind == QLatin1String("login") && !done.ok)
            m_loggedIn = false;
        const std::lock_guard lock(m_journal.mutex);
        // Maps the courier's current bearer token to this client, so checkInvariants can attribute
        // logged requests to an operator.
        if (!m_courier->vTokenFanCourier.isEmpty())
            m_journal.tokenOwners[m_courier->vTokenFanCourier] = m_number;
        if (!skipped)
            m_journal.actions.push_back(done);
    }

    // Releases the objects in the reverse of the order start built them, so objects built from
    // others go first. It then counts the client as finished and ends the thread's event loop,
    // whose finished signal deletes the client.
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
    // Milliseconds on chaosClock.
    qint64 m_deadlineMs;
    QRandomGenerator m_random;
    bool m_loggedIn = false;
    int m_next = 0;
    // Per-client counter that makes action ids unique.
    qint64 m_actionCount = 0;
    // Id of the action under way, used by tell and by the observation tag.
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

} // namespace

QElapsedTimer& chaosClock()
{
    // One clock shared by every thread and by the caller that starts it.
    static QElapsedTimer clock;
    return clock;
}

CourierWait& chaosCourierWait()
{
    // One instance for all threads; each thread's marks go to its own t_stretch.
    static TimedWait wait;
    return wait;
}

std::unique_ptr<QThread> startChaosClient(int number, const Config& config, const ChaosOptions& options,
                                          Journal& journal, qint64 deadlineMs)
{
    auto thread = std::make_unique<QThread>();
    // Created without a parent and moved before the thread starts, so its timers and slots run on
    // that thread. The caller owns the QThread and must keep it until it has finished.
    auto* client = new ChaosClient(number, config, options, journal, deadlineMs);
    client->moveToThread(thread.get());
    QObject::connect(thread.get(), &QThread::started, client, [client] { client->start(); });
    QObject::connect(thread.get(), &QThread::finished, client, &QObject::deleteLater);
    thread->start();
    return thread;
}
