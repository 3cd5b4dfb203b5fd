#pragma once

#include "PickupRecords.h"

#include <QString>

#include <optional>

// The e-mail shape the courier accepts, matched against the whole text; an empty text never matches.
bool matchesEmailPattern(const QString& email);

// The input tests of the generation, in their fixed order: the message of the first that fails, or nothing.
std::optional<QString> firstInputError(const AwbTertiRecord& record);
