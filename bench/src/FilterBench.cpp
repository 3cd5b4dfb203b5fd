/*
 * Times single keystrokes in a document grid's filter cell against a plain loop doing the same
 * case-insensitive match over the column's shown texts. timeFilterKeystrokes types a word letter
 * by letter and then erases it, over several cycles. It times each keystroke until events settle
 * and pairs it with one pass of the loop. runFilter fills the program's document window for the
 * benchmark period and reports the figures.
 */
#include "FilterKeystrokes.h"

#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "Timing.h"

#include "widgets/DataGrid.h"
#include "widgets/ResultTableModel.h"

#include <QLineEdit>
#include <QTest>

namespace {

// What an operator types into a filter cell: a name, letter by letter, then erased again.
struct Keystroke
{
    QChar letter; // null: backspace
    QString textAfter;
};

// For "ab" and one cycle the strokes are a→"a", b→"ab", then two backspaces leaving "a" and "".
// Each cycle is therefore twice the word's length and ends with an empty cell.
std::vector<Keystroke> typeAndErase(const QString& word, int cycles)
{
    std::vector<Keystroke> strokes;
    for (int c = 0; c < cycles; ++c) {
        for (qsizetype i = 1; i <= word.size(); ++i)
            strokes.push_back({ word.at(i - 1), word.left(i) });
        for (qsizetype i = word.size() - 1; i >= 0; --i)
            strokes.push_back({ QChar(), word.left(i) });
    }
    return strokes;
}

} // namespace

std::string focusText(const FilterTiming& timing)
{
    if (!timing.focused)
        return "The filter cell did not take the focus";
    return "Giving the filter cell the focus, which prepares the column's case-folded texts, took "
        + formatMs(timing.focus.wallMs);
}

FilterTiming timeFilterKeystrokes(DataGrid& grid, const QString& field, const QString& word, int cycles)
{
    // The filter cell is found by its object name, "filter_" followed by the field.
    QLineEdit* cell = grid.findChild<QLineEdit*>(QStringLiteral("filter_") + field);
    if (!cell)
        throw std::runtime_error("no filter cell for " + field.toStdString());
    ResultTableModel* model = grid.resultModel();
    const int column = model->columnOfField(field);
    std::vector<QString> shown;
    // The texts are copied once, before any keystroke, from every row the model has at that
    // moment, and the loop works on that copy throughout.
    for (int row = 0; row < model->rowCount(); ++row)
        shown.push_back(model->displayText(row, column));

    FilterTiming timing;
    grid.window()->activateWindow();
    settle();
    // Giving the cell focus is timed on its own and kept out of the keystroke figures.
    timing.focus = measure([&] {
        cell->setFocus();
        settle();
    });
    timing.focused = cell->hasFocus();
    const std::vector<Keystroke> strokes = typeAndErase(word, cycles);
    long long matches = 0;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Keystroke& stroke = strokes[i];
        auto program = [&] {
            if (stroke.letter.isNull())
                QTest::keyClick(cell, Qt::Key_Backspace);
            else
                QTest::keyClick(cell, stroke.letter.toLatin1());
            settle();
        };
        auto loop = [&] {
            for (const QString& text : shown)
                matches += text.contains(stroke.textAfter, Qt::CaseInsensitive) ? 1 : 0;
        };
        Sample programSample, loopSample;
        // The order alternates from one keystroke to the next, with the loop first on even
        // strokes, so neither side always runs right after the other.
        if (i % 2 == 0) {
            loopSample = measure(loop);
            programSample = measure(program);
        } else {
            programSample = measure(program);
            loopSample = measure(loop);
        }
        // Each keystroke is checked against the text it should leave, so a lost or mistyped key
        // stops the run.
        if (cell->text() != stroke.textAfter)
            throw std::runtime_error("the filter cell holds \"" + cell->text().toStdString() + "\", expected \""
                                     + stroke.textAfter.toStdString() + "\"");
        // Set each time the whole word has been typed, so the last cycle's count is the one kept.
        if (stroke.textAfter == word)
            timing.rowsAfterWord = grid.visibleRowCount();
        // The first keystroke is kept apart; the paired figures start with the second.
        if (i == 0) {
            timing.first = programSample;
            continue;
        }
        timing.paired.program.add(programSample);
        timing.paired.limit.add(loopSample);
    }
    report::progress("loop matches " + std::to_string(matches));
    return timing;
}

int runFilter(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    const QDate anchor = benchAnchor(pg);
    const QDate start = fiftyThousandStart(pg, anchor);

    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    // Fills the document grid for the period from start to anchor.
    window.lists().search(world.dmCon.glUser, world.dmCon.glUserRol, start, anchor);
    settle();
    DataGrid& grid = *window.documentGrid();
    const int rows = grid.visibleRowCount();
    report::progress(std::to_string(rows) + " documents in the grid");

    const QString word = QStringLiteral("ionescu");
    // Six cycles of a seven-letter word give 6 × 14 = 84 keystrokes, of which 83 are paired.
    const FilterTiming timing = timeFilterKeystrokes(grid, QStringLiteral("partener"), word, 6);
    const double program = timing.paired.program.medianWall(), loop = timing.paired.limit.medianWall();
    const double ratio = program / loop;
    // The row passes only when the median keystroke takes at most 10 ms and at most 3 times as
    // long as the loop.
    report::row("2",
                "One keystroke in the \"partener\" filter cell of the document grid (" + std::to_string(rows)
                    + " rows) until the view is repainted",
                formatMs(program), formatMs(loop), formatRatio(ratio), "<= 10 ms and <= 3x",
                program <= 10 && ratio <= 3);
    report::cpu("2", "Filter keystroke, document grid", timing.paired);
    report::note("Filter: typing \"" + word.toStdString() + "\" and erasing it again, six times ("
                 + std::to_string(timing.paired.program.size()) + " keystrokes; the slowest took "
                 + formatMs(timing.paired.program.maxWall())
                 + "). The limit is a loop over the rows' shown partner names with QString::contains(text, "
                   "Qt::CaseInsensitive). "
                 + focusText(timing) + "; the first keystroke took " + formatMs(timing.first.wallMs) + "; \""
                 + word.toStdString() + "\" leaves " + std::to_string(timing.rowsAfterWord) + " rows.");
    return 0;
}
