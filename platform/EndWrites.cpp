/*
 * Serialises terminal reports about writes under one mutex. begin() and end() bracket the quit
 * phase: inside it failed() and note() print, and failed() prints each path at most once. Outside
 * it those two stay silent, while sayNow() and noteNow() print either way. end() forgets the paths
 * already reported.
 */
#include "platform/EndWrites.h"

#include <QDir>
#include <QSet>

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
bool g_begun = false;
// The files already said: a file written twice at the end is said once.
QSet<QString> g_said;

// One line on standard error (the lock held).
void sayLine(const QString& line)
{
    // The stream is flushed at once, so the line is written even when the process ends soon after.
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

void sayFailed(const QString& path, const QString& reason)
{
    // An empty reason is printed as "unknown error", and the path is shown with native separators.
    sayLine(QStringLiteral("\"%1\" could not be saved: %2")
                .arg(QDir::toNativeSeparators(path), reason.isEmpty() ? QStringLiteral("unknown error") : reason));
}

} // namespace

void EndWrites::begin()
{
    const std::lock_guard lock(g_mutex);
    g_begun = true;
}

void EndWrites::end()
{
    const std::lock_guard lock(g_mutex);
    g_begun = false;
    g_said.clear();
}

void EndWrites::failed(const QString& path, const QString& reason)
{
    const std::lock_guard lock(g_mutex);
    if (!g_begun || g_said.contains(path))
        return;
    g_said.insert(path);
    sayFailed(path, reason);
}

void EndWrites::sayNow(const QString& path, const QString& reason)
{
    const std::lock_guard lock(g_mutex);
    sayFailed(path, reason);
}

void EndWrites::noteNow(const QString& text)
{
    const std::lock_guard lock(g_mutex);
    sayLine(text);
}

void EndWrites::note(const QString& text)
{
    const std::lock_guard lock(g_mutex);
    if (g_begun)
        sayLine(text);
}
