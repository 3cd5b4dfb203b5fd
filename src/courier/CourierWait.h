#pragma once

#include "core/AppError.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// A courier request as the operator reads it while waiting for the answer.
struct CourierOperation
{
    QString name; // "generare AWB", "status AWB", ...
    // Only a request that changes nothing at the courier may be given up: an abandoned state-changing request
    // could still be carried out there.
    bool abandonable = false;
};

// Named from the request's method and the end of its URL's path; a request not known here is named by its path,
// and may be abandoned only when it is a GET.
CourierOperation courierOperation(const QByteArray& method, const QByteArray& url);

// The operator gave up waiting for a reading request; nothing was written for it.
class RequestAbandoned : public AppError
{
public:
    explicit RequestAbandoned(const CourierOperation& operation);
};

// Runs one blocking courier transfer and returns when it is over, rethrowing its failure. The installed wait
// is used by every courier request; without one the transfer runs inline on the calling thread. A graphical
// program installs a wait that runs the transfer on another thread and keeps its windows painting meanwhile.
class CourierWait
{
public:
    using Transfer = std::function<void(const std::atomic_bool& abandon)>;

    virtual ~CourierWait() = default;
    // `transfer` gives up soon after `abandon` turns true; the wait then throws RequestAbandoned.
    virtual void run(const CourierOperation& operation, const Transfer& transfer) = 0;

    static CourierWait& current();
    // nullptr restores the inline wait. Not thread-safe: set it at start-up, before any request.
    static void install(CourierWait* wait);
};

// Lets `wait` pass through the installed wait as if it were a transfer, so a graphical program keeps painting while
// the courier's requested pause runs out. An abandonable operation may be given up: RequestAbandoned.
void pauseForCourier(const CourierOperation& operation, std::chrono::milliseconds wait);
