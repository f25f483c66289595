#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A lock on a folder that leaves nothing on disk: an advisory lock (flock) on the folder
// itself, opened read-only and held until the object goes. It follows the folder's identity
// whatever path reaches it, works on a read-only mount, and goes with the process however the
// process ends. Where the folder's file system locks no folder (some network file systems),
// an empty file ".lock" in the folder is locked instead; it is never written.
class FolderLock
{
public:
    // For folder (not made here).
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Result {
        Taken,          // held by this object
        HeldElsewhere,  // another open of the folder (another program) holds it
        NoLocks         // nothing here can be locked: a missing or unreadable folder, a file
                        // system without locks where no lock file can be made or locked
    };
    // Takes the lock without waiting; Taken again once held.
    Result tryTake();
    bool isHeld() const { return m_heldFd >= 0; }

    // Whether the folder takes new files (a folder that cannot, or a missing one, keeps nothing
    // a program could save there).
    bool folderTakesFiles() const;

    // A name for the folder's identity (its device and inode): the same for every path that
    // reaches the folder; empty when the folder cannot be found.
    QByteArray identity() const;

    // The fallback lock file's name in the folder.
    static QString fallbackName();

    // Removes what an earlier version of the program kept in the folder for its lock: the
    // subfolder `name`, only when it is a folder of this user's that holds nothing but a lock
    // file no program holds and a socket (by those names). Anything else stays.
    static void removeRetiredLockFolder(const QString& folder, const QString& name);

    // For tests: stands in for flock(2) (a file system without locks, say); an empty function
    // restores the system's call.
    static void setLockCallForTests(std::function<int(int fd, int operation)> call);

private:
    QString m_folder;
    int m_heldFd = -1;
};
