#pragma once

#include <QElapsedTimer>

#include <memory>

class QProgressDialog;
class QWidget;

// The bulk status refresh's progress: "shipment i of n" with a button that stops the pass after the current
// shipment. The dialog is modal and appears with the first shipment; events are processed only between shipments.
class RefreshProgress
{
public:
    explicit RefreshProgress(QWidget* parent);
    ~RefreshProgress();
    RefreshProgress(const RefreshProgress&) = delete;
    RefreshProgress& operator=(const RefreshProgress&) = delete;

    // StatusRefresh's progress callback: false once the operator asked to stop.
    bool update(int current, int total);

private:
    static constexpr int kEveryShipmentUpTo = 100;

    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_drawn;
};
