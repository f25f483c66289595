#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QSaveFile;

// Whole-file writes and reads that never leave a half-written file behind nor hang on a
// file that is not a regular file.
namespace SafeFile {

// Writes bytes to an open save file in full, flushes and checks it, then commits; on any
// failure cancels the write so that the old file stays as it was. The save file's own
// commit() is not enough: it can report success after a write failed (a full disk).
bool commitAll(QSaveFile& file, const QByteArray& bytes, QString* error = nullptr);

// What a caller recognises as its own file: a write may go through a symbolic link only to a
// regular file whose bytes (at most maxBytes) recognise accepts.
struct OwnFile
{
    qint64 maxBytes = 0;
    std::function<bool(const QByteArray&)> recognise;
};

// Replaces the file at path with bytes: a new file is written in full, flushed and checked
// beside it, then renamed into its place; on any failure the old file stays as it was. Nothing
// but that new file is ever opened for writing. A symbolic link at path is written through
// (the link kept) only when it ends at a regular file that own recognises; any other link, one
// to a missing file, a FIFO, a device or a file of someone else's, is itself replaced, and what
// it pointed to stays untouched. A replaced regular file's permissions carry over, writable by
// its owner.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr, const OwnFile& own = {});

// Whether writeFile(path, bytes, ..., own) could replace the file now: the same new file is
// written beside it and removed again (a folder that takes no file, a full disk or a file-size
// limit fail here as they would there).
bool canWrite(const QString& path, const QByteArray& bytes, QString* error = nullptr, const OwnFile& own = {});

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
