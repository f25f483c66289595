/*
 * Finds the available area of the screen that a frame, a point or a widget stands on.
 * sessionAreas() lists every screen's available geometry with the primary screen first, so an
 * empty frame and a tie both choose the primary. areaOf() takes the area with the largest overlap,
 * else the one nearest the frame's centre. The widget overload only chooses which rectangle to
 * measure.
 */
#include "app/ScreenArea.h"
#include "app/DesignFit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ScreenArea {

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
    // Starting at zero means only a real overlap counts, and the strict comparison keeps the
    // earlier area on a tie.
    qint64 bestOverlap = 0;
    for (const QRect& area : areas) {
        const QRect common = area.intersected(frame);
        // The product is taken in 64 bits so that huge rectangles cannot overflow an int.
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
        // Each axis distance is zero when the centre lies within the area's span. For example, a
        // centre at (2000, 500) and an area spanning 0..1919 by 0..1079 give dx = 81, dy = 0 and
        // distance 81.
        const qint64 dx = c.x() < area.left() ? qint64(area.left()) - c.x() : c.x() > area.right() ? qint64(c.x()) - area.right() : 0;
        const qint64 dy = c.y() < area.top() ? qint64(area.top()) - c.y() : c.y() > area.bottom() ? qint64(c.y()) - area.bottom() : 0;
        const qint64 distance = dx + dy;
        // The -1 start takes the first area unconditionally, and an empty list leaves best as an
        // empty QRect.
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
    // A 1x1 frame overlaps only the screen that contains the point.
    return screenArea(QRect(point, QSize(1, 1)));
}

QRect screenArea(const QWidget* w)
{
    if (w && w->isVisible())
        return screenArea(DesignFit::frameOf(w));
    // A hidden widget that was explicitly moved is measured by its geometry.
    if (w && w->testAttribute(Qt::WA_Moved))
        return screenArea(w->geometry());
    const QWidget* active = QApplication::activeWindow();
    if (active && active != w && active->isVisible())
        return screenArea(DesignFit::frameOf(active));
    // An empty frame gives the primary screen's area, or an empty QRect when there are no screens.
    return screenArea(QRect());
}

} // namespace ScreenArea
