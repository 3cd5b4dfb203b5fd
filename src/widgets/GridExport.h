#pragma once

#include <QDate>
#include <QString>

#include <functional>

class DataGrid;
class QAction;
class QWidget;

// "Export Excel..." on a grid: in its context menu and on Ctrl+E while the focus is inside it. The operator picks a
// file, proposed as "<the window's heading>-<yyyy-MM-dd>.xlsx" in the folder of the last export, and the grid is
// written as shown (XlsxExport); a long list shows a progress window that can stop it.
namespace GridExport {

// Adds the action, named "actExportExcel", to `grid`.
QAction* addTo(DataGrid* grid);

// How a failure is shown; until one is installed, a plain critical message box.
using ErrorDisplay = std::function<void(QWidget* parent, const QString& message)>;
void installErrorDisplay(ErrorDisplay display);

// "<heading>-<yyyy-MM-dd>.xlsx": the heading is the window's "Label1", else its title.
QString proposedFileName(const QWidget* window, const QDate& day);

// Writes `grid` to `path`, with the progress window above kProgressAbove rows. False when the operator stopped
// it; an AppError when the file could not be written.
bool exportGrid(DataGrid* grid, const QString& path);
constexpr int kProgressAbove = 5000;

} // namespace GridExport
