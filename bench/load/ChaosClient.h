#pragma once

// The operators of the chaos run: each on a thread of its own logs in, then goes round search, generation, status
// refresh, label, deletion and verification of its own and its neighbour's documents with the program's core
// classes, recording every action and every message.

#include "ChaosRecords.h"
#include "LoadWorld.h"

#include <memory>

class CourierWait;
class QElapsedTimer;
class QThread;

constexpr int kDocumentsPerClient = 3;

// The run's clock: started when the operators start, read by them and by the fault driver.
QElapsedTimer& chaosClock();
// Runs every courier transfer inline and times the longest stretch an action's window could not answer; installed
// for the whole run.
CourierWait& chaosCourierWait();
// Operator `number` at work on a thread of its own until `deadlineMs` on the run's clock; the thread ends then.
std::unique_ptr<QThread> startChaosClient(int number, const Config& config, const ChaosOptions& options,
                                          Journal& journal, qint64 deadlineMs);
