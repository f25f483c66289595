#pragma once

#include <QtGlobal>

struct sqlite3;

// The database engine as a whole (SQLCipher): started once at start-up with the page cache a
// connection gets, stopped at quit once no connection is open any more.
class DatabaseEngine
{
public:
    // Starts the engine with a connection cache of cacheBytes. False when it did not start.
    static bool Init(qint64 cacheBytes);
    // The cache in bytes that a connection gets, read back from a fresh connection of the
    // engine; 0 when the engine is not running.
    static qint64 CacheSize();
    // Gives a connection the engine's cache. Call after the connection's key is set (the
    // setting reads the schema). Does nothing while the engine is not running.
    static void applyCache(sqlite3* db);
    // Stops the engine. Every connection must be closed before.
    static void ShutDown();
    static bool isRunning();
};
