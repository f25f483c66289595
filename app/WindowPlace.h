#pragma once
#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

// Where the program's windows stand on the screens, and how a window is brought back.
namespace WindowPlace {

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

// Shows w as a normal window, raised and active, whether it was hidden, minimised by the
// program or by the window manager, or already in front.
void bringToFront(QWidget* w);
// The same, but the keyboard stays where it is: w is not made the active window.
void showInFront(QWidget* w);

// Readies w (not yet shown), a window the program opens by itself, not at the user's word:
// while another program has the keyboard (or where that cannot be told and the program has
// it not), w shows without taking it, modal or not, whatever the window manager does with new
// windows; it asks for attention instead (the urgency hint) until the program has the keyboard. The
// user gives it the keyboard as to any window. While the program has the keyboard, or
// nothing has it, w shows as any window does.
void openUnasked(QWidget* w);

// Makes window (a modal window, not yet shown) belong to owner's window: the window manager
// keeps it in front of its owner, and it offers no minimise or maximise button, so it can never
// vanish while it blocks the program. Without an owner it belongs to the program as a whole.
// While it is open, a window it blocks that becomes active gives the focus back to it.
void belongTo(QWidget* window, QWidget* owner);
// The window a modal window opened now belongs to: the active window, else the frontmost
// visible window of the program; nullptr when none is visible.
QWidget* ownerForModal();
// The program's modal window in front (the innermost), or nullptr.
QWidget* frontModal();

} // namespace WindowPlace
