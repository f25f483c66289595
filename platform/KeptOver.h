#pragma once

class QWindow;

// A window kept over another window of the program by the X window manager (ICCCM's
// WM_TRANSIENT_FOR, set on a window already on the screen): whatever raises that window raises
// this one with it, over it, and raising this one raises nothing else. Only X11 has it;
// elsewhere nothing happens.
namespace KeptOver {

// Keeps window (its native window made already) over the window over, or over none (nullptr).
void set(QWindow* window, QWindow* over);

} // namespace KeptOver
