#include "platform/DatabaseEngine.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>

#include <atomic>

namespace {

std::atomic<qint64> g_cacheKiB{0};
std::atomic<bool> g_running{false};

qint64 pragmaValue(sqlite3* db, const char* sql, bool* ok)
{
    sqlite3_stmt* st = nullptr;
    qint64 value = 0;
    *ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (*ok)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

} // namespace

bool DatabaseEngine::Init(qint64 cacheBytes)
{
    // Below 1024 bytes the division would give 0 KiB, which applyCache treats as no setting.
    if (cacheBytes < 1024 || sqlite3_initialize() != SQLITE_OK)
        return false;
    g_cacheKiB = cacheBytes / 1024;
    g_running = true;
    return true;
}

void DatabaseEngine::applyCache(sqlite3* db)
{
    const qint64 kib = g_cacheKiB.load();
    if (!db || !g_running || kib <= 0)
        return;
    // A pragma takes no bound value; the number is our own. Negative means KiB.
    const QByteArray sql = "PRAGMA cache_size = -" + QByteArray::number(kib);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

qint64 DatabaseEngine::CacheSize()
{
    if (!g_running)
        return 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        if (db)
            sqlite3_close_v2(db);
        return 0;
    }
    applyCache(db);
    bool ok = false;
    qint64 bytes = 0;
    const qint64 cache = pragmaValue(db, "PRAGMA cache_size", &ok);
    // A negative cache_size counts KiB, so -2048 gives 2048 * 1024 = 2,097,152 bytes. A positive
    // value counts pages and is multiplied by page_size.
    if (ok && cache < 0) {
        bytes = -cache * 1024;
    } else if (ok) {
        const qint64 pageSize = pragmaValue(db, "PRAGMA page_size", &ok);
        bytes = ok ? cache * pageSize : 0;
    }
    sqlite3_close_v2(db);
    return bytes;
}

void DatabaseEngine::ShutDown()
{
    // The exchange makes a second ShutDown, or one without Init, return before sqlite3_shutdown.
    if (!g_running.exchange(false))
        return;
    g_cacheKiB = 0;
    sqlite3_shutdown();
}

bool DatabaseEngine::isRunning()
{
    return g_running;
}
