#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<int(int, int)> g_lockCall;

// flock without waiting; EINTR is asked again.
int lockNow(int fd)
{
    int rc;
    do
        rc = g_lockCall ? g_lockCall(fd, LOCK_EX | LOCK_NB) : ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc;
}

FolderLock::Result outcome(int code)
{
    return code == EWOULDBLOCK ? FolderLock::Result::HeldElsewhere : FolderLock::Result::NoLocks;
}

} // namespace

FolderLock::FolderLock(const QString& folder)
    : m_folder(folder)
{
}

FolderLock::~FolderLock()
{
    if (m_heldFd >= 0)
        ::close(m_heldFd);   // drops the lock
}

void FolderLock::setLockCallForTests(std::function<int(int fd, int operation)> call)
{
    g_lockCall = std::move(call);
}

QString FolderLock::fallbackName()
{
    return QStringLiteral(".lock");
}

FolderLock::Result FolderLock::tryTake()
{
    if (m_heldFd >= 0)
        return Result::Taken;
    const int folderFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return Result::NoLocks;
    if (lockNow(folderFd) == 0) {
        m_heldFd = folderFd;
        return Result::Taken;
    }
    const int code = errno;
    if (code == EWOULDBLOCK) {
        ::close(folderFd);
        return Result::HeldElsewhere;
    }
    // A file system that locks no folder (a network file system emulates the lock with a
    // write lock, which a folder opened read-only cannot take): a file in it. Only a regular
    // file is opened, never through a link, never so that it could block; nothing is written.
    const QByteArray name = QFile::encodeName(fallbackName());
    Result result = Result::NoLocks;
    struct stat st{};
    const bool present = ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present || S_ISREG(st.st_mode)) {
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | kFlags, S_IRUSR | S_IWUSR);
        if (fd < 0 && present)
            fd = ::openat(folderFd, name.constData(), O_RDONLY | kFlags);
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (lockNow(fd) == 0) {
                m_heldFd = fd;
                fd = -1;
                result = Result::Taken;
            } else {
                result = outcome(errno);
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    ::close(folderFd);
    return result;
}

bool FolderLock::folderTakesFiles() const
{
    const QByteArray path = QFile::encodeName(m_folder);
    struct stat st{};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QByteArray FolderLock::identity() const
{
    struct stat st{};
    if (::stat(QFile::encodeName(m_folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QByteArray();
    return QByteArray::number(quint64(st.st_dev), 16) + '-' + QByteArray::number(quint64(st.st_ino), 16);
}

void FolderLock::removeRetiredLockFolder(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString lockName = QStringLiteral("lock");
    const QString socketName = QStringLiteral("socket");
    for (const QString& entry : entries)
        if (entry != lockName && entry != socketName)
            return;
    const QByteArray lock = QFile::encodeName(path + u'/' + lockName);
    const QByteArray socket = QFile::encodeName(path + u'/' + socketName);
    int lockFd = -1;
    if (entries.contains(lockName)) {
        if (::lstat(lock.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        // A program of that version still running holds it: its folder stays.
        lockFd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (lockFd < 0)
            return;
        if (lockNow(lockFd) != 0) {
            ::close(lockFd);
            return;
        }
    }
    if (entries.contains(socketName) && (::lstat(socket.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))) {
        if (lockFd >= 0)
            ::close(lockFd);
        return;
    }
    if (entries.contains(socketName))
        ::unlink(socket.constData());
    if (lockFd >= 0) {
        ::unlink(lock.constData());
        ::close(lockFd);
    }
    ::rmdir(encoded.constData());
}
