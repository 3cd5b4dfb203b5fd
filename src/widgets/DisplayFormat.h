#pragma once

#include <QString>

// Date and time display formats in the notation of the operators' older tools ("yyyy-mm-dd hh:nn:ss": "mm" is the
// month, or the minutes right after an hour, "nn" the minutes), turned into Qt's notation.
QString qtDateTimeFormat(const QString& format);

// What grids show for a date and for a timestamp when the column gives no format.
inline const QString kDefaultDateFormat = QStringLiteral("yyyy-mm-dd");
inline const QString kDefaultDateTimeFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
