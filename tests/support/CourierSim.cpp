/*
 * Runs a courier simulator as a child process on loopback and drives it over HTTP through its
 * `/__control/` routes. The simulator picks its own port and writes it to a file in a temporary
 * directory, which `start` polls. Every test-facing method goes through `control`, which throws
 * `std::runtime_error` on a transport error or any status other than 200. Readers parse the JSON
 * answer into request logs, counts or state objects. A certificate file in the options switches
 * both the control calls and `baseUrl` to https.
 */
#include "CourierSim.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <stdexcept>

namespace {

QString simulatorPath()
{
    // An environment variable, when set, overrides the simulator path built in at compile time.
    return qEnvironmentVariable("WCOLVARIN_COURIER_SIM", QString::fromUtf8(COURIER_SIM_PATH));
}

std::runtime_error failure(const QString& text)
{
    return std::runtime_error((QStringLiteral("CourierSim: ") + text).toStdString());
}

// libcurl write callback: it appends each chunk to the `QByteArray` passed as write data and
// reports every byte as taken, so the transfer goes on.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Throws when the text is not valid JSON and also when the top level is an array or scalar, naming
// `what` in the message.
QJsonObject parseObject(const QByteArray& json, const char* what)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        throw failure(QStringLiteral("%1 is not a JSON object: %2").arg(QLatin1String(what), error.errorString()));
    return document.object();
}

// The deleted flag of the item of `items` whose `key` is `value`.
std::optional<bool> deletedFlag(const QJsonArray& items, const QString& key, const QString& value)
{
    // The first item whose `key` matches decides; `std::nullopt` means no item matched, while a
    // match without a `deleted` field reads as false.
    for (const QJsonValue& item : items) {
        if (item[key].toString() == value)
            return item[QStringLiteral("deleted")].toBool();
    }
    return std::nullopt;
}

} // namespace

QString ReceivedRequest::header(const QString& name) const
{
    // `log` stores header names lowercased, so lowercasing here makes the lookup case-insensitive.
    const auto it = headers.find(name.toLower());
    return it == headers.end() ? QString() : it->second;
}

CourierSim::CourierSim(const CourierSimOptions& options)
    : m_options(options)
    , m_dir(std::make_unique<QTemporaryDir>())
{
    // Throws if the simulator cannot be started; `m_dir` keeps the port file and the captured
    // output for the object's lifetime.
    start();
}

CourierSim::~CourierSim()
{
    stop();
}

void CourierSim::start()
{
    if (!m_dir->isValid())
        throw failure(QStringLiteral("no temporary directory"));
    const QString portFile = m_dir->filePath(QStringLiteral("port"));
    // Port 0 lets the simulator choose a free port; it reports the port through the port file.
    QStringList arguments { QStringLiteral("--host"),           QStringLiteral("127.0.0.1"),
                            QStringLiteral("--port"),           QStringLiteral("0"),
                            QStringLiteral("--port-file"),      portFile,
                            QStringLiteral("--user"),           m_options.user,
                            QStringLiteral("--pass"),           m_options.pass,
                            QStringLiteral("--client-id"),      m_options.clientId,
                            QStringLiteral("--token-lifetime"), QString::number(m_options.tokenLifetimeSec) };
    // With a certificate the key file is passed alongside it, and the simulator serves https.
    if (!m_options.certFile.isEmpty())
        arguments << QStringLiteral("--cert") << m_options.certFile << QStringLiteral("--key") << m_options.keyFile;
    if (!m_options.knownShipmentsFile.isEmpty())
        arguments << QStringLiteral("--known-shipments") << m_options.knownShipmentsFile;

    // Output goes to files: pipes would need an event loop, which GoogleTest programs do not run.
    m_process = std::make_unique<QProcess>();
    m_process->setStandardOutputFile(m_dir->filePath(QStringLiteral("stdout.txt")));
    m_process->setStandardErrorFile(m_dir->filePath(QStringLiteral("stderr.txt")));
    m_process->start(simulatorPath(), arguments);
    if (!m_process->waitForStarted(5000))
        throw failure(QStringLiteral("cannot start %1: %2").arg(simulatorPath(), m_process->errorString()));

    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(portFile)) {
        // Doubles as the polling pause, and notices a simulator that gave up.
        if (m_process->waitForFinished(20) || deadline.hasExpired()) {
            const QByteArray errors = readFile(m_dir->filePath(QStringLiteral("stderr.txt")));
            // This runs inside the constructor, where a throw skips the destructor, so the child
            // must be stopped here.
            stop();
            throw failure(QStringLiteral("the simulator did not start: %1").arg(QString::fromUtf8(errors)));
        }
    }
    bool ok = false;
    // A port file that is empty or holds a non-number fails to parse and is rejected below.
    m_port = QString::fromUtf8(readFile(portFile)).trimmed().toInt(&ok);
    if (!ok || m_port <= 0) {
        stop();
        throw failure(QStringLiteral("unreadable port file"));
    }
}

void CourierSim::stop()
{
    // Returning early when no process exists or it already ended makes calling `stop` twice
    // harmless.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // Asks politely first; only a child still running after 3 s is killed, with another 3 s to
    // wait.
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

QString CourierSim::baseUrl() const
{
    const QLatin1String scheme(m_options.certFile.isEmpty() ? "http" : "https");
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
}

QByteArray CourierSim::control(const char* method, const QString& route, const QByteArray& body)
{
    // The handle is freed on every path out of this method, including the throws below.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw failure(QStringLiteral("curl_easy_init failed"));
    const QByteArray url = (baseUrl() + QStringLiteral("/__control/") + route).toUtf8();
    QByteArray answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    // Scripting a 10 MB answer takes seconds in a debug build on a loaded machine; only a hung simulator takes this.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 120000L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // The control side only ever talks to its own child on loopback.
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    // The header list is built on every call but attached only to POST requests.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), &curl_slist_free_all);
    if (qstrcmp(method, "POST") == 0) {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        // libcurl reads the body in place, so `body` must outlive `curl_easy_perform`, which it
        // does as a parameter; the explicit size lets bytes after an embedded zero through.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        throw failure(
            QStringLiteral("%1 %2: %3").arg(QLatin1String(method), route, QString::fromUtf8(curl_easy_strerror(code))));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Any status other than 200 throws, and the answer text is kept in the message.
    if (status != 200)
        throw failure(QStringLiteral("%1 %2 answered %3: %4")
                          .arg(QLatin1String(method), route)
                          .arg(status)
                          .arg(QString::fromUtf8(answer)));
    return answer;
}

void CourierSim::reset()
{
    control("POST", QStringLiteral("reset"));
}

// Shorthand for `script` that sets only these fields and leaves the rest of `ScriptedAnswer` at
// its defaults.
void CourierSim::answer(const QString& method, const QString& path, int status, const QByteArray& body,
                        const QString& contentType)
{
    ScriptedAnswer scripted;
    scripted.method = method;
    scripted.path = path;
    scripted.status = status;
    scripted.body = body;
    scripted.contentType = contentType;
    script(scripted);
}

void CourierSim::script(const ScriptedAnswer& answer)
{
    QJsonObject headers;
    for (const auto& [name, value] : answer.headers)
        headers.insert(name, value);
    // The body travels as Base64 so binary answers survive the JSON wrapping.
    const QJsonObject body {
        { QStringLiteral("method"), answer.method },
        { QStringLiteral("path"), answer.path },
        { QStringLiteral("status"), answer.status },
        { QStringLiteral("bodyBase64"), QString::fromLatin1(answer.body.toBase64()) },
        { QStringLiteral("contentType"), answer.contentType },
        { QStringLiteral("headers"), headers },
        { QStringLiteral("delayMs"), answer.delayMs },
        { QStringLiteral("drop"), answer.drop },
        { QStringLiteral("loseAnswer"), answer.loseAnswer },
        { QStringLiteral("carryOut"), answer.carryOut },
        { QStringLiteral("keepAnswer"), answer.keepAnswer },
        { QStringLiteral("chunked"), answer.chunked },
        { QStringLiteral("byteDelayMs"), answer.byteDelayMs },
        { QStringLiteral("times"), answer.times },
    };
    control("POST", QStringLiteral("script"), compact(body));
}

// Decodes each log entry's Base64 body and lowercases its header names, which
// `ReceivedRequest::header` relies on.
std::vector<ReceivedRequest> CourierSim::log()
{
    const QJsonDocument document = QJsonDocument::fromJson(control("GET", QStringLiteral("log")));
    if (!document.isArray())
        throw failure(QStringLiteral("the log is not a JSON array"));
    std::vector<ReceivedRequest> requests;
    for (const QJsonValue& item : document.array()) {
        const QJsonObject entry = item.toObject();
        ReceivedRequest request;
        request.method = entry.value(QStringLiteral("method")).toString();
        request.path = entry.value(QStringLiteral("path")).toString();
        request.query = entry.value(QStringLiteral("query")).toString();
        const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            request.headers[it.key().toLower()] = it.value().toString();
        request.body = QByteArray::fromBase64(entry.value(QStringLiteral("bodyBase64")).toString().toLatin1());
        request.remoteAddr = entry.value(QStringLiteral("remote_addr")).toString();
        request.remotePort = entry.value(QStringLiteral("remote_port")).toInt();
        requests.push_back(std::move(request));
    }
    return requests;
}

int CourierSim::connections()
{
    // A missing `connections` field reads as 0.
    return parseObject(control("GET", QStringLiteral("connections")), "connections")
        .value(QStringLiteral("connections"))
        .toInt();
}

QJsonObject CourierSim::state()
{
    return parseObject(control("GET", QStringLiteral("state")), "state");
}

std::optional<bool> CourierSim::awbDeleted(const QString& awbNumber)
{
    // Each call fetches the whole simulator state afresh.
    return deletedFlag(state().value(QStringLiteral("awbs")).toArray(), QStringLiteral("awbNumber"), awbNumber);
}

std::optional<bool> CourierSim::orderDeleted(const QString& id)
{
    return deletedFlag(state().value(QStringLiteral("orders")).toArray(), QStringLiteral("id"), id);
}

QJsonObject CourierSim::config(const QJsonObject& knobs)
{
    // Returns the simulator's answer to the changed knobs, parsed as an object.
    return parseObject(control("POST", QStringLiteral("config"), compact(knobs)), "config");
}

void CourierSim::setTokenLifetime(int seconds)
{
    config({ { QStringLiteral("tokenLifetimeSec"), seconds } });
}

void CourierSim::setOrderIdsAsStrings(bool on)
{
    config({ { QStringLiteral("orderIdsAsStrings"), on } });
}

void CourierSim::setAwbNumberAsString(bool on)
{
    config({ { QStringLiteral("awbNumberAsString"), on } });
}

void CourierSim::setTrackingPath(const QString& path)
{
    config({ { QStringLiteral("trackingPath"), path } });
}

void CourierSim::expireTokens()
{
    control("POST", QStringLiteral("expire-tokens"));
}

void CourierSim::setAwbEvents(const QString& awbNumber, int events, const QString& path)
{
    QJsonObject body { { QStringLiteral("awbNumber"), awbNumber }, { QStringLiteral("events"), events } };
    // The path is sent only when given, so an empty one leaves the choice to the simulator.
    if (!path.isEmpty())
        body.insert(QStringLiteral("path"), path);
    control("POST", QStringLiteral("tracking"), compact(body));
}

void CourierSim::setOrderEvents(const QString& orderId, int events)
{
    control("POST", QStringLiteral("tracking"),
            compact({ { QStringLiteral("orderId"), orderId }, { QStringLiteral("events"), events } }));
}

void CourierSim::age(int seconds)
{
    control("POST", QStringLiteral("age"), compact({ { QStringLiteral("seconds"), seconds } }));
}
