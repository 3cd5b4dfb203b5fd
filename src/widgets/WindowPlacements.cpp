#include "WindowPlacements.h"

#include "ScreenFit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QString kPos = QStringLiteral("pos");
const QString kSize = QStringLiteral("size");
const QString kMaximized = QStringLiteral("maximized");
const QString kSplitter = QStringLiteral("splitter_");
const QString kExportFolder = QStringLiteral("ExportExcel/folder");
// A remembered window carries the file's path, so what lives in a window's widgets can find it.
const char* const kPathProperty = "wcolvarinPlacementsPath";

QList<QSplitter*> namedSplitters(const QWidget* window)
{
    QList<QSplitter*> named;
    for (QSplitter* splitter : window->findChildren<QSplitter*>()) {
        if (!splitter->objectName().isEmpty())
            named << splitter;
    }
    return named;
}

// The screen whose available area holds the whole frame at `frame`, if any.
const QScreen* screenHolding(const QRect& frame)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(frame))
            return screen;
    }
    return nullptr;
}

} // namespace

QString WindowPlacements::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("ferestre.ini"));
}

WindowPlacements::WindowPlacements(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    // Windows still open when the program ends are not hidden first.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &WindowPlacements::saveShown);
}

void WindowPlacements::remember(QWidget* window, Size size)
{
    if (m_path.isEmpty() || m_windows.contains(window))
        return;
    m_windows << window;
    window->setProperty(kPathProperty, m_path);
    connect(window, &QObject::destroyed, this, [this, window] { m_windows.removeAll(window); });
    setPlacementBeforeFit(window, [this, size](QWidget* shown) { return restore(shown, size); });
    window->installEventFilter(this);
}

QString WindowPlacements::exportFolder(const QWidget* window)
{
    const QString path = window->property(kPathProperty).toString();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return {};
    return QSettings(path, QSettings::IniFormat).value(kExportFolder).toString();
}

void WindowPlacements::setExportFolder(const QWidget* window, const QString& folder)
{
    const QString path = window->property(kPathProperty).toString();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(kExportFolder, folder);
}

bool WindowPlacements::eventFilter(QObject* watched, QEvent* event)
{
    // A window that closes is hidden; a hide that comes from minimizing is no leaving.
    if (event->type() == QEvent::Hide && !event->spontaneous())
        save(static_cast<QWidget*>(watched));
    return false;
}

void WindowPlacements::saveShown()
{
    for (QWidget* window : std::as_const(m_windows)) {
        if (window->isVisible())
            save(window);
    }
}

bool WindowPlacements::usable(const QSettings& settings, bool writing)
{
    // QSettings reads a folder in the file's place as an empty file, and fails only when writing to it.
    const bool folder = QFileInfo(m_path).isDir();
    if (settings.status() == QSettings::NoError && !folder)
        return true;
    if (!m_warned) {
        m_warned = true;
        qWarning("wColvarin: %s %s; window places are not %s", writing ? "cannot write" : "cannot read",
                 qUtf8Printable(QDir::toNativeSeparators(m_path)), writing ? "remembered" : "restored");
    }
    return false;
}

bool WindowPlacements::restore(QWidget* window, Size size)
{
    QSettings settings(m_path, QSettings::IniFormat);
    if (!usable(settings, false))
        return false;
    settings.beginGroup(window->objectName());
    for (QSplitter* splitter : namedSplitters(window)) {
        const QByteArray state = settings.value(kSplitter + splitter->objectName()).toByteArray();
        if (!state.isEmpty())
            splitter->restoreState(state);
    }
    const QVariant storedPos = settings.value(kPos);
    const QVariant storedSize = settings.value(kSize);
    // Anything else in their place was not written by us: the window is fitted as if nothing were remembered.
    if (storedPos.typeId() != QMetaType::QPoint || storedSize.typeId() != QMetaType::QSize)
        return false;
    const QPoint pos = storedPos.toPoint();
    QSize client = storedSize.toSize();
    if (client.isEmpty())
        return false;
    if (size == Size::NotBelowSizeHint)
        client = client.expandedTo(window->sizeHint());
    client = client.expandedTo(window->minimumSize());
    if (!screenHolding(QRect(pos, client.grownBy(windowFrame(window)))))
        return false;
    window->resize(client);
    window->move(pos);
    if (settings.value(kMaximized).toBool())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

void WindowPlacements::save(QWidget* window)
{
    QSettings settings(m_path, QSettings::IniFormat);
    if (!usable(settings, true))
        return;
    settings.beginGroup(window->objectName());
    const bool maximized = window->isMaximized();
    // A maximized window keeps its place and size from before, to come back to when it is restored.
    const QRect normal = maximized ? window->normalGeometry() : window->geometry();
    const QMargins frame = windowFrame(window);
    settings.setValue(kPos, maximized ? normal.topLeft() - QPoint(frame.left(), frame.top()) : window->pos());
    settings.setValue(kSize, normal.size());
    settings.setValue(kMaximized, maximized);
    for (QSplitter* splitter : namedSplitters(window))
        settings.setValue(kSplitter + splitter->objectName(), splitter->saveState());
    settings.endGroup();
    settings.sync();
    usable(settings, true);
}
