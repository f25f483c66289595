/*
 * Builds a file layer over the engine's default one. Each file it opens is a StopFile header
 * followed, in the same slot, by the default layer's own file, and every I/O method forwards to
 * that inner file. Only reads and memory-mapped fetches consult the per-file stop flag, which
 * setStopFlag installs on a connection's main file after the open. While the flag is raised, reads
 * fail with an I/O error and fetches return no mapping, so the engine falls back to reads that
 * fail. name() must be called first, to register the layer, before connections can open through
 * it.
 */
#include "platform/DatabaseStopVfs.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <mutex>

namespace {

// A file of the default layer, followed in memory by that layer's own file object.
struct StopFile
{
    // Must stay first. The engine holds &base as the sqlite3_file*, and every cast back to
    // StopFile relies on base sitting at offset zero.
    sqlite3_file base;
    // Points just past this struct, into the extra bytes that szOsFile reserves for the inner
    // file.
    sqlite3_file* real;
    // Atomic because setStopFlag may store it on one thread while another thread reads through the
    // file. Null means the reads are never stopped.
    std::atomic<const std::atomic<bool>*> stop;
};

// pAppData holds the default layer, which name() sets.
sqlite3_vfs* inner(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<StopFile*>(f)->real; }
const sqlite3_io_methods& realMethods(sqlite3_file* f) { return *real(f)->pMethods; }

bool stopped(sqlite3_file* f)
{
    const std::atomic<bool>* stop = reinterpret_cast<StopFile*>(f)->stop.load();
    return stop && stop->load();
}

// setReadObserver stores null, then the context, then the observer, so a reader that sees the new
// observer also sees its context.
std::atomic<void (*)(void*)> g_readObserver{nullptr};
std::atomic<void*> g_readObserverContext{nullptr};

int fileClose(sqlite3_file* f) { return realMethods(f).xClose(real(f)); }
int fileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    // Checked before each read, so a long run of page reads ends at the next page once the flag is
    // raised.
    if (stopped(f))
        return SQLITE_IOERR_READ;
    if (void (*observer)(void*) = g_readObserver.load())
        observer(g_readObserverContext.load());
    return realMethods(f).xRead(real(f), out, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset)
{
    return realMethods(f).xWrite(real(f), in, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return realMethods(f).xTruncate(real(f), size); }
int fileSync(sqlite3_file* f, int flags) { return realMethods(f).xSync(real(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return realMethods(f).xFileSize(real(f), size); }
int fileLock(sqlite3_file* f, int level) { return realMethods(f).xLock(real(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return realMethods(f).xUnlock(real(f), level); }
int fileCheckReservedLock(sqlite3_file* f, int* out) { return realMethods(f).xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return realMethods(f).xFileControl(real(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return realMethods(f).xSectorSize(real(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return realMethods(f).xDeviceCharacteristics(real(f)); }
// Inner files of method version 1 have no shared-memory methods. In that case map and lock return
// their error codes, barrier does nothing and unmap reports success.
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    if (realMethods(f).iVersion < 2)
        return SQLITE_IOERR_SHMMAP;
    return realMethods(f).xShmMap(real(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    if (realMethods(f).iVersion < 2)
        return SQLITE_IOERR_SHMLOCK;
    return realMethods(f).xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f)
{
    if (realMethods(f).iVersion >= 2)
        realMethods(f).xShmBarrier(real(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    if (realMethods(f).iVersion < 2)
        return SQLITE_OK;
    return realMethods(f).xShmUnmap(real(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    *out = nullptr;   // no mapping: the page is read through fileRead
    // The mapping is also declined while stopped, so mapped pages cannot get around the read
    // check.
    if (realMethods(f).iVersion < 3 || stopped(f))
        return SQLITE_OK;
    return realMethods(f).xFetch(real(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    if (realMethods(f).iVersion < 3)
        return SQLITE_OK;
    return realMethods(f).xUnfetch(real(f), offset, p);
}

// Declared as version 3 so the engine calls the shared-memory and fetch methods; each of these
// checks the inner file's version before forwarding.
const sqlite3_io_methods kFileMethods = {
    3,
    fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
    fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
    fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch,
};

// pMethods mirrors the inner file: it is non-null only when the inner open set its own. The engine
// then calls xClose even after a failed open, and fileClose forwards that call to the inner close.
int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<StopFile*>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // A fresh file has no stop flag; only setStopFlag gives it one.
    file->stop.store(nullptr);
    const int rc = inner(vfs)->xOpen(inner(vfs), name, file->real, flags, outFlags);
    if (file->real->pMethods)
        file->base.pMethods = &kFileMethods;
    return rc;
}
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return inner(vfs)->xDelete(inner(vfs), name, syncDir); }
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return inner(vfs)->xAccess(inner(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return inner(vfs)->xFullPathname(inner(vfs), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) { return inner(vfs)->xDlOpen(inner(vfs), name); }
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) { inner(vfs)->xDlError(inner(vfs), size, out); }
void (*vfsDlSym(sqlite3_vfs* vfs, void* lib, const char* symbol))(void)
{
    return inner(vfs)->xDlSym(inner(vfs), lib, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* lib) { inner(vfs)->xDlClose(inner(vfs), lib); }
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) { return inner(vfs)->xRandomness(inner(vfs), size, out); }
int vfsSleep(sqlite3_vfs* vfs, int micros) { return inner(vfs)->xSleep(inner(vfs), micros); }
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) { return inner(vfs)->xCurrentTime(inner(vfs), out); }
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    // Returns 0 when the inner layer has no such method.
    return inner(vfs)->xGetLastError ? inner(vfs)->xGetLastError(inner(vfs), size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    if (inner(vfs)->iVersion >= 2 && inner(vfs)->xCurrentTimeInt64)
        return inner(vfs)->xCurrentTimeInt64(inner(vfs), out);
    double days = 0;
    const int rc = inner(vfs)->xCurrentTime(inner(vfs), &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}

constexpr char kName[] = "dict-stoppable";
sqlite3_vfs g_vfs;
bool g_registered = false;

} // namespace

namespace DatabaseStopVfs {

const char* name()
{
    static std::once_flag once;
    // call_once registers at most once, even with concurrent first callers. With no default layer
    // the lambda returns early, g_registered stays false and every call returns nullptr.
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base)
            return;
        std::memset(&g_vfs, 0, sizeof g_vfs);
        // Version 2 because xCurrentTimeInt64 is supplied.
        g_vfs.iVersion = 2;
        // Each file slot holds a StopFile plus the inner file, which vfsOpen places right after
        // it.
        g_vfs.szOsFile = int(sizeof(StopFile)) + base->szOsFile;
        g_vfs.mxPathname = base->mxPathname;
        g_vfs.zName = kName;
        g_vfs.pAppData = base;
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // The second argument 0 keeps this from becoming the default layer, so only connections
        // that name it use it.
        g_registered = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    });
    return g_registered ? kName : nullptr;
}

namespace {

// Returns the main file only when it was opened through this layer, recognised by its methods
// table; otherwise null.
StopFile* stopFileOf(sqlite3* db)
{
    sqlite3_file* f = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        f->pMethods != &kFileMethods)
        return nullptr;
    return reinterpret_cast<StopFile*>(f);
}

} // namespace

// Stores the pointer, not the value. The pointed-to flag must stay alive while the connection can
// read, until it is cleared with nullptr.
bool setStopFlag(sqlite3* db, const std::atomic<bool>* stop)
{
    StopFile* file = stopFileOf(db);
    if (file)
        file->stop.store(stop);
    return file != nullptr;
}

void setReadObserver(void (*observer)(void*), void* context)
{
    g_readObserver.store(nullptr);
    g_readObserverContext.store(context);
    g_readObserver.store(observer);
}

bool stopRaised(sqlite3* db)
{
    StopFile* file = stopFileOf(db);
    // False both when the file is not from this layer and when no flag is set.
    return file && stopped(&file->base);
}

} // namespace DatabaseStopVfs
