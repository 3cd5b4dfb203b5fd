#pragma once

#include <QObject>
#include <QString>

class QSettings;
class QWidget;

// Where the operator left each window, kept from one run to the next for this user of this computer: its size and
// place, whether it was maximized, and the borders of its splitters. A window comes back that way at every show;
// a place that no longer fits the screen (another monitor, a lower resolution) gives way to the usual fitting and
// centring. A file that cannot be read or written costs only the memory, with one warning on standard error.
class WindowPlacements : public QObject
{
public:
    // "ferestre.ini" in the application's configuration folder of this user.
    static QString defaultPath();

    // With an empty path nothing is remembered and every window is fitted as usual.
    explicit WindowPlacements(QString path, QObject* parent = nullptr);

    enum class Size {
        AsLeft,
        // A form whose fields all have to be seen: never smaller than its size hint.
        NotBelowSizeHint,
    };

    // One call per window, once it exists; it is known by its object name and its splitters by theirs.
    void remember(QWidget* window, Size size = Size::AsLeft);

    // Writes down every shown window's placement now (the program is ending while they are still open).
    void saveShown();

    // The folder the last list was exported to from a remembered window; empty when there was none, or when
    // `window` is not remembered.
    static QString exportFolder(const QWidget* window);
    static void setExportFolder(const QWidget* window, const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool restore(QWidget* window, Size size);
    void save(QWidget* window);
    // False, with the one warning, when the file cannot be used.
    bool usable(const QSettings& settings, bool writing);

    QString m_path;
    QList<QWidget*> m_windows;
    bool m_warned = false;
};
