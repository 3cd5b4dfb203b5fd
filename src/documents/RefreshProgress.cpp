#include "RefreshProgress.h"

#include "courier/RetryAfter.h"
#include "widgets/ScreenFit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

RefreshProgress::RefreshProgress(QWidget* parent, const QString& title)
    : m_dialog(std::make_unique<QProgressDialog>(parent))
{
    m_dialog->setObjectName(QStringLiteral("RefreshProgress"));
    m_dialog->setWindowTitle(title);
    m_dialog->setCancelButtonText(QStringLiteral("Opreste"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    fitToScreen(m_dialog.get());
}

RefreshProgress::~RefreshProgress() = default;

bool RefreshProgress::update(int current, int total)
{
    if (m_dialog->wasCanceled())
        return false;
    if (!m_dialog->isVisible())
        m_dialog->show();
    // Redrawing the dialog costs more than a shipment's own requests: a short pass shows every shipment, a long one
    // is redrawn at most ten times a second.
    if (total <= kEveryShipmentUpTo || current >= total || !m_drawn.isValid() || m_drawn.elapsed() >= 100) {
        m_drawn.start();
        m_dialog->setLabelText(current < total ? QStringLiteral("AWB %1 din %2").arg(current + 1).arg(total)
                                               : QStringLiteral("Gata: %1 AWB-uri").arg(total));
        m_dialog->setRange(0, total);
        m_dialog->setValue(current);
        // The only moment the operator's click on the stop button can arrive: between two shipments, as often as
        // the dialog is drawn; a thousand idle event rounds would cost the pass more than the redraws.
        QCoreApplication::processEvents();
    }
    return !m_dialog->wasCanceled();
}

bool RefreshProgress::waitBusy(int statusCode, std::chrono::seconds wait)
{
    if (m_dialog->wasCanceled())
        return false;
    if (!m_dialog->isVisible())
        m_dialog->show();
    const QString shipmentText = m_dialog->labelText();
    const qint64 waitMs = std::chrono::milliseconds(wait).count();
    QElapsedTimer waited;
    waited.start();
    auto showLeft = [&] {
        const qint64 leftMs = std::max<qint64>(0, waitMs - waited.elapsed());
        m_dialog->setLabelText(
            QStringLiteral("FanCourier a raspuns StatusCode = %1 si a cerut o pauza.\nCererea se trimite din nou peste "
                           "%2.")
                .arg(QString::number(statusCode), secondsText(std::chrono::seconds((leftMs + 999) / 1000))));
    };
    showLeft();
    if (waitMs > 0) {
        QEventLoop loop;
        QTimer due;
        due.setSingleShot(true);
        QObject::connect(&due, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, showLeft);
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, &loop, &QEventLoop::quit);
        due.start(int(waitMs));
        tick.start(250);
        loop.exec();
    } else {
        QCoreApplication::processEvents();
    }
    m_dialog->setLabelText(shipmentText);
    return !m_dialog->wasCanceled();
}
