#pragma once

#include <QString>

// The application title: the executable's file name up to its first ".", every character after the first in
// lower case ("wColvarin" -> "wcolvarin"). It is also the application name the company database must enable.
QString applicationTitleFromPath(const QString& executablePath);

// Names the application after its title. The title is not made the display name: every window carries its own
// caption alone, and the window system would show the title after it.
void setApplicationTitle(const QString& title);

// The text the error display shows: a "." is added when the last character's code is above that of ".".
QString errorDisplayText(const QString& message);
