// SafeFile's reads: regular files only, within a size limit, never blocking.
#include "platform/SafeFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Reads the file open at fd, as readRegularFile does.
ReadStatus readOpenFile(int fd, qint64 maxBytes, QByteArray* out, QString* error)
{
    auto failWith = [error](ReadStatus status, const QString& reason) {
        if (error)
            *error = reason;
        return status;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failWith(ReadStatus::Failed, systemError(errno));
    if (!S_ISREG(st.st_mode))
        return failWith(ReadStatus::NotRegular, QStringLiteral("not a regular file"));
    if (st.st_size > maxBytes)
        return failWith(ReadStatus::TooLarge, QStringLiteral("the file is too large"));

    // The size may change while reading: the buffer holds one byte past the limit, so a file
    // that grew beyond it is noticed.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxBytes)
                return failWith(ReadStatus::TooLarge, QStringLiteral("the file is too large"));
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, 2 * done + 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failWith(ReadStatus::Failed, systemError(errno));
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        return failWith(ReadStatus::TooLarge, QStringLiteral("the file is too large"));
    bytes.truncate(qsizetype(done));
    *out = std::move(bytes);
    return ReadStatus::Ok;
}

// readRegularFile of name in folder (AT_FDCWD: a path).
ReadStatus readRegularFileAt(int folder, int folderError, const QByteArray& name, qint64 maxBytes, QByteArray* out, QString* error)
{
    out->clear();
    // Non-blocking: opening a FIFO for reading returns at once instead of waiting for a writer.
    if (folder < 0 && folder != AT_FDCWD)
        errno = folderError;
    const int fd = folder == AT_FDCWD || folder >= 0
        ? ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)
        : -1;
    if (fd < 0) {
        const int code = errno;
        if (error)
            *error = systemError(code);
        return code == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    const ReadStatus status = readOpenFile(fd, maxBytes, out, error);
    ::close(fd);
    return status;
}
} // namespace

ReadStatus readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out, QString* error)
{
    return readRegularFileAt(AT_FDCWD, 0, QFile::encodeName(path), maxBytes, out, error);
}

ReadStatus readRegularFile(const FolderHandle& folder, const QString& name, qint64 maxBytes, QByteArray* out,
                           QString* error)
{
    return folder.inPlaceOf(name, [&](const FolderHandle& at, const QByteArray& file) {
        return readRegularFileAt(at.fd(), at.error(), file, maxBytes, out, error);
    });
}


} // namespace SafeFile
