#pragma once

// The promises of the chaos run, checked after it with the faults off: every record alive at the courier is
// recorded or its operator was told; no row points to what the courier deleted; no document has two rows; no
// state-changing request went twice within one action; no window stayed without answering too long.

#include "ChaosRecords.h"
#include "LoadWorld.h"

#include <QDate>
#include <QJsonObject>

class RowWatch;

// "invariants", each with its count of violations and a few examples, and "rows_left"; "final_verification_error"
// when the closing "Verificare FanCourier" failed. `coverage` says how each record alive at the courier was
// accounted for.
QJsonObject checkInvariants(const Config& c, const ChaosOptions& options, Journal& journal, const QDate& firstDay,
                            const RowWatch& watch, QJsonObject& coverage);
