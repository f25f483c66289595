#include "platform/SafeFile.h"
#include "platform/EndWrites.h"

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

// A new folder's name (writeFolder): the folder's name, this mark, then the same random part.
constexpr char kNewFolderMark[] = ".safefolder-";

// Whether name is that of a new file (mark kNewFileMark) or folder (kNewFolderMark) for fileName.
bool isNewName(const QByteArray& name, const QByteArray& fileName, const char* mark)
{
    const QByteArray prefix = fileName + mark;
    if (name.size() != prefix.size() + kRandomLength || !name.startsWith(prefix))
        return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(),
                       [](char c) { return c != '\0' && std::strchr(kLetters, c) != nullptr; });
}

// prefix followed by kRandomLength random characters of kLetters.
QByteArray randomName(const QByteArray& prefix)
{
    QByteArray name = prefix;
    for (int i = 0; i < kRandomLength; ++i)
        name.append(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return name;
}

// Writes bytes to fd in full and syncs them: 0, or the errno of what failed.
int writeAllSynced(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return ::fsync(fd) != 0 ? errno : 0;
}

struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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
        temp = randomName(target.path + kNewFileMark);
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
    if (const int code = writeAllSynced(fd, bytes); code != 0)
        return discard(code);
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
    QString reason;
    if (writeBeside(targetOf(path, own, permissionsFrom), bytes, true, &reason))
        return true;
    EndWrites::failed(path, reason);
    if (error)
        *error = reason;
    return false;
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
    const FdCloser closer{fd};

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
// Whether the entry name in folder (itself, not what a link points to) is this user's and of
// type (S_IFREG, S_IFDIR).
bool isOwnEntry(int folder, const QByteArray& name, mode_t type)
{
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (st.st_mode & S_IFMT) == type
        && st.st_uid == ::geteuid();
}

// Calls take(folder, name) for each name in the folder of native that is a leftover of native
// (mark: kNewFileMark, kNewFolderMark); how many calls returned true.
int takeNamesBeside(const QByteArray& native, const char* mark,
                    const std::function<bool(int folder, const QByteArray& name)>& take)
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
        if (isNewName(QByteArray(e->d_name), fileName, mark))
            names.append(QByteArray(e->d_name));
    int removed = 0;
    for (const QByteArray& name : names)
        if (take(folder, name))
            ++removed;
    ::closedir(entries);   // closes folder too
    return removed;
}

int removeLeftoversBeside(const QByteArray& native)
{
    return takeNamesBeside(native, kNewFileMark, [](int folder, const QByteArray& name) {
        return isOwnEntry(folder, name, S_IFREG) && ::unlinkat(folder, name.constData(), 0) == 0;
    });
}

// The folder at the path rel inside root ("" is root), reached without following a symbolic
// link, each step a folder of this user; -1 when there is none such.
int openOwnFolderAt(int root, const QString& rel)
{
    int fd = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (fd < 0)
            return -1;
        const int next = ::openat(fd, QFile::encodeName(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())) {
            ::close(fd);
            fd = -1;
        }
    }
    return fd;
}

// Removes the entry at the path rel inside root when it is this user's and of type.
void removeOwnEntryAt(int root, const QString& rel, mode_t type)
{
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    const int folder = openOwnFolderAt(root, slash < 0 ? QString() : rel.left(slash));
    if (folder < 0)
        return;
    const QByteArray name = QFile::encodeName(rel.mid(slash + 1));
    if (!name.isEmpty() && isOwnEntry(folder, name, type))
        ::unlinkat(folder, name.constData(), type == S_IFDIR ? AT_REMOVEDIR : 0);
    ::close(folder);
}

// Whether everything in the folder root is of tree: each entry at a path of tree's folders is
// a folder of this user, each at a path of its files a regular file of this user, and there is
// nothing else.
bool holdsOnly(int root, const FolderTree& tree)
{
    QStringList files;
    for (const auto& file : tree.files)
        files.append(file.first);
    QStringList folders{QString()};
    folders += tree.folders;
    for (const QString& rel : std::as_const(folders)) {
        const int fd = openOwnFolderAt(root, rel);
        if (fd < 0)
            continue;   // not made (what stands in its place is seen in the folder above)
        DIR* entries = ::fdopendir(fd);
        if (!entries) {
            ::close(fd);
            return false;
        }
        bool only = true;
        while (const dirent* e = ::readdir(entries)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QString path = (rel.isEmpty() ? QString() : rel + QLatin1Char('/')) + QFile::decodeName(name);
            only = only
                && (tree.folders.contains(path) ? isOwnEntry(fd, name, S_IFDIR)
                    : files.contains(path)      ? isOwnEntry(fd, name, S_IFREG)
                                                : false);
        }
        ::closedir(entries);   // closes fd too
        if (!only)
            return false;
    }
    return true;
}

// Removes the new folder name in parent when it holds only what tree has: its files, then its
// folders, then itself. Whether the new folder is gone.
bool removeNewFolder(int parent, const QByteArray& name, const FolderTree& tree)
{
    if (!isOwnEntry(parent, name, S_IFDIR))
        return false;
    const FdCloser root{::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (root.fd < 0 || !holdsOnly(root.fd, tree))
        return false;
    for (const auto& file : tree.files)
        removeOwnEntryAt(root.fd, file.first, S_IFREG);
    for (auto it = tree.folders.crbegin(); it != tree.folders.crend(); ++it)
        removeOwnEntryAt(root.fd, *it, S_IFDIR);
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

// rename(2) that never replaces an entry at to. Where the file system cannot refuse a taken name
// by itself, the name is looked at first (a folder is then never renamed over a file nor over a
// folder that holds anything, only over an empty folder made in between).
int renameNoReplace(int folder, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    struct stat st {};
    if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from.constData(), folder, to.constData());
}
} // namespace

bool writeFolder(const QString& path, const FolderTree& tree, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray name = nameOf(native);
    if (name.isEmpty() || name == "." || name == "..")
        return failWith(error, QStringLiteral("no folder name"));
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0)
        return failWith(error, QStringLiteral("the name is taken"));
    const QByteArray parentPath = folderOf(native);
    const int parent = ::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return failWith(error, systemError(errno));
    const FdCloser parentCloser{parent};

    QByteArray temp;
    for (int attempt = 0; temp.isEmpty() && attempt < 100; ++attempt) {
        const QByteArray candidate = randomName(name + kNewFolderMark);
        if (::mkdirat(parent, candidate.constData(), S_IRWXU) == 0)
            temp = candidate;
        else if (errno != EEXIST)
            return failWith(error, systemError(errno));
    }
    if (temp.isEmpty())
        return failWith(error, QStringLiteral("no free name for a new folder"));
    auto discard = [&](int code) {
        removeNewFolder(parent, temp, tree);
        return failWith(error, code == EEXIST ? QStringLiteral("the name is taken") : systemError(code));
    };
    FdCloser root{::openat(parent, temp.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (root.fd < 0)
        return discard(errno);
    for (const QString& folder : tree.folders)
        if (::mkdirat(root.fd, QFile::encodeName(folder).constData(), S_IRWXU) != 0)
            return discard(errno);
    const QByteArray rootPath = parentPath + '/' + temp + '/';
    for (const auto& [file, bytes] : tree.files) {
        const int fd = createFile((rootPath + QFile::encodeName(file)).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
        if (fd < 0)
            return discard(errno);
        const int code = writeAllSynced(fd, bytes);
        const int closeCode = ::close(fd) != 0 ? errno : 0;
        if (code != 0 || closeCode != 0)
            return discard(code != 0 ? code : closeCode);
    }
    // Every entry reaches the disk before the folder takes its name.
    for (auto it = tree.folders.crbegin(); it != tree.folders.crend(); ++it) {
        const FdCloser folder{::openat(root.fd, QFile::encodeName(*it).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (folder.fd < 0 || ::fsync(folder.fd) != 0)
            return discard(errno);
    }
    if (::fsync(root.fd) != 0)
        return discard(errno);
    if (renameNoReplace(parent, temp, name) != 0)
        return discard(errno);
    // As in writeFile: the folder is in place whether or not its parent can be synced.
    syncFolder(parent);
    return true;
}

int removeFolderLeftovers(const QString& path, const FolderTree& tree)
{
    return takeNamesBeside(QFile::encodeName(path), kNewFolderMark,
                             [&tree](int folder, const QByteArray& name) { return removeNewFolder(folder, name, tree); });
}

int removeLeftovers(const QString& path, const OwnFile& own)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray linked = linkedOwnFile(native, own);
    return removeLeftoversBeside(native) + (linked.isEmpty() ? 0 : removeLeftoversBeside(linked));
}

bool hasLeftovers(const QString& path)
{
    return takeNamesBeside(QFile::encodeName(path), kNewFileMark,
                             [](int folder, const QByteArray& name) { return isOwnEntry(folder, name, S_IFREG); })
        > 0;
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
