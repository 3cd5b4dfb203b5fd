// The courier client's operations reading whatever the courier may answer, through the real HTTP layer.
// Input: one byte choosing the operation, one byte choosing the status and the content type, then the body.
#include "ReplyServer.h"

#include "core/AppError.h"
#include "courier/TfProcAwbTerti.h"

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>

namespace {

// Indexed by the low three bits of the second input byte. Indices 0 and 2 give 200, and 1 and 3
// give 201, so half of the choices are successes.
const std::array<int, 8> kStatuses { 200, 201, 200, 201, 401, 404, 500, 503 };
// Indexed by bits 3 to 5 of the second byte. The last, empty entry makes setReply leave the
// Content-Type header out.
const std::array<QByteArray, 8> kContentTypes { "application/json",
                                                "application/json; charset=utf-8",
                                                "application/json; charset=\"ISO-8859-1\"",
                                                "text/plain; charset=utf-16",
                                                "application/pdf",
                                                "text/html; charset=nonsense",
                                                "application/json; charset=",
                                                "" };

// The members are declared in the order they are built. The server and the directory come before
// the courier, because options(labels) reads the directory's path. The server also comes before
// base, which reads its port.
struct Harness
{
    ReplyServer server;
    QTemporaryDir labels;
    TfProcAwbTerti courier;
    QString base;

    Harness()
        : courier(options(labels))
        , base(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()))
    { }

    // Labels the client writes go into the temporary directory and are removed with it.
    static CourierOptions options(const QTemporaryDir& labels)
    {
        CourierOptions out;
        out.http.connectTimeoutMs = 5000;
        out.http.readTimeoutMs = 5000;
        out.labelDirectory = labels.path();
        return out;
    }
};

// An operation that returns without throwing must give a usable result, and std::abort turns an
// empty or wrong one into a crash the fuzzer reports. Only the order operation (2) is merely
// required not to crash.
void run(Harness& h, int operation)
{
    const QString user = QStringLiteral("clienttest"), pass = QStringLiteral("testing"), client = QStringLiteral("1");
    TfProcAwbTerti& c = h.courier;
    QString status, date, answer;
    switch (operation) {
    case 0:
        c.procAwbFanCourierLogin(h.base, user, pass);
        // The token is set to "token" before each run, so this aborts only when a login that
        // returned normally left it empty.
        if (c.vTokenFanCourier.isEmpty())
            std::abort();
        break;
    case 1:
        if (c.procAwbFanCourierInternAWB(h.base, user, pass, QStringLiteral("{}")).isEmpty())
            std::abort();
        break;
    case 2:
        (void)c.procAwbFanCourierOrder(h.base, user, pass, QStringLiteral("{}"));
        break;
    case 3:
        // A delete that returns normally must answer exactly "OK".
        if (c.procAwbFanCourierDeleteAwb(h.base, user, pass, client, QStringLiteral("2")) != QLatin1String("OK"))
            std::abort();
        break;
    case 4:
        if (c.procAwbFanCourierDeleteOrder(h.base, user, pass, client, QStringLiteral("3")) != QLatin1String("OK"))
            std::abort();
        break;
    case 5:
        if (c.procAwbFanCourierAWBPdf(h.base, user, pass, client, QStringLiteral("2")).isEmpty())
            std::abort();
        break;
    case 6:
        // status, date and answer are filled by the call; only answer is checked.
        c.procAwbFanCourierAWBStatus(h.base, user, pass, client, QStringLiteral("2"), status, date, answer);
        if (answer.isEmpty())
            std::abort();
        break;
    // This branch is operation 7, since data[0] & 7 never exceeds 7.
    default:
        c.procAwbFanCourierOrderStatus(h.base, user, pass, client, QStringLiteral("3"), status, date, answer);
        if (answer.isEmpty())
            std::abort();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The harness is built on the first input and kept, so the server, its connections and the
    // client persist across inputs.
    static Harness harness;
    // The first two bytes choose the operation and the reply, so shorter inputs are skipped. A
    // two-byte input serves an empty body.
    if (size < 2)
        return 0;
    const int operation = data[0] & 7;
    // For example, data[1] = 0x2C gives 0x2C & 7 = 4, which selects 401. It also gives (0x2C >> 3)
    // & 7 = 5, which selects "text/html; charset=nonsense".
    harness.server.setReply(kStatuses[data[1] & 7], kContentTypes[(data[1] >> 3) & 7],
                            QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)));
    // Every operation but the login runs on a token it already holds.
    harness.courier.vTokenFanCourier = QStringLiteral("token");
    // Only AppError is caught, so any other exception escapes to libFuzzer as a crash.
    try {
        run(harness, operation);
    } catch (const AppError& error) {
        // A failure always says something, and never leaves a half-read answer behind as a result.
        if (error.message().isEmpty())
            std::abort();
    }
    return 0;
}
