#include "platform/SafeFile.h"

#include "platform/FolderHandle.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Makes the new file name in folder (the test's call gets a path that reaches it there).
int createFile(const FolderHandle& folder, const QByteArray& name, int flags, mode_t mode)
{
    const FileCalls& calls = fileCalls();
    return calls.create ? calls.create(folder.procPath(name).constData(), flags, mode)
                        : ::openat(folder.fd(), name.constData(), flags, mode);
}

void beginWrite(const QString& name)
{
    if (const FileCalls& calls = fileCalls(); calls.beginWrite)
        calls.beginWrite(name);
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

// The permissions of the regular file name in folder (AT_FDCWD: a path), through a link;
// nothing for anything else.
std::optional<mode_t> regularFileMode(int folder, const QByteArray& name)
{
    struct stat st {};
    if (name.isEmpty() || ::fstatat(folder, name.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st.st_mode & 07777;
}

// Where a write lands: the folder and the entry in it to replace, and the permissions the file
// takes (nothing: those of a new file).
struct Target
{
    FolderHandle folder;
    QByteArray name;
    std::optional<mode_t> mode;
};

// The path of the file that a symbolic link name in folder ends at when a write goes through
// it: a regular file of this user that own recognises. Empty for anything else.
QByteArray linkedOwnFile(const FolderHandle& folder, const QByteArray& name, const OwnFile& own)
{
    struct stat st {};
    if (!own.recognise || !folder.isValid() || ::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISLNK(st.st_mode))
        return {};
    // Through /proc the link is read in the very folder; without /proc, at the folder's path.
    char* real = ::realpath(folder.procPath(name).constData(), nullptr);
    if (!real)
        real = ::realpath(QFile::encodeName(folder.filePath(QFile::decodeName(name))).constData(), nullptr);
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

// The folder of an absolute path reached without a link, and the name in it.
Target targetWithoutLinks(const QByteArray& path)
{
    return {FolderHandle::openWithoutLinks(QFile::decodeName(folderOf(path))), nameOf(path), std::nullopt};
}

// mode: the permissions to give the file instead of those it has (permissionsFrom).
Target targetOf(const FolderHandle& folder, const QByteArray& name, const OwnFile& own, std::optional<mode_t> mode)
{
    Target t{folder.reopen(), name};
    struct stat st {};
    if (!folder.isValid() || ::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // nothing there yet (or unreachable: the write reports it)
    } else if (!S_ISLNK(st.st_mode)) {
        // The entry itself is replaced, whatever it is; a folder refuses.
        if (S_ISREG(st.st_mode))
            t.mode = st.st_mode & 07777;
    } else if (const QByteArray linked = linkedOwnFile(folder, name, own); !linked.isEmpty()) {
        t = targetWithoutLinks(linked);
        t.mode = regularFileMode(t.folder.fd(), t.name);
    }
    if (mode)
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
    if (!target.folder.isValid())
        return failWith(error, systemError(target.folder.error()));
    if (target.name.isEmpty() || target.name == "." || target.name == "..")
        return failWith(error, QStringLiteral("no file name"));
    const int folder = target.folder.fd();
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = randomName(target.name + kNewFileMark);
        fd = createFile(target.folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, createMode);
        if (fd < 0 && errno != EEXIST)
            return failWith(error, systemError(errno));
    }
    if (fd < 0)
        return failWith(error, QStringLiteral("no free name for a new file"));

    auto discard = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folder, temp.constData(), 0);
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
        ::unlinkat(folder, temp.constData(), 0);
        return true;
    }
    if (::renameat(folder, temp.constData(), folder, target.name.constData()) != 0)
        return discard(errno);
    // The rename reaches the disk with the folder: synced, a power cut cannot bring the old file
    // back. The write is done all the same when the folder cannot be synced: the new file has
    // taken the old one's place, and nothing can undo that now.
    syncFolder(folder);
    return true;
}

// The folder of path, as the path reaches it, and the name in it.
std::pair<FolderHandle, QByteArray> folderAndName(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    return {FolderHandle::open(QFile::decodeName(folderOf(native))), nameOf(native)};
}
} // namespace

void setFileCallsForTests(FileCalls calls)
{
    fileCalls() = std::move(calls);
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error, const OwnFile& own,
               const QString& permissionsFrom)
{
    beginWrite(QFileInfo(path).fileName());
    const auto [folder, name] = folderAndName(path);
    const std::optional<mode_t> mode =
        permissionsFrom.isEmpty() ? std::nullopt : regularFileMode(AT_FDCWD, QFile::encodeName(permissionsFrom));
    return writeBeside(targetOf(folder, name, own, mode), bytes, true, error);
}

bool canWrite(const QString& path, const QByteArray& bytes, QString* error, const OwnFile& own)
{
    const auto [folder, name] = folderAndName(path);
    return writeBeside(targetOf(folder, name, own, std::nullopt), bytes, false, error);
}

bool writeFile(const FolderHandle& folder, const QString& name, const QByteArray& bytes, QString* error,
               const OwnFile& own, const QString& permissionsFrom)
{
    beginWrite(name);
    std::optional<mode_t> mode;
    if (!permissionsFrom.isEmpty())
        mode = folder.inPlaceOf(permissionsFrom, [](const FolderHandle& at, const QByteArray& from) {
            return regularFileMode(at.fd(), from);
        });
    return folder.inPlaceOf(name, [&](const FolderHandle& at, const QByteArray& file) {
        return writeBeside(targetOf(at, file, own, mode), bytes, true, error);
    });
}

bool canWrite(const FolderHandle& folder, const QString& name, const QByteArray& bytes, QString* error,
              const OwnFile& own)
{
    return folder.inPlaceOf(name, [&](const FolderHandle& at, const QByteArray& file) {
        return writeBeside(targetOf(at, file, own, std::nullopt), bytes, false, error);
    });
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

// Calls take(folder, name) for each name in folder that is a leftover of fileName (mark:
// kNewFileMark, kNewFolderMark); how many calls returned true. The folder is read through an open
// of its own, reached from the handle: never through a link.
int takeNamesBeside(const FolderHandle& handle, const QByteArray& fileName, const char* mark,
                    const std::function<bool(int folder, const QByteArray& name)>& take)
{
    if (!handle.isValid() || fileName.isEmpty() || fileName == "." || fileName == "..")
        return 0;
    int removed = 0;
    for (const QByteArray& name : handle.entryNames())
        if (isNewName(name, fileName, mark) && take(handle.fd(), name))
            ++removed;
    return removed;
}

int removeLeftoversBeside(const FolderHandle& folder, const QByteArray& fileName)
{
    return takeNamesBeside(folder, fileName, kNewFileMark, [](int fd, const QByteArray& name) {
        return isOwnEntry(fd, name, S_IFREG) && ::unlinkat(fd, name.constData(), 0) == 0;
    });
}

// Removes the entry at the path rel inside root when it is this user's and of type.
void removeOwnEntryAt(const FolderHandle& root, const QString& rel, mode_t type)
{
    const FolderPlace place = root.placeOf(rel);
    if (place.folder.isValid() && !place.name.isEmpty() && isOwnEntry(place.folder.fd(), place.name, type))
        ::unlinkat(place.folder.fd(), place.name.constData(), type == S_IFDIR ? AT_REMOVEDIR : 0);
}

// Whether everything in the folder root is of tree: each entry at a path of tree's folders is
// a folder of this user, each at a path of its files a regular file of this user, and there is
// nothing else.
bool holdsOnly(const FolderHandle& root, const FolderTree& tree)
{
    QStringList files;
    for (const auto& file : tree.files)
        files.append(file.first);
    QStringList folders{QString()};
    folders += tree.folders;
    for (const QString& rel : std::as_const(folders)) {
        const FolderHandle folder = root.subfolder(rel);
        if (!folder.isValid())
            continue;   // not made (what stands in its place is seen in the folder above)
        bool read = false;
        const QList<QByteArray> names = folder.entryNames(&read);
        if (!read)
            return false;
        for (const QByteArray& name : names) {
            const QString path = (rel.isEmpty() ? QString() : rel + QLatin1Char('/')) + QFile::decodeName(name);
            const bool ofTree = tree.folders.contains(path) ? isOwnEntry(folder.fd(), name, S_IFDIR)
                              : files.contains(path)        ? isOwnEntry(folder.fd(), name, S_IFREG)
                                                            : false;
            if (!ofTree)
                return false;
        }
    }
    return true;
}

// Removes the new folder name in parent when it holds only what tree has: its files, then its
// folders, then itself. Whether the new folder is gone.
bool removeNewFolder(const FolderHandle& parent, const QByteArray& name, const FolderTree& tree)
{
    if (!isOwnEntry(parent.fd(), name, S_IFDIR))
        return false;
    const FolderHandle root = parent.subfolder(QFile::decodeName(name));
    if (!root.isValid() || !holdsOnly(root, tree))
        return false;
    for (const auto& file : tree.files)
        removeOwnEntryAt(root, file.first, S_IFREG);
    for (auto it = tree.folders.crbegin(); it != tree.folders.crend(); ++it)
        removeOwnEntryAt(root, *it, S_IFDIR);
    return ::unlinkat(parent.fd(), name.constData(), AT_REMOVEDIR) == 0;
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

bool writeFolder(const FolderHandle& parentFolder, const QString& folderName, const FolderTree& tree, QString* error)
{
    beginWrite(folderName);
    const QByteArray name = QFile::encodeName(folderName);
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/'))
        return failWith(error, QStringLiteral("no folder name"));
    if (!parentFolder.isValid())
        return failWith(error, systemError(parentFolder.error()));
    const int parent = parentFolder.fd();
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return failWith(error, QStringLiteral("the name is taken"));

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
        removeNewFolder(parentFolder, temp, tree);
        return failWith(error, code == EEXIST ? QStringLiteral("the name is taken") : systemError(code));
    };
    const FolderHandle root = parentFolder.subfolder(QFile::decodeName(temp));
    if (!root.isValid())
        return discard(errno);
    // Each folder and file is made in the folder above it, reached step by step from the new
    // folder: a symbolic link put in place of one of its folders meanwhile is never followed.
    for (const QString& folder : tree.folders) {
        const FolderPlace place = root.placeOf(folder);
        if (!place.folder.isValid())
            return discard(place.folder.error());
        if (::mkdirat(place.folder.fd(), place.name.constData(), S_IRWXU) != 0)
            return discard(errno);
    }
    for (const auto& [file, bytes] : tree.files) {
        const FolderPlace place = root.placeOf(file);
        if (!place.folder.isValid())
            return discard(place.folder.error());
        const int fd = createFile(place.folder, place.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                                  0666);
        if (fd < 0)
            return discard(errno);
        const int code = writeAllSynced(fd, bytes);
        const int closeCode = ::close(fd) != 0 ? errno : 0;
        if (code != 0 || closeCode != 0)
            return discard(code != 0 ? code : closeCode);
    }
    // Every entry reaches the disk before the folder takes its name.
    for (auto it = tree.folders.crbegin(); it != tree.folders.crend(); ++it) {
        const FolderHandle folder = root.subfolder(*it);
        if (!folder.isValid() || ::fsync(folder.fd()) != 0)
            return discard(errno);
    }
    if (::fsync(root.fd()) != 0)
        return discard(errno);
    if (renameNoReplace(parent, temp, name) != 0)
        return discard(errno);
    // As in writeFile: the folder is in place whether or not its parent can be synced.
    syncFolder(parent);
    return true;
}

int removeFolderLeftovers(const FolderHandle& folder, const QString& name, const FolderTree& tree)
{
    return takeNamesBeside(folder, QFile::encodeName(name), kNewFolderMark,
                           [&](int, const QByteArray& entry) { return removeNewFolder(folder, entry, tree); });
}

int removeLeftovers(const FolderHandle& folder, const QString& name, const OwnFile& own)
{
    return folder.inPlaceOf(name, [&](const FolderHandle& at, const QByteArray& native) {
        int removed = removeLeftoversBeside(at, native);
        // Beside the file a link ends at: its folder reached from "/" without following any link.
        if (const QByteArray linked = linkedOwnFile(at, native, own); !linked.isEmpty()) {
            const Target beside = targetWithoutLinks(linked);
            removed += removeLeftoversBeside(beside.folder, beside.name);
        }
        return removed;
    });
}

int removeLeftovers(const QString& path, const OwnFile& own)
{
    const auto [folder, name] = folderAndName(path);
    return removeLeftovers(folder, QFile::decodeName(name), own);
}

bool hasLeftovers(const FolderHandle& folder, const QString& name)
{
    return folder.inPlaceOf(name, [](const FolderHandle& at, const QByteArray& native) {
        return takeNamesBeside(at, native, kNewFileMark,
                               [](int fd, const QByteArray& entry) { return isOwnEntry(fd, entry, S_IFREG); })
            > 0;
    });
}

EntryKind entryKind(const FolderHandle& folder, const QString& name)
{
    return folder.inPlaceOf(name, [](const FolderHandle& at, const QByteArray& native) {
        struct stat st {};
        if (!at.isValid() || ::fstatat(at.fd(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::None;
        return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
    });
}

bool isRegularFile(const FolderHandle& folder, const QString& name)
{
    return folder.inPlaceOf(name, [](const FolderHandle& at, const QByteArray& native) {
        struct stat st {};
        return at.isValid() && !native.isEmpty() && ::fstatat(at.fd(), native.constData(), &st, 0) == 0
            && S_ISREG(st.st_mode);
    });
}

bool removeFile(const FolderHandle& folder, const QString& name)
{
    return folder.inPlaceOf(name, [](const FolderHandle& at, const QByteArray& native) {
        struct stat st {};
        return at.isValid() && ::fstatat(at.fd(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISDIR(st.st_mode) && ::unlinkat(at.fd(), native.constData(), 0) == 0;
    });
}

bool renameEntry(const FolderHandle& folder, const QString& from, const QString& to, QString* error)
{
    // Both names lie in one folder, reached as every other name is.
    const qsizetype slash = from.lastIndexOf(QLatin1Char('/'));
    if (to.lastIndexOf(QLatin1Char('/')) != slash || from.left(slash + 1) != to.left(slash + 1))
        return failWith(error, QStringLiteral("the names are in different folders"));
    return folder.inPlaceOf(from, [&](const FolderHandle& at, const QByteArray& native) {
        if (!at.isValid())
            return failWith(error, QStringLiteral("the folder is gone"));
        if (renameNoReplace(at.fd(), native, QFile::encodeName(to.mid(slash + 1))) != 0)
            return failWith(error, errno == EEXIST ? QStringLiteral("the new name is taken") : systemError(errno));
        return true;
    });
}

} // namespace SafeFile
