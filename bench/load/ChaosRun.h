#pragma once

#include "LoadWorld.h"

#include <QStringList>

// Operators at work while the courier and the database misbehave: faults injected at random from a printed seed,
// then, with the faults off, the promises checked (nothing lost, doubled, orphaned or frozen). Prints one JSON
// result; the exit status is 3 when an invariant was broken. Run by scripts/bench-chaos.
int runChaos(Config config, const QStringList& arguments);
