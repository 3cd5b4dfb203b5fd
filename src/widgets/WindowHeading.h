#pragma once

class QLabel;
class QString;
class QWidget;

// The heading at the top of the program's windows: red, bold, half as large again as the window's font, named
// "Label1".
QLabel* makeWindowHeading(const QString& text, QWidget* parent);
