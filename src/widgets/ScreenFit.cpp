#include "ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Before a window is first mapped the window manager has not told its frame yet; this much is assumed meanwhile.
const QMargins kAssumedFrame(8, 32, 8, 8);

QMargins frameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    return QMargins(qMax(known.left(), kAssumedFrame.left()), qMax(known.top(), kAssumedFrame.top()),
                    qMax(known.right(), kAssumedFrame.right()), qMax(known.bottom(), kAssumedFrame.bottom()));
}

void fitNow(QWidget* window)
{
    const QWidget* parent = window->parentWidget();
    const QScreen* screen = parent ? parent->screen() : window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize room = area.size().shrunkBy(frame);
    window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    const QSize outer = window->size().grownBy(frame);
    const int x = area.left() + qMax(0, (area.width() - outer.width()) / 2);
    const int y = area.top() + qMax(0, (area.height() - outer.height()) / 2);
    window->move(x, y);
}

class ScreenFitter : public QObject
{
public:
    explicit ScreenFitter(QWidget* window)
        : QObject(window)
    {
        setObjectName(QStringLiteral("ScreenFitter"));
        window->installEventFilter(this);
    }

protected:
    // The window's own show handling runs first: it may fill the window, and some windows size themselves there.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || watched != parent() || m_inShow)
            return false;
        m_inShow = true;
        const bool handled = watched->event(event);
        m_inShow = false;
        fitNow(static_cast<QWidget*>(watched));
        return handled;
    }

private:
    bool m_inShow = false;
};

} // namespace

void fitToScreen(QWidget* window)
{
    if (!window->findChild<ScreenFitter*>(QStringLiteral("ScreenFitter"), Qt::FindDirectChildrenOnly))
        new ScreenFitter(window);
}
