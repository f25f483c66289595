#pragma once

#include <QString>

// The writes of the program's end (the start-up page, the window's place, the preferences): no
// message box can show then, so each that fails is said on the terminal, naming the file and the
// reason. Every whole-file write (SafeFile::writeFile) that fails reports here; what fails before
// it writes reports here too.
namespace EndWrites {

// The end's writes begin (the windows close for the quit, or the display has gone): from now on
// until end(), each failed write is said on standard error, once for each file.
void begin();
// The end's writes are over.
void end();
// A write of path failed for reason; said on the terminal between begin() and end(). Any thread.
void failed(const QString& path, const QString& reason);

} // namespace EndWrites
