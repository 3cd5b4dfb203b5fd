#include "CourierWaitIndicator.h"

#include "ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace {

// Spontaneous close requests (the window manager's close button) would tear down a window whose action is
// waiting for the courier; they are refused until the answer is in.
class CloseRefusal : public QObject
{
public:
    explicit CloseRefusal(const QWidget* allowed)
        : m_allowed(allowed)
    {
        qApp->installEventFilter(this);
    }
    ~CloseRefusal() override { qApp->removeEventFilter(this); }

    void allow(const QWidget* widget) { m_allowed = widget; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType() && watched != m_allowed) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    const QWidget* m_allowed;
};

} // namespace

CourierWaitIndicator::CourierWaitIndicator(const CourierOperation& operation, const QElapsedTimer& elapsed,
                                           QWidget* parent)
    : QDialog(parent)
    , m_elapsed(elapsed)
    , m_abandonable(operation.abandonable)
{
    setObjectName(QStringLiteral("CourierWaitIndicator"));
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowCloseButtonHint, m_abandonable);

    auto* text =
        new QLabel(operation.waitingText.isEmpty() ? waitingText(operation.name) : operation.waitingText, this);
    text->setObjectName(QStringLiteral("LabelAsteptare"));
    m_seconds = new QLabel(this);
    m_seconds->setObjectName(QStringLiteral("LabelSecunde"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_seconds);
    if (m_abandonable) {
        auto* cancel = new QPushButton(QStringLiteral("Renunta"), this);
        cancel->setObjectName(QStringLiteral("ButtonRenunta"));
        connect(cancel, &QPushButton::clicked, this, &CourierWaitIndicator::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, &CourierWaitIndicator::showElapsed);
    tick->start(250);
    showElapsed();
    fitToScreen(this);
}

QString CourierWaitIndicator::waitingText(const QString& operationName)
{
    return QStringLiteral("Se asteapta raspunsul FanCourier: ") + operationName;
}

void CourierWaitIndicator::showElapsed()
{
    m_seconds->setText(QStringLiteral("Timp scurs: %1 s").arg(m_elapsed.elapsed() / 1000));
}

// Escape and the close button give the request up when it may be; otherwise the wait goes on.
void CourierWaitIndicator::reject()
{
    if (m_abandonable)
        Q_EMIT abandoned();
}

void ThreadedCourierWait::run(const CourierOperation& operation, const Transfer& transfer)
{
    // A request from another thread already is off the GUI thread.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        const std::atomic_bool never { false };
        transfer(never);
        return;
    }
    // Something run by the wait's own event loop must not start a second transfer: it could land on the client
    // that the worker is using.
    if (m_running)
        throw AppError(QStringLiteral("Se asteapta deja raspunsul FanCourier la o alta cerere; incercati din nou "
                                      "dupa ce se termina."));
    m_running = true;
    struct Running
    {
        bool& flag;
        ~Running() { flag = false; }
    } running { m_running };

    QElapsedTimer elapsed;
    elapsed.start();
    std::atomic_bool abandon { false };
    std::atomic_bool done { false };
    std::exception_ptr failure;
    QEventLoop loop;
    // The GUI thread touches nothing of the transfer until the worker is joined.
    std::thread worker([&] {
        try {
            transfer(abandon);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    CloseRefusal closeRefusal(nullptr);
    QTimer indicatorDue;
    indicatorDue.setSingleShot(true);
    QObject::connect(&indicatorDue, &QTimer::timeout, &loop, &QEventLoop::quit);
    indicatorDue.start(kIndicatorDelayMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    QPointer<CourierWaitIndicator> indicator;
    if (!done) {
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        indicator = new CourierWaitIndicator(operation, elapsed, parent);
        QObject::connect(indicator, &CourierWaitIndicator::abandoned, indicator, [&] {
            abandon = true;
            indicator->setEnabled(false);
        });
        closeRefusal.allow(indicator);
        indicator->show();
        while (!done) {
            loop.exec();
            // An application that is quitting ends every loop at once: then the answer is simply awaited.
            if (!done)
                break;
        }
    }
    worker.join();
    delete indicator;
    if (abandon)
        throw RequestAbandoned(operation);
    if (failure)
        std::rethrow_exception(failure);
}
