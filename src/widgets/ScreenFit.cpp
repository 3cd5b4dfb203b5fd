/*
 * Keeps windows inside the available area of their screen. A ScreenFitter is parented to the
 * window, found again by its object name, and filters the window's Show events. It delivers each
 * show to the window first, then offers the window to an optional placement callback, and
 * otherwise resizes and centres it. Installing a second time reuses the first fitter, so the
 * full-height choice of the first call stays.
 */
#include "ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Before a window is first mapped the window manager has not told its frame yet; this much is assumed meanwhile.
const QMargins kAssumedFrame(8, 32, 8, 8);

} // namespace

QMargins windowFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    // Each side takes the larger of the reported and the assumed margin. A reported top of 20
    // still counts as 32.
    return QMargins(qMax(known.left(), kAssumedFrame.left()), qMax(known.top(), kAssumedFrame.top()),
                    qMax(known.right(), kAssumedFrame.right()), qMax(known.bottom(), kAssumedFrame.bottom()));
}

namespace {

void fitNow(QWidget* window, bool fullHeight)
{
    const QWidget* parent = window->parentWidget();
    // A child window is fitted to its parent's screen.
    const QScreen* screen = parent ? parent->screen() : window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = windowFrame(window);
    // room is the client size that fits once the frame is added back.
    const QSize room = area.size().shrunkBy(frame);
    QSize size = window->size();
    if (fullHeight)
        size.setHeight(room.height());
    // The minimum size wins over the screen. Such a window can outgrow the area, and the qMax(0,
    // …) below then pins its frame to the area's top-left corner.
    window->resize(size.boundedTo(room).expandedTo(window->minimumSize()));
    const QSize outer = window->size().grownBy(frame);
    // Example: an area 1920 wide at x 0 with an outer width of 1000 gives x = 460.
    const int x = area.left() + qMax(0, (area.width() - outer.width()) / 2);
    const int y = area.top() + qMax(0, (area.height() - outer.height()) / 2);
    window->move(x, y);
}

class ScreenFitter : public QObject
{
public:
    explicit ScreenFitter(QWidget* window, bool fullHeight)
        : QObject(window)
        , m_fullHeight(fullHeight)
    {
        setObjectName(QStringLiteral("ScreenFitter"));
        window->installEventFilter(this);
    }

    void setPlace(std::function<bool(QWidget*)> place) { m_place = std::move(place); }

protected:
    // The window's own show handling runs first: it may fill the window, and some windows size themselves there.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_inShow lets a Show that arrives while the window is still handling one pass untouched.
        if (event->type() != QEvent::Show || watched != parent() || m_inShow)
            return false;
        m_inShow = true;
        const bool handled = watched->event(event);
        m_inShow = false;
        auto* window = static_cast<QWidget*>(watched);
        if (!m_place || !m_place(window))
            fitNow(window, m_fullHeight);
        return handled;
    }

private:
    std::function<bool(QWidget*)> m_place;
    const bool m_fullHeight;
    bool m_inShow = false;
};

ScreenFitter* fitterOf(QWidget* window)
{
    return window->findChild<ScreenFitter*>(QStringLiteral("ScreenFitter"), Qt::FindDirectChildrenOnly);
}

void installFitter(QWidget* window, bool fullHeight)
{
    if (!fitterOf(window))
        new ScreenFitter(window, fullHeight);
}

} // namespace

void fitToScreen(QWidget* window)
{
    installFitter(window, false);
}

void fitToScreenHeight(QWidget* window)
{
    installFitter(window, true);
}

void setPlacementBeforeFit(QWidget* window, std::function<bool(QWidget*)> place)
{
    installFitter(window, false);
    fitterOf(window)->setPlace(std::move(place));
}
