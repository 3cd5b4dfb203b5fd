#pragma once

class QWidget;

// Shows a window that is created once and hidden when closed, or brings it forward when it is already shown,
// restored from minimized.
void showOrRaise(QWidget* window);
