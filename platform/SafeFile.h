#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Whole-file writes and reads that never leave a half-written file behind nor hang on a
// file that is not a regular file.
namespace SafeFile {

// Writes bytes to an open save file in full, flushes and checks it, then commits; on any
// failure cancels the write so that the old file stays as it was. The save file's own
// commit() is not enough: it can report success after a write failed (a full disk).
bool commitAll(QSaveFile& file, const QByteArray& bytes, QString* error = nullptr);

// Replaces the file at path with bytes as above.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

enum class ReadStatus {
    Ok,
    Missing,     // nothing at the path
    NotRegular,  // a folder, a device, a FIFO, a socket (also behind a symbolic link)
    TooLarge,    // more than the limit
    Failed,      // could not be opened or read
};

// Reads a regular file of at most maxBytes without ever blocking: the file is opened
// non-blocking and checked on the open descriptor before anything is read.
ReadStatus readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out, QString* error = nullptr);

// Renames the entry at from (a file, a symbolic link itself, a FIFO, a folder) to to, which must
// not exist. Never opens nor copies anything (unlike QFile::rename, which falls back to a copy).
bool renameEntry(const QString& from, const QString& to, QString* error = nullptr);

} // namespace SafeFile
