#pragma once
#include "app/ScreenArea.h"

#include <QList>
#include <QPoint>
#include <QRect>

class QDialog;
class QWidget;

// Where the program's windows stand on the screens, and how a window is brought back.
namespace WindowPlace {

// The available areas of the screens (ScreenArea), under the names the windows use.
using ScreenArea::areaOf;
using ScreenArea::screenArea;
using ScreenArea::screenAreaAt;

// Shows w as a normal window, raised and active, whether it was hidden, minimised by the
// program or by the window manager, or already in front. The window the program opened by
// itself (execUnasked) is then turned to by the user.
void bringToFront(QWidget* w);
// The same, but the keyboard stays where it is: w is not made the active window.
void showInFront(QWidget* w);

// Runs dialog (built, not yet shown), a window the program opens by itself, not at the user's
// word, until it closes; its result. It never takes the keyboard, and its keys and buttons act
// only once it has held the keyboard for a moment (UnaskedWindow).
int execUnasked(QDialog* dialog);

// Makes window (a modal window, not yet shown) belong to owner's window: the window manager
// keeps it in front of its owner, and it offers no minimise or maximise button, so it can never
// vanish while it blocks the program. Without an owner it belongs to the program as a whole.
// While it is open, a window it blocks that becomes active gives the focus back to it.
void belongTo(QWidget* window, QWidget* owner);
// The window a modal window opened now belongs to: the active window, else the frontmost
// visible window of the program; nullptr when none is visible.
QWidget* ownerForModal();
// The window the user is to turn to: the program's modal window in front (the innermost), else a
// window opened by the program itself (execUnasked) that is open; nullptr when there is neither.
QWidget* frontModal();

} // namespace WindowPlace
