#pragma once

#include "platform/FolderHandle.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <sys/types.h>

// Whole-file writes and reads that never leave a half-written file behind nor hang on a
// file that is not a regular file.
namespace SafeFile {

// What a caller recognises as its own file: a write may go through a symbolic link only to a
// regular file whose bytes (at most maxBytes) recognise accepts.
struct OwnFile
{
    qint64 maxBytes = 0;
    std::function<bool(const QByteArray&)> recognise;
};

// Replaces the file at path with bytes: a new file is written in full, flushed and checked
// beside it, then renamed into its place and the folder synced; on any failure the old file
// stays as it was. The new file is named "<file name>.safefile-XXXXXX" (each X one of A-Z, a-z,
// 0-9) and never grants anyone more than the final file: it is made readable and writable by
// its owner alone and given its final permissions before anything is written into it, or made
// with them when they are 0666 less the umask. Nothing but that new file is ever opened for
// writing. A symbolic link at path is written through (the link kept) only when it ends at a
// regular file of this user that own recognises; any other link, one to a missing file, a FIFO,
// a device or a file of someone else's, is itself replaced, and what it pointed to stays
// untouched. A replaced regular file's
// permissions carry over, writable by its owner; a new one takes 0666 less the umask. With
// permissionsFrom naming a regular file (through a link), the file takes that file's
// permissions instead, writable by its owner: a copy, new or not, grants no more than its
// original.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr, const OwnFile& own = {},
               const QString& permissionsFrom = QString());

// Whether writeFile(path, bytes, ..., own) could replace the file now: the same new file is
// written beside it and removed again (a folder that takes no file, a full disk or a file-size
// limit fail here as they would there).
bool canWrite(const QString& path, const QByteArray& bytes, QString* error = nullptr, const OwnFile& own = {});

// The same for the file name in the open folder: the new file is made, renamed and removed in
// that very folder and the folder synced, wherever its path leads meanwhile (a link at name is
// written through as above). permissionsFrom names a file in that folder.
bool writeFile(const FolderHandle& folder, const QString& name, const QByteArray& bytes, QString* error = nullptr,
               const OwnFile& own = {}, const QString& permissionsFrom = QString());
bool canWrite(const FolderHandle& folder, const QString& name, const QByteArray& bytes, QString* error = nullptr,
              const OwnFile& own = {});

// Removes the new files that writes to path left beside it when they were cut short (a crash,
// a power cut, the process ended in the middle of a write): regular files of this user named
// exactly as writeFile names them. When path is a symbolic link that writeFile(path, ..., own)
// writes through, the same goes beside the file it ends at. A link, a folder or another user's
// file of such a name stays, and so does every other name. Call it only while nothing else
// writes to path: a write under way would lose its new file. Returns how many files were
// removed. The folders are read through no symbolic link: path's own folder as path reaches it,
// the folder of the file a link ends at from "/" without following any link.
int removeLeftovers(const QString& path, const OwnFile& own = {});
// The same for the file name in the open folder.
int removeLeftovers(const FolderHandle& folder, const QString& name, const OwnFile& own = {});

// Whether a file that removeLeftovers(folder, name) removes is in folder itself.
bool hasLeftovers(const FolderHandle& folder, const QString& name);

// The folders and files of a folder that writeFolder makes, by their paths inside it
// ("English", "English/01.txt"): folders before what they hold. Every folder a file is in is
// listed.
struct FolderTree
{
    QStringList folders;
    QList<std::pair<QString, QByteArray>> files;
};

// Makes the folder name in the open folder parent holding tree, whole or not at all, in that very
// folder wherever its path leads meanwhile: the tree is made in a new folder beside name named
// "<name>.safefolder-XXXXXX" (each X one of A-Z, a-z, 0-9), every
// folder readable, writable and searchable by its owner alone (0700) and every file 0666 less
// the umask; each file and folder is synced, then the new folder is renamed to path, never
// over anything there (a name taken in the meantime fails), and the folder holding it is
// synced. Each of its folders and files is made in the folder above it, reached step by step
// from the new folder without following a symbolic link. On any failure nothing is left at name
// nor beside it.
bool writeFolder(const FolderHandle& parent, const QString& name, const FolderTree& tree, QString* error = nullptr);

// Removes the new folders that writeFolder(path, tree) left in folder beside name (path's last
// part) when it was cut short: folders of this user named exactly as writeFolder names them that hold nothing but this
// user's regular files and folders at paths of tree (none of them a symbolic link; a part of
// tree may be missing). A folder that holds anything else stays whole, and so does every other
// name; nothing is reached through a symbolic link. Call it only while nothing else writes to
// name. Returns how many folders were removed.
int removeFolderLeftovers(const FolderHandle& folder, const QString& name, const FolderTree& tree);

// For tests: calls of writeFile and canWrite that a test watches or makes fail. An empty member
// stands for the system's own call; setFileCallsForTests({}) restores them all.
struct FileCalls
{
    // Makes the new file, and each file of writeFolder's new folder: open(2) with
    // O_CREAT | O_EXCL among the flags. path reaches the new file in the folder it is made in
    // (through /proc/self/fd), wherever that folder's own path leads meanwhile.
    std::function<int(const char* path, int flags, mode_t mode)> create;
    // Syncs the folder (open read-only) once the new file has taken the file's place, or once
    // writeFolder's new folder has taken the folder's: fsync(2).
    std::function<int(int folderFd)> syncFolder;
    // A whole-file write of the file name begins (writeFile), or the write of the folder name
    // (writeFolder), before anything of its folder or its file is looked at.
    std::function<void(const QString& name)> beginWrite;
};
void setFileCallsForTests(FileCalls calls);

enum class ReadStatus {
    Ok,
    Missing,     // nothing at the path
    NotRegular,  // a folder, a device, a FIFO, a socket (also behind a symbolic link)
    TooLarge,    // more than the limit
    Failed,      // could not be opened or read
};

// Reads a regular file of at most maxBytes without ever blocking: the file is opened
// non-blocking and checked on the open descriptor before anything is read.
ReadStatus readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out, QString* error = nullptr);
// The same for the file name in the open folder (Missing when the folder is invalid).
ReadStatus readRegularFile(const FolderHandle& folder, const QString& name, qint64 maxBytes, QByteArray* out,
                           QString* error = nullptr);

// In the open folder: renames the entry from (a file, a symbolic link itself, a FIFO, a folder)
// to to, never over anything there. Never opens nor copies anything (unlike QFile::rename,
// which falls back to a copy).
bool renameEntry(const FolderHandle& folder, const QString& from, const QString& to, QString* error = nullptr);
// What is at name in the open folder (a symbolic link itself is Other).
enum class EntryKind { None, Folder, Other };
EntryKind entryKind(const FolderHandle& folder, const QString& name);
// Whether name in the open folder is a regular file (through a symbolic link).
bool isRegularFile(const FolderHandle& folder, const QString& name);
// Removes the entry name (anything but a folder; a link itself) from the open folder.
bool removeFile(const FolderHandle& folder, const QString& name);

} // namespace SafeFile
