/*
 * Restores a minimized window, then shows, raises and activates it.
 */
#include "ShowOrRaise.h"

#include <QWidget>

void showOrRaise(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
