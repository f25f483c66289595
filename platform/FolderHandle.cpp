/*
 * Wraps a directory descriptor, always opened read-only with O_DIRECTORY and O_CLOEXEC, together
 * with the path it was reached by, which serves only for messages. Paths are walked one component
 * at a time with openat and O_NOFOLLOW, so no step passes through a symbolic link; subfolder()
 * also requires every step to belong to the effective user. An invalid handle keeps the errno of
 * the step that failed, and that error is passed on through reopen(), subfolder() and
 * makeSubfolder(). Whether the folder has moved is judged by comparing its device-and-inode
 * identity with a stat of its path, and /proc/self/fd names where it is now.
 */
#include "platform/FolderHandle.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

QByteArray identityFrom(const struct stat& st)
{
    // Hex device, a dash, then hex inode: device 0x803 and inode 0x1a2b give "803-1a2b".
    return QByteArray::number(quint64(st.st_dev), 16) + '-' + QByteArray::number(quint64(st.st_ino), 16);
}
} // namespace

FolderHandle::FolderHandle(int fd, QString path)
    : m_fd(fd), m_error(fd >= 0 ? 0 : errno), m_path(std::move(path))
{
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : m_fd(other.m_fd), m_error(other.m_error), m_path(std::move(other.m_path))
{
    // The moved-from handle gives up the descriptor so that only one destructor closes it.
    other.m_fd = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_error = other.m_error;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

FolderHandle FolderHandle::open(const QString& path)
{
    if (path.isEmpty())
        return {};
    return FolderHandle(::open(QFile::encodeName(path).constData(), kFolderFlags), path);
}

FolderHandle FolderHandle::openWithoutLinks(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    // The root itself is opened normally; each later component is opened with O_NOFOLLOW relative
    // to the previous one. A failure returns the invalid handle of the step that failed.
    FolderHandle root(::open("/", kFolderFlags), QStringLiteral("/"));
    FolderHandle folder = std::move(root);
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!folder.isValid())
            return folder;
        folder = FolderHandle(::openat(folder.m_fd, QFile::encodeName(part).constData(), kFolderFlags | O_NOFOLLOW),
                              folder.filePath(part));
    }
    // On success or a final-step failure, the handle is named by the path as given, not by the
    // rebuilt one.
    folder.m_path = path;
    return folder;
}

FolderHandle FolderHandle::reopen(int fd, const QString& path)
{
    struct stat st {};
    // If fstat fails, st stays zeroed, so neither branch matches and the fstat errno is what the
    // constructor records.
    if (fd < 0)
        errno = EBADF;
    else if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode))
        errno = ENOTDIR;
    else if (S_ISDIR(st.st_mode))
        return FolderHandle(::openat(fd, ".", kFolderFlags | O_NOFOLLOW), path);
    return FolderHandle(-1, path);   // errno says why
}

FolderHandle FolderHandle::reopen() const
{
    if (isValid())
        return reopen(m_fd, m_path);
    FolderHandle none(-1, m_path);
    // Keeps the original failure rather than whatever errno holds now.
    none.m_error = m_error;
    return none;
}

QString FolderHandle::filePath(const QString& name) const
{
    // "/" and "a" give "/a"; "/x" and "a" give "/x/a".
    return m_path.endsWith(QLatin1Char('/')) ? m_path + name : m_path + QLatin1Char('/') + name;
}

QByteArray FolderHandle::procPath(const QByteArray& name) const
{
    return "/proc/self/fd/" + QByteArray::number(m_fd) + '/' + name;
}

FolderHandle FolderHandle::subfolder(const QString& rel) const
{
    FolderHandle folder = reopen();
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!folder.isValid())
            return folder;
        FolderHandle next(::openat(folder.m_fd, QFile::encodeName(part).constData(), kFolderFlags | O_NOFOLLOW),
                          folder.filePath(part));
        struct stat st {};
        // A component that cannot be stat'ed, or that belongs to another user, is refused just
        // like a missing one.
        if (next.isValid() && (::fstat(next.m_fd, &st) != 0 || st.st_uid != ::geteuid())) {
            next = FolderHandle();
            next.m_error = EACCES;   // another user's folder
        }
        folder = std::move(next);
    }
    return folder;
}

FolderPlace FolderHandle::placeOf(const QString& rel) const
{
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    // "a/b/c" has its slash at 3, so this gives subfolder("a/b") and the name "c"; for "c", slash
    // is -1, so it gives reopen() and mid(0), which is "c".
    return {slash < 0 ? reopen() : subfolder(rel.left(slash)), QFile::encodeName(rel.mid(slash + 1))};
}

namespace {
std::function<void(const FolderHandle&)>& madeHook()
{
    static std::function<void(const FolderHandle&)> hook;
    return hook;
}
} // namespace

void FolderHandle::setMadeHookForTests(std::function<void(const FolderHandle& made)> hook)
{
    madeHook() = std::move(hook);
}

FolderHandle FolderHandle::makeSubfolder(const QString& name) const
{
    const QByteArray native = QFile::encodeName(name);
    // Only a single entry name is accepted; an invalid parent passes its own error on.
    if (!isValid() || native.isEmpty() || native == "." || native == ".." || native.contains('/')) {
        FolderHandle none(-1, filePath(name));
        none.m_error = isValid() ? EINVAL : m_error;
        return none;
    }
    const bool made = ::mkdirat(m_fd, native.constData(), S_IRWXU) == 0;
    // EEXIST is accepted: the existing entry is then vetted by subfolder(), so a link or another
    // user's folder comes back invalid.
    if (!made && errno != EEXIST) {
        const int code = errno;
        FolderHandle none(-1, filePath(name));
        none.m_error = code;
        return none;
    }
    FolderHandle folder = subfolder(name);
    // The hook fires only for a folder this call created.
    if (made && folder.isValid() && madeHook())
        madeHook()(folder);
    return folder;
}

FolderHandle FolderHandle::openDeepest(const QString& path, QStringList* missing)
{
    missing->clear();
    // Example: "/home/u/a/b" with a missing. "b" and then "a" are prepended, and "/home/u" opens,
    // so missing is ["a","b"].
    QString at = QDir::cleanPath(path);
    for (;;) {
        FolderHandle folder = open(at);
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        // The walk stops on success, on any error other than ENOENT, on a relative path with no
        // slash left, or at "/". In every failure case missing is emptied.
        if (folder.isValid() || folder.error() != ENOENT || slash < 0 || at == QLatin1String("/")) {
            if (!folder.isValid())
                missing->clear();
            return folder;
        }
        missing->prepend(at.mid(slash + 1));
        at = slash == 0 ? QStringLiteral("/") : at.left(slash);
    }
}

QList<QByteArray> FolderHandle::entryNames(bool* read) const
{
    QList<QByteArray> names;
    // A separate open lets readdir and closedir work without moving or closing m_fd.
    const int fd = m_fd >= 0 ? ::openat(m_fd, ".", kFolderFlags | O_NOFOLLOW) : -1;
    DIR* entries = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (read)
        *read = entries != nullptr;
    if (!entries) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(entries)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(entries);   // closes fd too
    return names;
}

QByteArray FolderHandle::identity() const
{
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? identityFrom(st) : QByteArray();
}

bool FolderHandle::isAtItsPath() const
{
    const QByteArray own = identity();
    // Both identities must be non-empty and equal. identityOf() follows links and accepts only a
    // directory.
    return !own.isEmpty() && identityOf(m_path) == own;
}

QString FolderHandle::currentPath() const
{
    if (m_fd < 0)
        return QString();
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    // readlink adds no terminating NUL; a result that fills the whole buffer may be truncated, so
    // it yields an empty string.
    return n > 0 && size_t(n) < sizeof target ? QFile::decodeName(QByteArray(target, n)) : QString();
}

QString FolderHandle::movedTo() const
{
    // Empty both for an invalid handle and for one still at its path.
    return isValid() && !isAtItsPath() ? currentPath() : QString();
}

QString FolderHandle::notAtItsPathReason(const QString& kind) const
{
    return QStringLiteral("the %1 \"%2\" was moved, replaced or deleted while the program ran; nothing is written")
        .arg(kind, m_path);
}

QByteArray FolderHandle::identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QByteArray();
    return identityFrom(st);
}
