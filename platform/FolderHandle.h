#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <cerrno>

// An open folder: files are made, renamed and removed relative to it, so they land in that very
// folder whatever takes its path meanwhile (moved away, a new folder made at its name). Owns its
// descriptor; movable, not copyable.
class FolderHandle
{
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder at path (through symbolic links, as the path reaches it); invalid when there is
    // none.
    static FolderHandle open(const QString& path);
    // The folder at the absolute path, reached from "/" without following any symbolic link.
    static FolderHandle openWithoutLinks(const QString& path);
    // A handle of its own on the folder open at fd (which stays the caller's): a new open of
    // that very folder, sharing nothing with fd (a lock held through fd stays with fd alone);
    // path names it in messages. Invalid when fd is no folder.
    static FolderHandle reopen(int fd, const QString& path);

    bool isValid() const { return m_fd >= 0; }
    // Why an invalid handle could not be had (an errno value; ENOENT for none asked).
    int error() const { return m_error; }
    int fd() const { return m_fd; }
    // The path it was opened at (where the folder was then; for messages).
    QString path() const { return m_path; }
    // The path of name in it, for messages.
    QString filePath(const QString& name) const;
    // A path that reaches name in this very folder wherever it is now (through /proc).
    QByteArray procPath(const QByteArray& name) const;

    // The folder at the path rel inside this one, each step a folder of this user's reached
    // without following a symbolic link; invalid when there is none such.
    FolderHandle subfolder(const QString& rel) const;
    // A second handle on the same folder (a new open of it).
    FolderHandle reopen() const;

    // Where the path rel inside this folder lies (FolderPlace). Every call made in a folder tree
    // by a path inside it goes through this, so no folder of the path is ever reached through a
    // symbolic link.
    struct FolderPlace placeOf(const QString& rel) const;
    // act(folder, name) for the entry at the path rel inside this folder: this folder itself and
    // rel for a plain name, else placeOf(rel)'s folder and name.
    template <typename Act>
    auto inPlaceOf(const QString& rel, Act act) const;

    // The folder name in this one, made (0700) when missing and opened from this one without
    // following a symbolic link: a folder it made is held as made, wherever its path leads
    // afterwards. Invalid (error() says why) when name is anything but a folder of this user's,
    // a symbolic link included.
    FolderHandle makeSubfolder(const QString& name) const;
    // The deepest folder of the absolute path that is there now, as the path reaches it (through
    // symbolic links), and in *missing the names below it that are not, outermost first.
    static FolderHandle openDeepest(const QString& path, QStringList* missing);
    // For tests: called once makeSubfolder() has made a folder and holds it.
    static void setMadeHookForTests(std::function<void(const FolderHandle& made)> hook);

    // The names of what it holds ("." and ".." left out), read through an open of its own;
    // nothing when it cannot be read (then *read, if given, is false).
    QList<QByteArray> entryNames(bool* read = nullptr) const;

    // Whether its path still leads to this very folder (not moved, replaced or deleted since,
    // nor its path's folders).
    bool isAtItsPath() const;
    // Where the folder is now, as the kernel names it ("" when that cannot be read); for messages.
    QString currentPath() const;
    // Where the folder is now once its path no longer leads to it (as currentPath()); empty
    // while it does.
    QString movedTo() const;
    // Why a write into it is refused once it is no longer at its path; kind names the folder
    // ("folder", "preference folder").
    QString notAtItsPathReason(const QString& kind = QStringLiteral("folder")) const;

    // A name for its identity (its device and inode); empty when invalid.
    QByteArray identity() const;
    // The same name for the folder at path (through symbolic links); empty when there is none.
    static QByteArray identityOf(const QString& path);

private:
    // fd (-1: errno says why) opened at path.
    FolderHandle(int fd, QString path);

    int m_fd = -1;
    int m_error = ENOENT;
    QString m_path;
};

// Where a path inside a folder lies: the folder that holds its last part, reached from the folder
// as FolderHandle::subfolder() reaches it (a new open of the folder itself for a plain name), and
// that last part.
struct FolderPlace
{
    FolderHandle folder;
    QByteArray name;
};

template <typename Act>
auto FolderHandle::inPlaceOf(const QString& rel, Act act) const
{
    if (!rel.contains(QLatin1Char('/')))
        return act(*this, QFile::encodeName(rel));
    const FolderPlace place = placeOf(rel);
    return act(place.folder, place.name);
}
