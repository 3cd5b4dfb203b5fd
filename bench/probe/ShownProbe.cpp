// Preloaded into a Qt program by the startup measurement: when the first window is exposed (after its first
// paint), writes "shown <window>" to the file descriptor named by WCOLVARIN_BENCH_PROBE_FD and ends the process.

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdlib>
#include <unistd.h>

namespace {

class ShownProbe : public QObject
{
public:
    explicit ShownProbe(int fd)
        : m_fd(fd)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_reported || event->type() != QEvent::Expose)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed())
            return false;
        m_reported = true;
        const QByteArray line = "shown " + window->objectName().toUtf8() + " \"" + window->title().toUtf8() + "\"\n";
        // Queued: the exposed window paints first.
        QMetaObject::invokeMethod(
            this,
            [this, line] {
                const ssize_t written = ::write(m_fd, line.constData(), size_t(line.size()));
                _exit(written == line.size() ? 0 : 3);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    int m_fd;
    bool m_reported = false;
};

void installShownProbe()
{
    const char* fd = std::getenv("WCOLVARIN_BENCH_PROBE_FD");
    if (fd && *fd)
        QCoreApplication::instance()->installEventFilter(new ShownProbe(std::atoi(fd)));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installShownProbe)
