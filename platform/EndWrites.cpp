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
    std::fprintf(stderr, "\"%s\" could not be saved: %s\n", qPrintable(QDir::toNativeSeparators(path)),
                 qPrintable(reason.isEmpty() ? QStringLiteral("unknown error") : reason));
    std::fflush(stderr);
}
