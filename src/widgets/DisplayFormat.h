#pragma once

#include <QString>

#include <functional>

// Date and time display formats in the notation of the operators' older tools ("yyyy-mm-dd hh:nn:ss": "mm" is the
// month, or the minutes right after an hour, "nn" the minutes), turned into Qt's notation.
QString qtDateTimeFormat(const QString& format);

// The same format in another notation: each field is written by `field`, given its letter ('y' year, 'M' month,
// 'm' minutes, 'd' day, 'h' hour, 's' seconds, 'z' fraction) and its length; each run of other text by `literal`,
// with "/" already the program's "-". Both conversions read the format alike this way.
QString convertDisplayFormat(const QString& format, const std::function<QString(char field, int length)>& field,
                             const std::function<QString(const QString& text)>& literal);

// What grids show for a date and for a timestamp when the column gives no format.
inline const QString kDefaultDateFormat = QStringLiteral("yyyy-mm-dd");
inline const QString kDefaultDateTimeFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
