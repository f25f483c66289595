#pragma once
#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

// The available areas of the session's screens, and the one a window stands on.
namespace ScreenArea {

// The available area of the screen a window stands on: of the given areas, the one its frame
// overlaps most; a frame on none of them takes the nearest to its centre (the first on a tie).
// Empty when there is no area.
QRect areaOf(const QRect& frame, const QList<QRect>& areas);
// The same over the session's screens, the primary screen first (its area for an empty frame).
QRect screenArea(const QRect& frame);
// The area of the screen that holds point (the nearest screen's when none does).
QRect screenAreaAt(const QPoint& point);
// The area of the screen w stands on: its frame once shown, else its geometry; the area of the
// screen of the active window (or the primary screen) for a window not placed yet or none.
QRect screenArea(const QWidget* w);

} // namespace ScreenArea
