#include "platform/FolderLock.h"

#include "platform/FolderHandle.h"
#include "platform/LockHolders.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>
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

// The folder, where the file of that name in it (not followed) is the held one; else none.
FolderHandle ifItHolds(FolderHandle folder, const QString& name, const struct stat& held)
{
    struct stat st{};
    if (!folder.isValid()
        || ::fstatat(folder.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || st.st_dev != held.st_dev || st.st_ino != held.st_ino)
        return {};
    return folder;
}

// The byte of the folder that marks it for a user: far past anything a folder is read at.
off_t markOffset()
{
    return (off_t(1) << 40) + off_t(::geteuid());
}

// An open file description lock on the mark's byte: command F_OFD_SETLK or F_OFD_GETLK.
int markCall(int fd, int command, short type, struct flock* lock)
{
    *lock = {};
    lock->l_type = type;
    lock->l_whence = SEEK_SET;
    lock->l_start = markOffset();
    lock->l_len = 1;
    int rc;
    do
        rc = ::fcntl(fd, command, lock);
    while (rc != 0 && errno == EINTR);
    return rc;
}

LockHolders::Lock flockOf()
{
    return {LockHolders::Lock::Kind::Flock, 0};
}

LockHolders::Lock markOf()
{
    return {LockHolders::Lock::Kind::Mark, markOffset()};
}

QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

} // namespace

FolderLock::FolderLock(const QString& folder)
    : m_folder(folder)
{
}

FolderLock::~FolderLock()
{
    // The mark before the locks: a start that takes them next finds no mark of this program's.
    unmark();
    release();
}

void FolderLock::setLockCallForTests(std::function<int(int fd, int operation)> call)
{
    g_lockCall = std::move(call);
}

QString FolderLock::fallbackName()
{
    return QStringLiteral(".lock");
}

QString FolderLock::userLockName()
{
    return QStringLiteral(".program.lock");
}

void FolderLock::release()
{
    // The user's lock last: a start that takes it next finds the folder's lock free too.
    for (int* fd : {&m_heldFd, &m_usersFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

FolderLock::UsersLock FolderLock::tryTakeUsersLock()
{
    if (m_usersFd >= 0)
        return UsersLock::Taken;
    const int folderFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return UsersLock::None;
    UsersLock result = UsersLock::None;
    // Only where no other user can remove or replace the file (root aside).
    struct stat folder{};
    const bool guarded = ::fstat(folderFd, &folder) == 0 && (folder.st_uid == ::geteuid() || folder.st_uid == 0)
                      && ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX));
    if (guarded) {
        const QByteArray name = QFile::encodeName(userLockName());
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | kFlags, S_IRUSR | S_IWUSR);
        const bool made = fd >= 0;
        if (fd < 0)
            fd = ::openat(folderFd, name.constData(), O_RDWR | kFlags);
        if (fd < 0)
            fd = ::openat(folderFd, name.constData(), O_RDONLY | kFlags);   // a read-only folder
        struct stat st{};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_nlink == 1) {
            if (lockNow(fd) == 0) {
                m_usersFd = fd;
                fd = -1;
                result = UsersLock::Taken;
            } else if (errno == EWOULDBLOCK) {
                m_usersFound.keep(fd);
                fd = -1;
                result = UsersLock::HeldElsewhere;
            } else if (made) {
                ::unlinkat(folderFd, name.constData(), 0);   // it locks nothing here: nothing is left
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    ::close(folderFd);
    return result;
}

std::optional<FolderLock::Holder> FolderLock::usersLockHolder() const
{
    return LockHolders::listedHolder(m_usersFound.name(), flockOf());
}

FolderHandle FolderLock::usersLockFolder() const
{
    struct stat held{};
    if (m_usersFd < 0 || ::fstat(m_usersFd, &held) != 0)
        return {};
    return ifItHolds(FolderHandle::open(m_folder), userLockName(), held);
}

bool FolderLock::stillHoldsUsersLock(pid_t pid) const
{
    return LockHolders::stillHolds(pid, m_usersFound.name(), flockOf());
}

FolderLock::Result FolderLock::tryTake()
{
    if (m_heldFd >= 0)
        return Result::Taken;
    m_obstruction.clear();
    const int folderFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return Result::NoLocks;
    const Result folder = take(folderFd);
    if (folder != Result::NoLocks)
        return folder;   // the folder kept, held or found held
    // A file system that locks no folder (a network file system emulates the lock with a
    // write lock, which a folder opened read-only cannot take): a file in it. Only a regular
    // file is opened, never through a link, never so that it could block; nothing is written.
    const QString lockPath = m_folder + u'/' + fallbackName();
    const QByteArray name = QFile::encodeName(fallbackName());
    Result result = Result::NoLocks;
    struct stat st{};
    const bool present = ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (present && !S_ISREG(st.st_mode)) {
        m_obstruction = QStringLiteral("\"%1\" is %2, not a file to lock").arg(lockPath, kindOf(st.st_mode));
        result = Result::Obstructed;
    } else {
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int fd = present ? -1 : ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | kFlags, S_IRUSR | S_IWUSR);
        const bool made = fd >= 0;
        if (fd < 0)
            fd = ::openat(folderFd, name.constData(), O_RDWR | kFlags);
        if (fd < 0 && present)
            fd = ::openat(folderFd, name.constData(), O_RDONLY | kFlags);
        if (fd < 0 && present && errno != ENOENT) {   // (one that has just gone is no obstruction)
            m_obstruction = QStringLiteral("\"%1\" cannot be opened: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
            result = Result::Obstructed;
        } else if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            m_obstruction = QStringLiteral("\"%1\" is %2, not a file to lock").arg(lockPath, kindOf(st.st_mode));
            result = Result::Obstructed;
        } else if (fd >= 0) {
            result = take(fd);
            if (result != Result::NoLocks)
                fd = -1;
            else if (result == Result::NoLocks && made)
                ::unlinkat(folderFd, name.constData(), 0);   // it locks nothing here: nothing is left
        }
        if (fd >= 0)
            ::close(fd);
    }
    ::close(folderFd);
    return result;
}

FolderLock::Found::~Found()
{
    keep(-1);
}

void FolderLock::Found::keep(int newFd)
{
    if (fd >= 0)
        ::close(fd);
    fd = newFd;
    named.clear();
}

const QByteArray& FolderLock::Found::name() const
{
    if (named.isEmpty() && fd >= 0)
        named = LockHolders::fileName(fd);
    return named;
}

FolderLock::Result FolderLock::take(int fd)
{
    if (lockNow(fd) == 0) {
        m_heldFd = fd;
        return Result::Taken;
    }
    if (errno != EWOULDBLOCK)
        return Result::NoLocks;
    m_found.keep(fd);   // named only when asked: a start that is answered never needs it
    return Result::HeldElsewhere;
}

std::optional<FolderLock::Holder> FolderLock::holder() const
{
    return LockHolders::holderOf(m_found.name(), flockOf());
}

bool FolderLock::listedHolderIsUsers() const
{
    const std::optional<Holder> listed = LockHolders::listedHolder(m_found.name(), flockOf());
    return listed && listed->uid == ::geteuid();
}

bool FolderLock::stillHolds(pid_t pid) const
{
    return LockHolders::stillHolds(pid, m_found.name(), flockOf());
}

bool FolderLock::mark()
{
    if (m_markFd >= 0)
        return true;
    m_markFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct flock lock;
    if (m_markFd >= 0 && markCall(m_markFd, F_OFD_SETLK, F_RDLCK, &lock) == 0)
        return true;
    unmark();
    return false;
}

void FolderLock::unmark()
{
    if (m_markFd >= 0)
        ::close(m_markFd);
    m_markFd = -1;
}

bool FolderLock::markSeen() const
{
    // Through the own mark's open file, which the own mark does not stand against.
    const int fd = m_markFd >= 0 ? m_markFd : ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock;
    const bool marked = markCall(fd, F_OFD_GETLK, F_WRLCK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (fd != m_markFd)
        ::close(fd);
    return marked;
}

bool FolderLock::markedByALowerNumber() const
{
    if (m_usersFd >= 0 || m_markFd < 0 || !markSeen())
        return false;
    const QByteArray file = LockHolders::fileName(m_markFd);
    const std::vector<Holder> seen = LockHolders::holdersOf(file, markOf(), 0, m_markFd);
    for (const Holder& h : seen)
        if (h.uid == ::geteuid() && h.pid != ::getpid() && h.pid < ::getpid())
            return true;
    // A mark this process cannot see the holder of may be another start's.
    return LockHolders::listedLocks(file, markOf()) - 1 > int(seen.size()) && !LockHolders::seesEveryProcess();
}

bool FolderLock::stillMarks(pid_t pid) const
{
    return LockHolders::stillHolds(pid, m_markName, markOf());
}

FolderLock::Mark FolderLock::markedElsewhere() const
{
    Mark mark;
    if (!markSeen())
        return mark;
    const int fd = m_markFd >= 0 ? m_markFd : ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return mark;
    const QByteArray file = LockHolders::fileName(fd);
    if (fd != m_markFd)
        ::close(fd);
    m_markName = file;
    // The system names no process for such a lock: the holders are found by their open files.
    const std::vector<Holder> seen = LockHolders::holdersOf(file, markOf(), 0, m_markFd);
    // (Another process first: this one may hold another's mark it inherited.)
    for (const bool self : {false, true}) {
        for (const Holder& h : seen) {
            if (h.uid == ::geteuid() && (h.pid == ::getpid()) == self) {
                mark.by = Mark::By::User;
                mark.holder = h;
                return mark;
            }
        }
    }
    // Marks whose holders this process cannot see: another user's where it sees every process
    // (it reads the open files of every process of the user's), else perhaps a program of the
    // user's in another PID namespace.
    const int listed = LockHolders::listedLocks(file, markOf());
    const int own = m_markFd >= 0 ? 1 : 0;
    if (listed - own > int(seen.size()) && !LockHolders::seesEveryProcess())
        mark.by = Mark::By::Unseen;
    return mark;
}

bool FolderLock::folderTakesFiles() const
{
    const QByteArray path = QFile::encodeName(m_folder);
    struct stat st{};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QByteArray FolderLock::identityOf(const QString& folder)
{
    return FolderHandle::identityOf(folder);
}

FolderHandle FolderLock::heldFolder() const
{
    struct stat held{};
    if (m_heldFd < 0 || ::fstat(m_heldFd, &held) != 0)
        return {};
    if (S_ISDIR(held.st_mode))
        return FolderHandle::reopen(m_heldFd, m_folder);
    // The lock file in the folder is held: the folder that holds that very file.
    FolderHandle folder = FolderHandle::reopen(m_markFd, m_folder);
    if (!folder.isValid())
        folder = FolderHandle::open(m_folder);
    return ifItHolds(std::move(folder), fallbackName(), held);
}

void FolderLock::removeRetiredLockFolder(const QString& folder, const QString& name)
{
    // Reached from the folder without following a link, and emptied through that very open.
    const FolderHandle parent = FolderHandle::open(folder);
    const FolderHandle retired = parent.subfolder(name);
    struct stat st{};
    if (!retired.isValid() || ::fstatat(parent.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(st.st_mode))
        return;
    bool read = false;
    const QList<QByteArray> entries = retired.entryNames(&read);
    if (!read)
        return;
    const QByteArray lockName = "lock";
    const QByteArray socketName = "socket";
    for (const QByteArray& entry : entries)
        if (entry != lockName && entry != socketName)
            return;
    const int at = retired.fd();
    int lockFd = -1;
    if (entries.contains(lockName)) {
        if (::fstatat(at, lockName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return;
        // A program of that version still running holds it: its folder stays.
        lockFd = ::openat(at, lockName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (lockFd < 0)
            return;
        if (lockNow(lockFd) != 0) {
            ::close(lockFd);
            return;
        }
    }
    if (entries.contains(socketName)
        && (::fstatat(at, socketName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode))) {
        if (lockFd >= 0)
            ::close(lockFd);
        return;
    }
    if (entries.contains(socketName))
        ::unlinkat(at, socketName.constData(), 0);
    if (lockFd >= 0) {
        ::unlinkat(at, lockName.constData(), 0);
        ::close(lockFd);
    }
    ::unlinkat(parent.fd(), QFile::encodeName(name).constData(), AT_REMOVEDIR);
}

bool FolderLock::retiredLockHeld(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const QByteArray lock = QFile::encodeName(path + QStringLiteral("/lock"));
    const int fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockNow(fd) != 0 && errno == EWOULDBLOCK;
    // Only a process of the user's is a program of the user's.
    if (held) {
        const std::optional<Holder> holder = LockHolders::holderOf(LockHolders::fileName(fd), flockOf());
        held = holder && holder->uid == ::geteuid();
    }
    ::close(fd);   // drops the lock when it was taken
    return held;
}
