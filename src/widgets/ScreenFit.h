#pragma once

class QWidget;

// Every time `window` is shown it is made to fit the available area of the screen it opens on (frame included,
// never below its minimum size) and centred there. Call it once, in the window's constructor.
void fitToScreen(QWidget* window);
