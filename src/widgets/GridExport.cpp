/*
 * Adds an "Export Excel..." action to a grid and carries out the export. A save dialog proposes a
 * name built from the window's heading and the date, in the last export folder, and remembers the
 * folder chosen. The rows of the view's proxy model are then written by XlsxExport in the header's
 * visual column order, hidden columns left out. Above kProgressAbove rows a modal progress dialog
 * reports each step and can stop the write. An exception thrown by the export goes to showError,
 * which uses the installed ErrorDisplay or else a critical message box.
 */
#include "GridExport.h"

#include "DataGrid.h"
#include "GridProxyModel.h"
#include "GridTableView.h"
#include "ScreenFit.h"
#include "WindowPlacements.h"
#include "XlsxExport.h"
#include "core/AppError.h"
#include "core/UserAction.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>

#include <memory>

namespace {

GridExport::ErrorDisplay& errorDisplay()
{
    // One display for the whole program; installErrorDisplay replaces it for every later export.
    static GridExport::ErrorDisplay display;
    return display;
}

void showError(QWidget* parent, const QString& message)
{
    if (errorDisplay())
        errorDisplay()(parent, message);
    else
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}

// The export's progress: "row i of n" and a button that stops it; the rows are written between two redraws, at
// most ten a second.
class ExportProgress
{
public:
    explicit ExportProgress(QWidget* parent)
        : m_dialog(std::make_unique<QProgressDialog>(parent))
    {
        m_dialog->setObjectName(QStringLiteral("ExportProgress"));
        m_dialog->setWindowTitle(QStringLiteral("Export Excel"));
        m_dialog->setCancelButtonText(QStringLiteral("Opreste"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // With auto-close and auto-reset off, the dialog stays up at its maximum while the file is
        // being finished instead of hiding or resetting; a minimum duration of 0 shows it at once.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        fitToScreen(m_dialog.get());
    }

    bool update(int written, int total)
    {
        if (m_dialog->wasCanceled())
            return false;
        if (!m_dialog->isVisible())
            m_dialog->show();
        // Redraws at most every 100 ms, but the last call (written equal to total) is always
        // drawn, so the file-writing label is never skipped.
        if (written < total && m_drawn.isValid() && m_drawn.elapsed() < 100)
            return true;
        m_drawn.start();
        // The label counts from one: written 0 of 6000 shows row 1 of 6000.
        m_dialog->setLabelText(written < total ? QStringLiteral("Randul %1 din %2").arg(written + 1).arg(total)
                                               : QStringLiteral("Se scrie fisierul: %1 randuri").arg(total));
        m_dialog->setRange(0, total);
        m_dialog->setValue(written);
        // Handles pending events so the cancel button can be pressed while the rows are being
        // written.
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_drawn;
};

QList<int> shownColumns(const GridTableView* view)
{
    const QHeaderView* header = view->horizontalHeader();
    QList<int> columns;
    // Walks visual positions and maps each to its logical column, so moved columns export as
    // shown; with visual order 2, 0, 1 and column 0 hidden the result is [2, 1].
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

// The window's heading, else its title, without the characters a file name cannot hold.
QString headingOf(const QWidget* window)
{
    const auto* heading = window->findChild<QLabel*>(QStringLiteral("Label1"));
    QString name = heading && !heading->text().trimmed().isEmpty() ? heading->text() : window->windowTitle();
    for (QChar& c : name) {
        // Characters that Windows file names cannot hold, and control characters, become "_"; a
        // name empty after trimming falls back to "Lista".
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Lista") : name;
}

QString startFolder(const QWidget* window)
{
    QString last = WindowPlacements::exportFolder(window);
    // The remembered folder is used only while it still exists; otherwise Documents, else the home
    // folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void exportFromDialog(DataGrid* grid)
{
    const UserAction action;
    QWidget* window = grid->window();
    QFileDialog dialog(window, QStringLiteral("Export Excel"));
    dialog.setObjectName(QStringLiteral("exportExcelDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Excel (*.xlsx)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.setDirectory(startFolder(window));
    dialog.selectFile(GridExport::proposedFileName(window, QDate::currentDate()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered before the write, so it is kept even when the export then fails.
    WindowPlacements::setExportFolder(window, QFileInfo(path).absolutePath());
    try {
        GridExport::exportGrid(grid, path);
    } catch (const std::exception& e) {
        showError(window, messageOf(e));
    }
}

} // namespace

namespace GridExport {

QAction* addTo(DataGrid* grid)
{
    // Parented to the grid, the action lives as long as the grid does.
    auto* action = new QAction(QStringLiteral("Export Excel..."), grid);
    action->setObjectName(QStringLiteral("actExportExcel"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // A window of several grids exports the one the operator is in.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(action);
    grid->view()->addAction(action);
    // Added to the view as well, so the view's right-click menu, built from its actions, lists the
    // export.
    grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, grid, [grid] { exportFromDialog(grid); });
    return action;
}

void installErrorDisplay(ErrorDisplay display)
{
    errorDisplay() = std::move(display);
}

QString proposedFileName(const QWidget* window, const QDate& day)
{
    return headingOf(window) + QLatin1Char('-') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx");
}

bool exportGrid(DataGrid* grid, const QString& path)
{
    // The view's model must be the grid's GridProxyModel; the export writes the rows it holds, so
    // filters and grouping apply.
    const auto* rows = static_cast<const GridProxyModel*>(grid->view()->model());
    XlsxExport exporter(*rows, shownColumns(grid->view()));
    exporter.setSheetName(headingOf(grid->window()));
    if (rows->dataRowCount() <= kProgressAbove)
        return exporter.write(path);
    ExportProgress progress(grid->window());
    return exporter.write(path, [&progress](int written, int total) { return progress.update(written, total); });
}

} // namespace GridExport
