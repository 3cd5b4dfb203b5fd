#include "CourierWait.h"

#include <QUrl>

#include <algorithm>
#include <thread>

namespace {

class InlineWait : public CourierWait
{
public:
    void run(const CourierOperation&, const Transfer& transfer) override
    {
        const std::atomic_bool never { false };
        transfer(never);
    }
};

InlineWait inlineWait;
CourierWait* installed = &inlineWait;

struct KnownRequest
{
    const char* method;
    const char* pathEnd; // compared with the end of the path, so the base URL may carry a path of its own
    const char* name;
    bool abandonable;
};

// Longer path ends before the shorter ones they end with.
const KnownRequest kKnownRequests[] = {
    { "POST", "/login", "autentificare", true },
    { "POST", "/intern-awb", "generare AWB", false },
    { "POST", "/order", "comanda ridicare", false },
    { "DELETE", "/awb", "stergere AWB", false },
    { "DELETE", "/order", "stergere comanda", false },
    { "GET", "/reports/awb/tracking", "status AWB", true },
    { "GET", "/reports/orders/tracking", "status comanda", true },
    { "GET", "/reports/awb-events", "lista evenimente AWB", true },
    { "GET", "/awb/label", "eticheta AWB", true },
    { "GET", "/reports/awb", "lista zilei", true },
    { "GET", "/reports/orders", "lista zilei", true },
};

} // namespace

CourierOperation courierOperation(const QByteArray& method, const QByteArray& url)
{
    QString path = QUrl(QString::fromUtf8(url)).path();
    while (path.endsWith(u'/'))
        path.chop(1);
    // "reports/awb/tracking" after a base URL without a trailing "/" still ends the path with the same words.
    const QString slashed = path.startsWith(u'/') ? path : u'/' + path;
    for (const KnownRequest& known : kKnownRequests) {
        if (method == known.method && slashed.endsWith(QLatin1String(known.pathEnd)))
            return { QString::fromLatin1(known.name), known.abandonable, {} };
    }
    return { slashed.mid(1), method == "GET", {} };
}

RequestAbandoned::RequestAbandoned(const CourierOperation& operation)
    : AppError(QStringLiteral("Operatia a fost abandonata: nu s-a mai asteptat raspunsul FanCourier (%1). "
                              "Nu s-a salvat nimic pentru ea.")
                   .arg(operation.name))
{ }

CourierWait& CourierWait::current()
{
    return *installed;
}

void CourierWait::install(CourierWait* wait)
{
    installed = wait ? wait : &inlineWait;
}

void pauseForCourier(const CourierOperation& operation, std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point due = Clock::now() + wait;
    CourierWait::current().run(operation, [due](const std::atomic_bool& abandon) {
        // Short naps, so that giving up is felt at once.
        for (Clock::time_point now = Clock::now(); now < due && !abandon.load(); now = Clock::now())
            std::this_thread::sleep_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(50)));
    });
}
