#pragma once

#include "Timing.h"

#include <QString>

class DataGrid;

struct FilterTiming
{
    Sample focus; // the cell taking focus, which prepares the column's case-folded texts
    bool focused = false;
    Sample first; // the first keystroke
    Paired paired; // every later keystroke, and the plain loop for the same text
    int rowsAfterWord = 0;
};

// Types `word` into the filter cell of `field` letter by letter and erases it again, `cycles` times, timing each
// keystroke until the view has repainted, against a plain loop that matches the same text case-insensitively in
// every row's shown value.
FilterTiming timeFilterKeystrokes(DataGrid& grid, const QString& field, const QString& word, int cycles);

// "Giving the filter cell the focus ... took 4.1 ms", for the notes.
std::string focusText(const FilterTiming& timing);
