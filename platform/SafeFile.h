#pragma once
#include <QByteArray>
#include <QString>

// Whole-file reads and writes that never leave a half-written file or block on a special file.
class SafeFile
{
public:
    enum class ReadResult {
        Ok,
        Missing,      // no such item
        NotRegular,   // a folder, FIFO, device or socket
        TooLarge,     // larger than the limit
        Failed        // could not be opened or read in full
    };

    // Reads a regular file of at most maxBytes into *out. Nothing but a regular file is
    // opened, so a FIFO or a device never blocks the caller.
    static ReadResult readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out);

    // Replaces path by bytes: written to a temporary file beside it, every write, the flush and
    // the file's error state checked, then renamed over the old file. On any failure the old
    // file stays as it was and *error (optional) tells why.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
};
