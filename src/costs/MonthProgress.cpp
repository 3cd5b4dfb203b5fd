#include "MonthProgress.h"

#include "widgets/ScreenFit.h"

#include <QCoreApplication>
#include <QProgressDialog>

MonthProgress::MonthProgress(QWidget* parent)
    : m_dialog(std::make_unique<QProgressDialog>(parent))
{
    m_dialog->setObjectName(QStringLiteral("MonthProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Costuri FanCourier"));
    m_dialog->setCancelButtonText(QStringLiteral("Opreste"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    fitToScreen(m_dialog.get());
}

MonthProgress::~MonthProgress() = default;

bool MonthProgress::update(int done, int days)
{
    if (m_dialog->wasCanceled())
        return false;
    if (!m_dialog->isVisible())
        m_dialog->show();
    // Days kept from earlier searches follow each other in microseconds, and a redraw costs more than a day's listing
    // over the wire: the dialog is redrawn at most ten times a second.
    if (m_drawn.isValid() && m_drawn.elapsed() < 100)
        return true;
    m_drawn.start();
    m_dialog->setLabelText(QStringLiteral("Ziua %1 din %2").arg(done + 1).arg(days));
    m_dialog->setRange(0, days);
    m_dialog->setValue(done);
    // The only moment the operator's click on the stop button can arrive.
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}
