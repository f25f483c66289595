/*
 * Wraps an SQLCipher connection and its prepared statements. Database opens or creates a keyed
 * file, registers REGEXP, and hands out SqlStatement cursors that own their sqlite3_stmt and
 * finalize it on destruction or move-assignment. Each engine failure becomes a DatabaseError
 * carrying the result code. A read refused by a raised stop flag is reported as an interrupt. The
 * stop-flag pointer lives in an atomic member, so each new connection gets it again in openWith,
 * and the progress handler reads it through that member.
 */
#include "platform/Database.h"
#include "platform/DatabaseStopVfs.h"
#include "platform/TextScanner.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <memory>

#ifndef DICT_DB_KEY_DEFAULT
#define DICT_DB_KEY_DEFAULT ""
#endif

DatabaseError::DatabaseError(const QString& message, int code)
    : std::runtime_error(message.toUtf8().toStdString()), m_code(code)
{
}

bool DatabaseError::isInterrupt() const
{
    // Masking keeps only the primary result code, so extended codes built on SQLITE_INTERRUPT also
    // count as interrupts.
    return (m_code & 0xFF) == SQLITE_INTERRUPT;
}

DatabaseError DatabaseError::interruption(const QString& message)
{
    return DatabaseError(message, SQLITE_INTERRUPT);
}

namespace {

// ---- REGEXP(pattern, subject) backed by PCRE2 ----------------------------------------
// The same compiled pattern as the in-memory scan, so both find the same text.

void freePattern(void* p) { delete static_cast<TextScanner*>(p); }

// Returns a heap scanner that the caller owns. On a bad pattern it returns nullptr after setting
// the SQL error result, so the statement fails.
TextScanner* compilePattern(sqlite3_context* ctx, sqlite3_value* value)
{
    auto scanner = std::make_unique<TextScanner>();
    const QByteArray pattern(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    if (!scanner->compile(pattern)) {
        sqlite3_result_error(ctx, ("REGEXP: " + scanner->errorString()).toUtf8().constData(), -1);
        return nullptr;
    }
    return scanner.release();
}

void regexpFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Holds the scanner stored by an earlier row for this same pattern argument, for as long as
    // SQLite keeps it.
    auto* compiled = static_cast<TextScanner*>(sqlite3_get_auxdata(ctx, 0));
    const bool cached = compiled != nullptr;
    if (!cached) {
        compiled = compilePattern(ctx, argv[0]);
        if (!compiled) return;
    }
    const auto* subject = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const qsizetype length = sqlite3_value_bytes(argv[1]);
    // A null text pointer is scanned as an empty subject. find gives a position, -1 for no match,
    // and anything below -1 for a matcher error.
    const qsizetype at = compiled->find(subject ? subject : "", subject ? length : 0, 0);
    if (at >= -1)
        sqlite3_result_int(ctx, at >= 0 ? 1 : 0);
    else
        sqlite3_result_error(ctx, compiled->errorString().toUtf8().constData(), -1);
    // SQLite may free the data at once, so this comes last.
    if (!cached) sqlite3_set_auxdata(ctx, 0, compiled, freePattern);
}

// The result is 67 characters: x', then 64 hex digits of the SHA-256 digest, then the closing
// quote.
QByteArray rawKeyText(const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return "x'" + digest.toHex() + "'";
}

// 10 MB; with 4096-byte pages this floor is 2560 pages.
constexpr qint64 kMinimumCacheBytes = 10485760;

// When no connection handle exists, falls back to the static text for rc.
QString engineMessage(sqlite3* db, int rc)
{
    if (db) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

} // namespace

// ---- SqlStatement ----------------------------------------------------------------------

SqlStatement::SqlStatement(SqlStatement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // Nulling the source keeps its destructor from finalizing the statement this object now owns.
    other.m_db = nullptr;
    other.m_stmt = nullptr;
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        // The statement being replaced is finalized first; moving an object onto itself changes
        // nothing.
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_db = nullptr;
        other.m_stmt = nullptr;
    }
    return *this;
}

SqlStatement::~SqlStatement()
{
    if (m_stmt) sqlite3_finalize(m_stmt);
}

void SqlStatement::fail(int rc) const
{
    // A read refused because the stop flag is raised is the stop, not a damaged file.
    if (DatabaseStopVfs::stopRaised(m_db))
        throw DatabaseError::interruption(QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)));
    throw DatabaseError(engineMessage(m_db, rc), rc);
}

void SqlStatement::bind(const QVariantList& params)
{
    if (!m_stmt) throw DatabaseError(QStringLiteral("statement not prepared"));
    // Reset rewinds a statement that has already stepped so it can run again, and clearing drops
    // the previous values.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    // A count mismatch throws before anything is bound. For example, two markers and three values
    // give "statement expects 2 parameters, 3 given" with SQLITE_RANGE.
    if (params.size() != sqlite3_bind_parameter_count(m_stmt))
        throw DatabaseError(QStringLiteral("statement expects %1 parameters, %2 given")
                                .arg(sqlite3_bind_parameter_count(m_stmt))
                                .arg(params.size()),
                            SQLITE_RANGE);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        // SQLite parameter indexes start at 1, so list element 0 binds to the first '?'.
        const int index = i + 1;
        int rc = SQLITE_OK;
        // Both a null and an invalid QVariant bind as SQL NULL.
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
                break;
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(v.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local QByteArray is
                // destroyed at the end of this case.
                rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(),
                                         static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Every other type, QString included, is bound as UTF-8 text through
                // QVariant::toString.
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, text.constData(),
                                         static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) fail(rc);
    }
}

bool SqlStatement::next()
{
    if (!m_stmt) throw DatabaseError(QStringLiteral("statement not prepared"));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other result code throws through fail, which never returns, so no value follows.
    fail(rc);
}

void SqlStatement::execute(const QVariantList& params)
{
    bind(params);
    while (next()) {
    }
}

qint64 SqlStatement::skipRest()
{
    qint64 n = 0;
    while (next()) ++n;
    return n;
}

int SqlStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

bool SqlStatement::isNull(int col) const
{
    // Reads the column of the row that the last successful next() stepped onto.
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

QString SqlStatement::text(int col) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    // An SQL NULL gives a null pointer, and so a null QString.
    if (!p) return QString();
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
}

QByteArray SqlStatement::utf8(int col) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    if (!p) return QByteArray();
    return QByteArray(p, sqlite3_column_bytes(m_stmt, col));
}

qint64 SqlStatement::integer(int col) const
{
    // sqlite3_column_int64 turns NULL into 0 and converts text numerically.
    return sqlite3_column_int64(m_stmt, col);
}

// ---- Database --------------------------------------------------------------------------

Database::Database() = default;

Database::~Database()
{
    // Closing goes through close, which also resets the path and the read-only mark.
    close();
}

QString Database::defaultKey()
{
    const QByteArray env = qgetenv("DICT_DB_KEY");
    if (!env.isEmpty()) return QString::fromUtf8(env);
    return QStringLiteral(DICT_DB_KEY_DEFAULT);
}

void Database::interrupt()
{
    // Without a connection there is nothing to stop, so the call does nothing.
    if (m_db)
        sqlite3_interrupt(m_db);
}

namespace {

int stopRaised(void* flag)
{
    // The argument is the address of m_stop, so the handler loads whichever flag is current,
    // including one swapped in after registration. Returning 1 makes SQLite end the statement with
    // SQLITE_INTERRUPT.
    const std::atomic<bool>* stop = static_cast<std::atomic<const std::atomic<bool>*>*>(flag)->load();
    return stop && stop->load() ? 1 : 0;
}

} // namespace

const std::atomic<bool>* Database::setStopFlag(const std::atomic<bool>* stop)
{
    // The flag is stored even while closed, so openWith can apply it to the next connection.
    const std::atomic<bool>* previous = m_stop.exchange(stop);
    if (m_db) {
        DatabaseStopVfs::setStopFlag(m_db, stop);
        // A null flag removes both the VFS check and the progress handler. Otherwise the handler
        // runs about every 200 virtual-machine instructions.
        sqlite3_progress_handler(m_db, stop ? 200 : 0, stop ? stopRaised : nullptr, &m_stop);
    }
    return previous;
}

void Database::close()
{
    // sqlite3_close_v2 defers the real close until every outstanding statement is finalized.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
    m_readOnly = false;
}

void Database::applyKey(const QString& key)
{
    const QByteArray raw = rawKeyText(key);
    const int rc = sqlite3_key_v2(m_db, "main", raw.constData(), static_cast<int>(raw.size()));
    if (rc != SQLITE_OK) throw DatabaseError(QStringLiteral("cannot set the database key"), rc);
}

void Database::openWith(const QString& path, const QString& key, int flags)
{
    // Any existing connection is closed first, so a failed open leaves the object closed.
    close();
    // A URI keeps any character of the path literal; immutable (read-only only) also
    // spares the file locks.
    QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    if (flags & SQLITE_OPEN_READONLY) uri += "?immutable=1";
    sqlite3* db = nullptr;
    // Only read-only connections use the stop-aware VFS; writable ones get SQLite's default VFS
    // through nullptr.
    const char* vfs = (flags & SQLITE_OPEN_READONLY) ? DatabaseStopVfs::name() : nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, flags | SQLITE_OPEN_URI, vfs);
    if (rc != SQLITE_OK) {
        const QString message = engineMessage(db, rc);
        // sqlite3_open_v2 can return a handle even on failure. The message is read before that
        // handle is closed because it comes from the handle.
        if (db) sqlite3_close_v2(db);
        throw DatabaseError(QStringLiteral("cannot open %1: %2").arg(path, message), rc);
    }
    m_db = db;
    m_path = path;
    // Reapplies the stored flag to the new handle, so a flag set before opening takes effect.
    setStopFlag(m_stop.load());
    // A failed key check is reported through DatabaseError; the cipher's own log stays quiet.
    sqlite3_exec(m_db, "PRAGMA cipher_log_level = NONE", nullptr, nullptr, nullptr);
    // Set before the key check; if that check fails, close clears it again.
    m_readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
    try {
        applyKey(key);
        // Registered deterministic with no user data; each call caches its compiled pattern
        // itself.
        sqlite3_create_function_v2(m_db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   regexpFunction, nullptr, nullptr, nullptr);
        // Reading the schema proves the key; a wrong key reads as "not a database".
        query(QStringLiteral("SELECT count(*) FROM sqlite_master")).skipRest();
    } catch (const DatabaseError& e) {
        // Closing before rethrowing leaves the object unopened after any failure of the key or the
        // schema check.
        close();
        // SQLITE_NOTADB is reworded into a message naming the path, and the code is kept.
        if (e.code() == SQLITE_NOTADB)
            throw DatabaseError(QStringLiteral("cannot open %1: not a dictionary database or wrong key")
                                    .arg(path),
                                e.code());
        throw;
    }
}

void Database::openReadOnly(const QString& path, const QString& key)
{
    // Missing files and directories are rejected up front with SQLITE_CANTOPEN and a message
    // naming the path.
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("cannot open %1: no such file").arg(path), SQLITE_CANTOPEN);
    openWith(path, key, SQLITE_OPEN_READONLY);
    // Keep every page in memory once read: the cache holds the whole file, and never
    // less than the engine's 10 MB.
    SqlStatement pages = query(QStringLiteral("PRAGMA page_count"));
    const qint64 pageCount = pages.next() ? pages.integer(0) : 0;
    SqlStatement size = query(QStringLiteral("PRAGMA page_size"));
    const qint64 pageSize = std::max<qint64>(size.next() ? size.integer(0) : 4096, 512);
    // A 1000-page file with 4096-byte pages gets max(1064, 2560) = 2560 pages; a 5000-page file
    // gets 5064.
    const qint64 cachePages = std::max<qint64>(pageCount + 64, kMinimumCacheBytes / pageSize);
    exec(QStringLiteral("PRAGMA cache_size = %1").arg(cachePages));
    // Temporary tables and indexes are kept in memory rather than in temporary files.
    exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

void Database::create(const QString& path, const QString& key)
{
    // Refusing an existing path means create never opens or overwrites an existing database.
    if (QFileInfo::exists(path))
        throw DatabaseError(QStringLiteral("cannot create %1: the file exists").arg(path), SQLITE_CANTOPEN);
    openWith(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

SqlStatement Database::query(const QString& sql, const QVariantList& params)
{
    SqlStatement st = prepare(sql);
    st.bind(params);
    return st;
}

SqlStatement Database::prepare(const QString& sql)
{
    if (!m_db) throw DatabaseError(QStringLiteral("database not open"), SQLITE_MISUSE);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of sql is compiled; any text after it is ignored.
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) throw DatabaseError(engineMessage(m_db, rc), rc);
    // SQL made only of whitespace or comments compiles to no statement and is rejected here.
    if (!stmt) throw DatabaseError(QStringLiteral("empty statement"), SQLITE_MISUSE);
    return SqlStatement(m_db, stmt);
}

void Database::exec(const QString& sql, const QVariantList& params)
{
    query(sql, params).skipRest();
}

void Database::execScript(const QString& sql)
{
    if (!m_db) throw DatabaseError(QStringLiteral("database not open"), SQLITE_MISUSE);
    char* error = nullptr;
    // sqlite3_exec runs each statement in turn and stops at the first error.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The error text from sqlite3_exec is preferred. It is allocated by SQLite and released
        // with sqlite3_free, which accepts nullptr.
        const QString message = error ? QString::fromUtf8(error) : engineMessage(m_db, rc);
        sqlite3_free(error);
        throw DatabaseError(message, rc);
    }
}

Database::Rows Database::select(const QString& sql, const QVariantList& params)
{
    // A maxRows of -1 means no limit, so every row is read and total equals the row count.
    return selectPage(sql, params, -1).rows;
}

Database::Page Database::selectPage(const QString& sql, const QVariantList& params, int maxRows)
{
    SqlStatement st = query(sql, params);
    Page page;
    const int columns = st.columnCount();
    // With maxRows 20 and 35 matching rows, 20 rows are read, then skipRest counts the other 15,
    // so total is 35.
    while ((maxRows < 0 || page.total < maxRows) && st.next()) {
        Row row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row.push_back(st.text(c));
        page.rows.push_back(std::move(row));
        ++page.total;
    }
    // When fewer rows than maxRows exist, total is already exact and no extra stepping happens.
    if (maxRows >= 0 && page.total == maxRows) page.total += st.skipRest();
    return page;
}

qint64 Database::lastInsertId() const
{
    // Returns 0 while closed.
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Transaction control is issued as plain statements through exec, so errors arrive as
// DatabaseError.
void Database::begin() { exec(QStringLiteral("BEGIN")); }
void Database::commit() { exec(QStringLiteral("COMMIT")); }
void Database::rollback() { exec(QStringLiteral("ROLLBACK")); }
