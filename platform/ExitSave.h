#pragma once

#include <functional>

// An end of the process by an exit() that is not the program's own: Qt's X11 plugin calls
// exit(1) from inside its event handling when the connection to the display breaks (the X
// server killed or crashed, a session ended without a session manager). Such an exit saves what
// a quit saves, then ends the process at once with the status exit() was given: no static
// destructor and no library's clean-up runs under the threads still at work (a lookup, the
// index check, the hand-over, the time limits).
namespace ExitSave {

// From now on an exit() first runs save (once; nothing while it is empty), then ends the process
// at once, unless disarm() came before. The save must not touch the display; its writes are the
// end's writes (QuitSignals::endWritesBegin). Arm on the thread that runs the event loop: an
// exit() there comes before every exit handler registered so far. A later call replaces save.
void arm(std::function<void()> save = {});
// The program's own end: an exit() runs as usual.
void disarm();
// Whether an exit() would end the process at once now.
bool isArmed();

} // namespace ExitSave
