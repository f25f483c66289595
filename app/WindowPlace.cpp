#include "app/WindowPlace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowPlace {

namespace {

QList<QRect> sessionAreas()
{
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen != primary)
            areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

QRect areaOf(const QRect& frame, const QList<QRect>& areas)
{
    QRect best;
    qint64 bestOverlap = 0;
    for (const QRect& area : areas) {
        const QRect common = area.intersected(frame);
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = area;
        }
    }
    if (bestOverlap > 0)
        return best;
    // Off every screen: the one nearest to the frame's centre.
    const QPoint c = frame.center();
    qint64 bestDistance = -1;
    for (const QRect& area : areas) {
        const qint64 dx = c.x() < area.left() ? qint64(area.left()) - c.x() : c.x() > area.right() ? qint64(c.x()) - area.right() : 0;
        const qint64 dy = c.y() < area.top() ? qint64(area.top()) - c.y() : c.y() > area.bottom() ? qint64(c.y()) - area.bottom() : 0;
        const qint64 distance = dx + dy;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = area;
        }
    }
    return best;
}

QRect screenArea(const QRect& frame)
{
    const QList<QRect> areas = sessionAreas();
    if (frame.isEmpty())
        return areas.isEmpty() ? QRect() : areas.first();
    return areaOf(frame, areas);
}

QRect screenAreaAt(const QPoint& point)
{
    return screenArea(QRect(point, QSize(1, 1)));
}

QRect screenArea(const QWidget* w)
{
    if (w && w->isVisible())
        return screenArea(w->frameGeometry());
    if (w && w->testAttribute(Qt::WA_Moved))
        return screenArea(w->geometry());
    const QWidget* active = QApplication::activeWindow();
    if (active && active != w && active->isVisible())
        return screenArea(active->frameGeometry());
    return screenArea(QRect());
}

void bringToFront(QWidget* w)
{
    if (!w)
        return;
    QWindow* handle = w->windowHandle();
    const bool hiddenAfterShown = !w->isVisible() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (hiddenAfterShown && handle && handle->handle() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // On X11 a window minimised by the program keeps the hint to start as an icon after the
        // window manager restored it: mapped again, it would come back minimised. Hidden, it
        // comes back as a new native window, which starts as a normal one.
        handle->destroy();
    }
    if (w->windowState() & Qt::WindowMinimized)
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    else if (handle && (handle->windowStates() & Qt::WindowMinimized))
        handle->setWindowStates(handle->windowStates() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

void belongTo(QWidget* window, QWidget* owner)
{
    if (!window)
        return;
    window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (owner)
        owner = owner->window();
    if (!owner || owner == window || !owner->windowHandle())
        return;
    // A window with a parent widget belongs to the parent's window already.
    if (window->parentWidget() && window->parentWidget()->window() == owner)
        return;
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

QWidget* ownerForModal()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QList<QWidget*> all = QApplication::topLevelWidgets();
    for (QWidget* w : all) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && !w->isMinimized() && (type == Qt::Window || type == Qt::Dialog))
            return w;
    }
    return nullptr;
}

QWidget* frontModal()
{
    return QApplication::activeModalWidget();
}

} // namespace WindowPlace
