#include "platform/SafeFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {
bool fail(QSaveFile& file, const QString& reason, QString* error)
{
    if (error)
        *error = reason;
    file.cancelWriting();
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

bool commitAll(QSaveFile& file, const QByteArray& bytes, QString* error)
{
    if (!file.isOpen())
        return fail(file, QStringLiteral("the file is not open for writing"), error);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(file, file.errorString(), error);
        done += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file, file.errorString(), error);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return commitAll(file, bytes, error);
}

ReadStatus readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out, QString* error)
{
    out->clear();
    auto failWith = [error](ReadStatus status, const QString& reason) {
        if (error)
            *error = reason;
        return status;
    };
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking: opening a FIFO for reading returns at once instead of waiting for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return failWith(code == ENOENT ? ReadStatus::Missing : ReadStatus::Failed, systemError(code));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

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

bool renameEntry(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0) {
        if (error)
            *error = QStringLiteral("the new name is taken");
        return false;
    }
    if (::rename(source.constData(), target.constData()) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    return true;
}

} // namespace SafeFile
