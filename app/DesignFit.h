#pragma once
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// Windows whose controls stand at fixed pixel places still show their texts whole: a control
// keeps its place and size unless its font needs more height; then it grows, and every control
// that stood wholly below it moves down by as much, so the gaps between them stay as they were.
namespace DesignFit {

// Lines a multi-line text field shows at least (default 1), set as a property of the field.
inline constexpr const char* kMinimumLines = "designFitLines";

// The height the control needs for its font and text: a wrapping label (or any control with a
// height for its width) the height of its text at its width, a multi-line text field its
// minimum lines, every other control its size hint's height. A picture label keeps its own.
int neededHeight(const QWidget* control);

// Grows the controls of parent (its direct children that are not hidden) and moves the
// controls below them down; returns how much taller the content has become.
int growChildren(QWidget* parent);

// The width a button needs for its caption, with room on either side.
int captionWidth(const QWidget* button);

// Buttons in one row, given right to left, widened to their captions: the first keeps its right
// edge, each next one its designed gap to the one on its right.
void widenRowFromRight(const QList<QWidget*>& buttons);

// Control rectangles before and after: each grows to its needed height and moves down by the
// growth of every rectangle that ended above its top. Returns the new rectangles, in order.
QList<QRect> pushDown(const QList<QRect>& design, const QList<int>& neededHeights);

// Where a window of the given outer size goes so that it lies on the available area: moved
// the least distance from wanted (top left wins when it is larger than the area).
QPoint keepOnScreen(const QPoint& wanted, const QSize& outer, const QRect& available);

// The top left of a window of outer size beside anchor (an outer rectangle), gap pixels to its
// right and top edges aligned; on its left when the right side has no room; on the available
// area in any case.
QPoint besideRight(const QRect& anchor, const QSize& outer, int gap, const QRect& available);

// Where a window of outer size goes beside a group of windows standing side by side, left to
// right (their outer rectangles: the first is the one typed into, the last the least needed).
struct GroupPlace
{
    QPoint groupMove; // by how much the group's windows move
    QPoint window;    // the window's top left
};
// On the available area: right of the group (top edges aligned with its first window), else left
// of it, below it or above it, the first of these that is clear of the group where it stands.
// Else the group moves left as little as lets the window stand clear on its right; where the
// area is narrower than all of them, the group starts at the area's left edge and the window
// ends at its right edge, over the group's last windows rather than its first.
GroupPlace besideGroup(const QList<QRect>& group, const QSize& outer, int gap, const QRect& available);

// Where a window of outer size goes that stands beneath anchor (an outer rectangle), on the
// available area: right of it (top edges aligned), left of it, below it or above it (centred on
// it), the first of these clear of anchor; else, of these, the one that shows the most of its
// title bar (its top titleHeight pixels), then of the whole window; wanted, kept on the area,
// when anchor would cover the title bar wherever it went.
QPoint titleBarShown(const QRect& anchor, const QSize& outer, int titleHeight, int gap, const QRect& available,
                     const QPoint& wanted);

// A place on the available area for a window of outer size that is clear of every one of windows
// (outer rectangles, the first the one it goes beside): right of the first window (top edges
// aligned), left of it, below it or above it (centred on it), else the same beside all of them
// taken together; none when no such place is.
std::optional<QPoint> clearOfAll(const QList<QRect>& windows, const QSize& outer, int gap, const QRect& available);

// Where a window of outer size that the program opened by itself goes beside anchor (the outer
// rectangle of the window the user is in), on the available area, others being the program's
// other windows on the screen: clear of anchor and of them where there is room (clearOfAll);
// else where titleBarShown finds a place that leaves its title bar (its top titleHeight pixels)
// wholly clear of anchor, there, beneath anchor; else centred on anchor, over it, so that it is
// never wholly hidden.
struct BesideOrOver
{
    QPoint at;
    bool over = false;
};
BesideOrOver besideOrOver(const QRect& anchor, const QSize& outer, int titleHeight, int gap, const QRect& available,
                          const QList<QRect>& others = {});

// The window's frame (title bar and borders) as the window system reports it now, or, before it
// is known, the frame of another visible window of the program; none without either.
QMargins frameMargins(const QWidget* window);

// The window's outer rectangle on the screen: its inside and the frame the window system reports
// now. (The widget's own copy of its frame is taken once and kept until the window moves; taken
// while the window manager was still framing the window, it can be a frame smaller than the
// window itself.)
QRect frameOf(const QWidget* window);

} // namespace DesignFit
