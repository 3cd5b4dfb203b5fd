#pragma once

#include <QElapsedTimer>

#include <memory>

class QProgressDialog;
class QWidget;

// The month search's progress: "day i of n" with a button that stops the search after the day being read. Modal,
// shown with the first day; events are processed only between days, at most ten times a second.
class MonthProgress
{
public:
    explicit MonthProgress(QWidget* parent);
    ~MonthProgress();
    MonthProgress(const MonthProgress&) = delete;
    MonthProgress& operator=(const MonthProgress&) = delete;

    // FanMonthCosts' progress callback: false once the operator asked to stop.
    bool update(int done, int days);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_drawn;
};
