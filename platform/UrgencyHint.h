#pragma once

class QWindow;

// The urgency hint of a window (ICCCM's WM_HINTS): the window asks for the user's attention
// without taking the keyboard. Only X11 has it; elsewhere nothing happens.
namespace UrgencyHint {

// Sets or clears the hint of the window's native window (made already).
void set(QWindow* window, bool urgent);

} // namespace UrgencyHint
