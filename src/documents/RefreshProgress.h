#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a pass over many shipments (the bulk status refresh, the labels of the selected documents):
// "shipment i of n" with a button that stops the pass after the current
// shipment. The dialog is modal and appears with the first shipment; events are processed only between shipments,
// at most ten times a second in a long pass, and while the pass waits for a courier that asked it to slow down.
class RefreshProgress
{
public:
    explicit RefreshProgress(QWidget* parent, const QString& title = QStringLiteral("Preluare statusuri"));
    ~RefreshProgress();
    RefreshProgress(const RefreshProgress&) = delete;
    RefreshProgress& operator=(const RefreshProgress&) = delete;

    // StatusRefresh's progress callback: false once the operator asked to stop.
    bool update(int current, int total);
    // StatusRefresh's busy wait: the seconds left shown until `wait` is over, the windows painting; false once the
    // operator asked to stop, at once.
    bool waitBusy(int statusCode, std::chrono::seconds wait);

private:
    static constexpr int kEveryShipmentUpTo = 100;

    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_drawn;
};
