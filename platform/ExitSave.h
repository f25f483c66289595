#pragma once

#include <functional>

// What a run keeps, saved also when the process is ended by an exit() that is not the program's
// own: Qt's X11 plugin calls exit(1) from inside its event handling when the connection to the
// display breaks (the X server killed or crashed, a session ended without a session manager).
namespace ExitSave {

// From now on an exit() of the process first runs save (once), unless disarm() came before.
// The save must not touch the display; its writes are the end's writes
// (QuitSignals::endWritesBegin). The handler is registered with atexit on the first call; a
// later call replaces save.
void arm(std::function<void()> save);
// The program's own end has saved the run: an exit() runs nothing more.
void disarm();
// Whether an exit() would save now.
bool isArmed();

} // namespace ExitSave
