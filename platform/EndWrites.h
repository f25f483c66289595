#pragma once

#include <QString>

// The writes of the program's end (the start-up page, the window's place, the preferences): no
// message box can show then, so each that fails is said on the terminal, naming the file and the
// reason. Each of the end's writers reports its own failure here, once (the whole-file writer
// itself reports nothing: it does not know which of its writes are the end's).
namespace EndWrites {

// The end's writes begin (the windows close for the quit, or the display has gone): from now on
// until end(), each failed write is said on standard error, once for each file.
void begin();
// The end's writes are over.
void end();
// A write of path failed for reason; said on the terminal between begin() and end(). Any thread.
void failed(const QString& path, const QString& reason);
// A write of path that failed for reason outside the end, which nothing else would tell the
// user of: said on the terminal at once. Any thread.
void sayNow(const QString& path, const QString& reason);
// A note on a write outside the end (where a file went, say): said on the terminal at once. Any
// thread.
void noteNow(const QString& text);
// A note on the end's writes (where a file went, say): said on the terminal between begin() and
// end(). Any thread.
void note(const QString& text);

} // namespace EndWrites
