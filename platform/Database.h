#pragma once
// Thin layer over SQLCipher (SQLite with page encryption).
//
// Key handling: the dictionary key is a 25-character text (build-time default
// DICT_DB_KEY_DEFAULT, overridable at run time by the environment variable
// DICT_DB_KEY). It is never logged or shown. It is turned into the cipher's raw
// 256-bit key as SHA-256(UTF-8 key) and given to SQLCipher in raw-key form
// (x'<64 hex>'), so opening runs no PBKDF2 and stays cheap (well under 1 ms).
//
// Every connection has the SQL function REGEXP: `X REGEXP P` is true when the
// PCRE2 pattern P (UTF-8, case-insensitive, JIT) matches somewhere in X. The
// pattern is compiled once per statement. An invalid pattern makes the statement
// fail with DatabaseError; a NULL operand gives NULL (no match).
//
// Column indexes are 0-based. Statement parameters are always bound, never
// spliced into SQL text: pass them as a QVariantList (int, qint64, double,
// bool, QString, QByteArray or a null QVariant) for the `?` markers in order.
//
// One Database object belongs to one thread at a time.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// An engine error (open, prepare, step, wrong key...). The message carries the
// engine's text, never the key.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const QString& message, int code = 0);
    int code() const { return m_code; }
    // Stopped by Database::interrupt() or by the connection's stop flag.
    bool isInterrupt() const;
    // The error of a statement or a step stopped before its end (isInterrupt()).
    static DatabaseError interruption(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_code;
};
// The name under which callers written against the original kit know it.
using VException = DatabaseError;

// A prepared statement with bound parameters; also the cursor over its rows.
//   SqlStatement st = db.query("SELECT a, b FROM t WHERE c=?", {42});
//   while (st.next()) { QString a = st.text(0); qint64 b = st.integer(1); }
class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    ~SqlStatement();

    bool isValid() const { return m_stmt != nullptr; }

    // Resets the statement and binds params to its `?` markers (count must match).
    void bind(const QVariantList& params);
    // Moves onto the next row: true when positioned on a row, false after the last.
    // Throws DatabaseError on an engine error (e.g. an invalid REGEXP pattern).
    bool next();
    // Runs a statement that returns no rows (reset, bind, step to the end).
    void execute(const QVariantList& params = {});
    // Steps to the end without reading columns; returns the number of rows stepped over.
    qint64 skipRest();

    int columnCount() const;
    bool isNull(int col) const;
    QString text(int col) const;       // NULL reads as ""
    QByteArray utf8(int col) const;    // the column's UTF-8 bytes, NULL reads as empty
    qint64 integer(int col) const;     // NULL reads as 0

private:
    friend class Database;
    SqlStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    [[noreturn]] void fail(int rc) const;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    using Row = std::vector<QString>;
    using Rows = std::vector<Row>;
    // First rows of a select together with the number of all its rows.
    struct Page {
        Rows rows;
        qint64 total = 0;
    };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The key: DICT_DB_KEY from the environment when set and not empty, else the build default.
    static QString defaultKey();

    // Opens an existing encrypted file read-only. The file is never written.
    // Throws DatabaseError when the file is missing, not a database, or the key is wrong.
    // The page cache is sized so that the whole file fits.
    void openReadOnly(const QString& path, const QString& key = defaultKey());
    // Creates a new encrypted database file, open for writing (database builder only).
    // Throws DatabaseError when the file already exists or cannot be created.
    void create(const QString& path, const QString& key = defaultKey());
    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const { return m_readOnly; }
    QString path() const { return m_path; }

    // Runs one statement without result rows, parameters bound.
    void exec(const QString& sql, const QVariantList& params = {});
    // Runs several ';'-separated statements without parameters (schema scripts).
    void execScript(const QString& sql);
    // Prepares one statement and binds params (their count must match the `?` markers);
    // use it as a cursor or re-run it with SqlStatement::bind / execute.
    SqlStatement query(const QString& sql, const QVariantList& params = {});
    // Prepares one statement without binding anything yet.
    SqlStatement prepare(const QString& sql);
    // All rows of a select, every column as text.
    Rows select(const QString& sql, const QVariantList& params = {});
    // The first maxRows rows (columns as text) and the count of all rows; the rows
    // after maxRows are stepped over without reading their columns.
    Page selectPage(const QString& sql, const QVariantList& params, int maxRows);
    qint64 lastInsertId() const;
    // Makes the statement running on this connection (from any thread) stop with an error.
    // A statement that starts after it is not stopped: see setStopFlag.
    void interrupt();
    // While *stop is raised (from any thread), every statement of this connection stops with
    // an interrupt error (DatabaseError::isInterrupt), the one running and every later one:
    // the engine's progress handler reads the flag, and so do the file reads of a read-only
    // connection, which also ends the cipher's page check (one engine call that consults no
    // handler). nullptr: no flag. The flag must outlive the connection or its replacement.
    // Returns the flag given before.
    const std::atomic<bool>* setStopFlag(const std::atomic<bool>* stop);

    void begin();
    void commit();
    void rollback();

    sqlite3* handle() const { return m_db; }

private:
    void openWith(const QString& path, const QString& key, int flags);
    void applyKey(const QString& key);
    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
    std::atomic<const std::atomic<bool>*> m_stop{nullptr};
};
