#pragma once

#include <QMargins>

#include <functional>

class QWidget;

// Every time `window` is shown it is made to fit the available area of the screen it opens on (frame included,
// never below its minimum size) and centred there. Call it once, in the window's constructor.
void fitToScreen(QWidget* window);

// As fitToScreen(), and the window first takes the whole available height (a window whose list is its work).
void fitToScreenHeight(QWidget* window);

// Runs after the window's own show handling, before the fitting; when it answers true it has placed the window
// itself and the fitting is skipped for this show. One per window; a later one replaces it.
void setPlacementBeforeFit(QWidget* window, std::function<bool(QWidget*)> place);

// The window's frame as the window manager tells it, or as much as is assumed before it is first mapped.
QMargins windowFrame(const QWidget* window);
