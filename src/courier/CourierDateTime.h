#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A date as the courier writes it, "yyyy-mm-dd hh:nn:ss" (the seconds, or the whole time, may be missing), as the
// wall-clock reading it is; nothing when the text is not one. The value is kept in UTC only so that a local
// daylight-saving gap cannot move it: the columns it goes to have no time zone.
std::optional<QDateTime> courierDateTime(const QString& text);
