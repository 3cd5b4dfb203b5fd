#pragma once

#include "BarePg.h"

#include <QString>

#include <utility>
#include <vector>

// A program statement as libpq receives it: the ":name" text with $n placeholders.
std::string libpqText(const QString& namedSql);
// Its parameters in $n order, looked up by name (without regard to case) in `values`; a name not given is NULL.
std::vector<BarePg::Param> libpqParams(const QString& namedSql,
                                       const std::vector<std::pair<QString, BarePg::Param>>& values);
