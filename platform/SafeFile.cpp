#include "platform/SafeFile.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

FileCalls& fileCalls()
{
    static FileCalls calls;
    return calls;
}

int createFile(const char* path, int flags, mode_t mode)
{
    const FileCalls& calls = fileCalls();
    return calls.create ? calls.create(path, flags, mode) : ::open(path, flags, mode);
}

int syncFolder(int folderFd)
{
    const FileCalls& calls = fileCalls();
    return calls.syncFolder ? calls.syncFolder(folderFd) : ::fsync(folderFd);
}

// A new file's name: the file's name, this mark, then kRandomLength characters of kLetters.
constexpr char kNewFileMark[] = ".safefile-";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kRandomLength = 6;

bool isNewFileName(const QByteArray& name, const QByteArray& fileName)
{
    const QByteArray prefix = fileName + kNewFileMark;
    if (name.size() != prefix.size() + kRandomLength || !name.startsWith(prefix))
        return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(),
                       [](char c) { return c != '\0' && std::strchr(kLetters, c) != nullptr; });
}

// The folder of a path and the name in it.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The permissions of the regular file at path (through a link); nothing for anything else.
std::optional<mode_t> regularFileMode(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st.st_mode & 07777;
}

// Where a write lands: the entry to replace and the permissions the file takes (nothing: those
// of a new file).
struct Target
{
    QByteArray path;
    std::optional<mode_t> mode;
};

// The file that a symbolic link at path ends at when a write goes through it: a regular file of
// this user that own recognises. Empty for anything else.
QByteArray linkedOwnFile(const QByteArray& path, const OwnFile& own)
{
    struct stat st {};
    if (!own.recognise || ::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};   // a link to nothing, or a loop
    const QByteArray resolved(real);
    std::free(real);
    QByteArray bytes;
    if (::stat(resolved.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || readRegularFile(QFile::decodeName(resolved), own.maxBytes, &bytes) != ReadStatus::Ok
        || !own.recognise(bytes))
        return {};
    return resolved;
}

Target targetOf(const QString& path, const OwnFile& own, const QString& permissionsFrom)
{
    Target t{QFile::encodeName(path)};
    struct stat st {};
    if (::lstat(t.path.constData(), &st) != 0) {
        // nothing there yet (or unreachable: the write reports it)
    } else if (!S_ISLNK(st.st_mode)) {
        // The entry itself is replaced, whatever it is; a folder refuses.
        if (S_ISREG(st.st_mode))
            t.mode = st.st_mode & 07777;
    } else if (const QByteArray linked = linkedOwnFile(t.path, own); !linked.isEmpty()) {
        t = {linked, regularFileMode(linked)};
    }
    if (!permissionsFrom.isEmpty())
        if (const std::optional<mode_t> mode = regularFileMode(QFile::encodeName(permissionsFrom)))
            t.mode = mode;
    return t;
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
    // The new file never grants more than the final file: it is made readable and writable by
    // its owner alone, and given its final permissions (writable by its owner) before any byte is
    // written. Without permissions to take (it replaces no regular file, and none are given) it
    // is made with its final ones, 0666 less the umask.
    const mode_t createMode = target.mode ? S_IRUSR | S_IWUSR : 0666;
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target.path + kNewFileMark;
        for (int i = 0; i < kRandomLength; ++i)
            temp.append(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        fd = createFile(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, createMode);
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
    if (target.mode && ::fchmod(fd, (*target.mode & 0777) | S_IWUSR) != 0)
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
    // The rename reaches the disk with the folder: synced, a power cut cannot bring the old file
    // back. The write is done all the same when the folder cannot be opened or synced: the new
    // file has taken the old one's place, and nothing can undo that now.
    const int folder = ::open(folderOf(target.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        syncFolder(folder);
        ::close(folder);
    }
    return true;
}
} // namespace

void setFileCallsForTests(FileCalls calls)
{
    fileCalls() = std::move(calls);
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error, const OwnFile& own,
               const QString& permissionsFrom)
{
    return writeBeside(targetOf(path, own, permissionsFrom), bytes, true, error);
}

bool canWrite(const QString& path, const QByteArray& bytes, QString* error, const OwnFile& own)
{
    return writeBeside(targetOf(path, own, QString()), bytes, false, error);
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

namespace {
int removeLeftoversBeside(const QByteArray& native)
{
    const QByteArray fileName = nameOf(native);
    if (fileName.isEmpty())
        return 0;
    const int folder = ::open(folderOf(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return 0;
    }
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(entries))
        if (isNewFileName(QByteArray(e->d_name), fileName))
            names.append(QByteArray(e->d_name));
    int removed = 0;
    for (const QByteArray& name : names) {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid() && ::unlinkat(folder, name.constData(), 0) == 0)
            ++removed;
    }
    ::closedir(entries);   // closes folder too
    return removed;
}
} // namespace

int removeLeftovers(const QString& path, const OwnFile& own)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray linked = linkedOwnFile(native, own);
    return removeLeftoversBeside(native) + (linked.isEmpty() ? 0 : removeLeftoversBeside(linked));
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
