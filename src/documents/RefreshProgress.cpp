#include "RefreshProgress.h"

#include "widgets/ScreenFit.h"

#include <QCoreApplication>
#include <QProgressDialog>

RefreshProgress::RefreshProgress(QWidget* parent)
    : m_dialog(std::make_unique<QProgressDialog>(parent))
{
    m_dialog->setObjectName(QStringLiteral("RefreshProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Preluare statusuri"));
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
    }
    // The only moment the operator's click on the stop button can arrive: between two shipments.
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}
