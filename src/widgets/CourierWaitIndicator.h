#pragma once

#include "courier/CourierWait.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;

// The small modal window shown while a courier answer is awaited: what is awaited, the seconds elapsed and, for
// a request that may be given up, "Renunta". It cannot be closed otherwise.
class CourierWaitIndicator : public QDialog
{
    Q_OBJECT

public:
    CourierWaitIndicator(const CourierOperation& operation, const QElapsedTimer& elapsed, QWidget* parent);

    static QString waitingText(const QString& operationName);

    void reject() override;

Q_SIGNALS:
    void abandoned();

private:
    void showElapsed();

    const QElapsedTimer& m_elapsed;
    bool m_abandonable;
    QLabel* m_seconds = nullptr;
};

// Runs each courier transfer on a worker thread while a local event loop keeps the windows painting. The
// operator's input stays blocked as during any modal step: it is held back for the first half second, then the
// modal indicator takes it. Windows cannot be closed during the wait.
class ThreadedCourierWait : public CourierWait
{
public:
    static constexpr int kIndicatorDelayMs = 500;

    void run(const CourierOperation& operation, const Transfer& transfer) override;

private:
    bool m_running = false;
};
