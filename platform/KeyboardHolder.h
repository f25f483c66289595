#pragma once

class QWindow;

// Which window has the keyboard on the display, as the window system itself says: the
// toolkit's focus window is empty alike when nothing has the keyboard and when another
// program has it. Only X11 can be asked; elsewhere the answer is Unknown.
namespace KeyboardHolder {

enum class Kind {
    Unknown,        // not on X11, or the X server gave no answer
    Nobody,         // no window, the pointer root, the root window, or a window of no client
                    // (such as the window manager's own when it focuses nothing)
    Program,        // a window of this program: window
    OtherProgram,   // a window of another client
};

struct Holder
{
    Kind kind = Kind::Unknown;
    QWindow* window = nullptr;   // the program's top-level window that has it (Program only)
};

// Asks the X server now (a few round trips).
Holder current();

// Gives the keyboard to the program's window (mapped) as the window manager gives it, without
// asking the window manager, which would raise the window too. time is the X server's time of the
// user's act that this answers (0: now): where the keyboard has moved since, by the user or the
// window manager, the X server keeps it where it is. False where that cannot be asked.
bool giveTo(QWindow* window, unsigned long time = 0);

// From now on, watches the X server's events as they arrive, before the toolkit handles them, for
// a turn the toolkit passes on: the X server gives the keyboard to a window of the program that a
// modal window blocks (a click on its title bar, say), and the toolkit hands it to that modal
// window instead. Once for each application; nothing off X11.
void watchTurnsPassedOn();
// The window of the program the X server last gave the keyboard to while a modal window blocked
// it, where the user has pressed no key and no button in the program since (in the X server's
// order); nullptr where there is none. Each such turn is taken once.
QWindow* takeTurnPassedOn();

} // namespace KeyboardHolder
