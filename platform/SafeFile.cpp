#include "platform/SafeFile.h"
#include "platform/ProcessSignals.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

namespace {
// Where a write lands: the entry to replace and, when it replaces a regular file, that file's
// permissions.
struct Target
{
    QByteArray path;
    bool replacesRegular = false;
    mode_t mode = 0;
};

Target targetOf(const QString& path, const OwnFile& own)
{
    Target t{QFile::encodeName(path)};
    struct stat st {};
    if (::lstat(t.path.constData(), &st) != 0)
        return t;   // nothing there yet (or unreachable: the write reports it)
    if (!S_ISLNK(st.st_mode)) {
        t.replacesRegular = S_ISREG(st.st_mode);
        t.mode = st.st_mode;
        return t;   // the entry itself is replaced, whatever it is; a folder refuses
    }
    if (!own.recognise)
        return t;
    char* real = ::realpath(t.path.constData(), nullptr);
    if (!real)
        return t;   // a link to nothing, or a loop
    const QByteArray resolved(real);
    std::free(real);
    QByteArray bytes;
    if (::stat(resolved.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || readRegularFile(QFile::decodeName(resolved), own.maxBytes, &bytes) != ReadStatus::Ok
        || !own.recognise(bytes))
        return t;
    return {resolved, true, st.st_mode};
}

bool failWith(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Writes bytes into a new file beside target and, when install is set, renames it into the
// target's place; the new file is removed on any failure and when install is not set.
bool writeBeside(const Target& target, const QByteArray& bytes, bool install, QString* error)
{
    // A signal that ends the program waits until the new file is in place or removed.
    const ProcessSignals::UnbrokenWrite unbroken;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target.path + '.';
        for (int i = 0; i < 6; ++i)
            temp.append(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            return failWith(error, systemError(errno));
    }
    if (fd < 0)
        return failWith(error, QStringLiteral("no free name for a new file"));

    auto discard = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return failWith(error, systemError(code));
    };
    if (target.replacesRegular && ::fchmod(fd, (target.mode & 0777) | S_IWUSR) != 0)
        return discard(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return discard(n < 0 ? errno : EIO);
        done += n;
    }
    if (::fsync(fd) != 0)
        return discard(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return discard(errno);
    if (!install) {
        ::unlink(temp.constData());
        return true;
    }
    if (::rename(temp.constData(), target.path.constData()) != 0)
        return discard(errno);
    return true;
}
} // namespace

bool writeFile(const QString& path, const QByteArray& bytes, QString* error, const OwnFile& own)
{
    return writeBeside(targetOf(path, own), bytes, true, error);
}

bool canWrite(const QString& path, const QByteArray& bytes, QString* error, const OwnFile& own)
{
    return writeBeside(targetOf(path, own), bytes, false, error);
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
