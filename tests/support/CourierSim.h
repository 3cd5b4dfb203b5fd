#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QTemporaryDir;

struct CourierSimOptions
{
    QString certFile; // with keyFile: the simulator speaks HTTPS
    QString keyFile;
    QString user = QStringLiteral("clienttest");
    QString pass = QStringLiteral("testing");
    QString clientId = QStringLiteral("7032158");
    int tokenLifetimeSec = 86400;
    QString knownShipmentsFile; // rows of awb_terti_fan as JSON lines, known from the start
};

// Replaces the real handling of the next matching request(s); the request is still logged.
struct ScriptedAnswer
{
    QString method; // empty: any method
    QString path; // empty: any path; leading and trailing "/" do not matter
    int status = 200;
    QByteArray body;
    QString contentType = QStringLiteral("application/json");
    std::map<QString, QString> headers;
    int delayMs = 0; // wait before answering (read time-outs)
    bool drop = false; // close the connection without any answer
    bool loseAnswer = false; // carry the request out as usual, then close the connection without any answer
    bool carryOut = false; // carry the request out as usual, then answer with `status` and `body`
    bool keepAnswer = false; // with carryOut: the real answer after delayMs
    bool chunked = false;
    int byteDelayMs = 0; // send the body one byte at a time, this long apart
    int times = 1; // below 0: every matching request until reset()
};

struct ReceivedRequest
{
    QString method;
    QString path;
    QString query; // raw, exactly as it arrived
    std::map<QString, QString> headers; // names in lower case
    QByteArray body;
    QString remoteAddr;
    int remotePort = 0;

    // Empty when the header was not sent.
    QString header(const QString& name) const;
};

// The courier simulator as a child process on a free loopback port, for one test or one fixture.
// Control calls go over libcurl; every failure throws std::runtime_error.
class CourierSim
{
public:
    explicit CourierSim(const CourierSimOptions& options = {});
    ~CourierSim();
    CourierSim(const CourierSim&) = delete;
    CourierSim& operator=(const CourierSim&) = delete;

    // "http://127.0.0.1:PORT" (or https), without a trailing "/".
    QString baseUrl() const;
    int port() const { return m_port; }
    const CourierSimOptions& options() const { return m_options; }

    // Forgets AWBs, orders, tokens, scripted answers, the log and the knobs.
    void reset();
    void script(const ScriptedAnswer& answer);
    // Answers the next request of `method` (empty: any) to `path` with `status` and `body`.
    void answer(const QString& method, const QString& path, int status, const QByteArray& body,
                const QString& contentType = QStringLiteral("application/json"));
    std::vector<ReceivedRequest> log();
    // Distinct client connections that carried courier requests since the last reset.
    int connections();
    // AWBs and orders with their deleted flags, tokens and knobs.
    QJsonObject state();
    // Whether the AWB or pickup order the simulator holds is deleted; nothing when it holds no such one.
    std::optional<bool> awbDeleted(const QString& awbNumber);
    std::optional<bool> orderDeleted(const QString& id);

    // Knobs: tokenLifetimeSec, orderIdsAsStrings, awbNumberAsString, trackingPath ("delivery", "return", "auto"),
    // labelErrorStatus. Returns the knobs in force afterwards.
    QJsonObject config(const QJsonObject& knobs);
    void setTokenLifetime(int seconds);
    void setOrderIdsAsStrings(bool on);
    void setAwbNumberAsString(bool on);
    void setTrackingPath(const QString& path);
    // Every token issued so far stops being accepted.
    void expireTokens();
    // The next tracking query of this AWB / order shows exactly `events` events, then it advances as usual.
    void setAwbEvents(const QString& awbNumber, int events, const QString& path = {});
    void setOrderEvents(const QString& orderId, int events);
    // Every AWB and order held was created `seconds` earlier than it was: the listings show the older times.
    void age(int seconds);

private:
    QByteArray control(const char* method, const QString& route, const QByteArray& body = {});
    void start();
    void stop();

    CourierSimOptions m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};
