#pragma once

#include <QByteArray>
#include <QString>

#include "platform/FolderHandle.h"
#include "platform/LockHolders.h"

#include <functional>
#include <optional>
#include <sys/types.h>

// A lock on a folder that leaves no state on disk: an advisory lock (flock) on the folder
// itself, opened read-only and held until the object goes. It follows the folder's identity
// whatever path reaches it, works on a read-only mount, and goes with the process however the
// process ends. Where the folder's file system locks no folder (some network file systems),
// an empty file ".lock" in the folder is locked instead; it is never written, and a new one
// that takes no lock either (a file system without locks) is removed again.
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
        NoLocks,        // nothing here can be locked: a missing or unreadable folder, a file
                        // system without locks where no lock file can be made or locked
        Obstructed      // the folder takes no lock, and what stands at the lock file's name
                        // is no file to lock (obstruction() says what)
    };
    // Takes the lock without waiting; Taken again once held.
    Result tryTake();
    bool isHeld() const { return m_heldFd >= 0; }
    // Lets the lock and the user's lock go (the mark stays).
    void release();

    // The user's lock on the folder: an exclusive flock on a file of the user's in it
    // (userLockName(), made empty with mode 0600 and never written), which no other user can
    // open, so only the user's processes can hold it, whatever network or PID namespace they run
    // in. The file's presence means nothing: only the kernel's lock counts.
    enum class UsersLock {
        Taken,          // held by this object
        HeldElsewhere,  // another open of it holds it: a process of the user's
        None            // none to be had: the folder has no such file and takes none (read-only),
                        // other users may remove or replace its entries (writable by them, not
                        // sticky), what stands at the name is no file of the user's alone (another
                        // user's, a link, open to others), or it takes no lock
    };
    // Takes it without waiting; Taken again once held.
    UsersLock tryTakeUsersLock();
    // The process holding it (after HeldElsewhere) where /proc/locks names one this process can
    // see: none in another PID namespace.
    std::optional<LockHolders::Holder> usersLockHolder() const;
    bool stillHoldsUsersLock(pid_t pid) const;
    bool holdsUsersLock() const { return m_usersFd >= 0; }
    // The folder that holds the user's lock file this object holds locked (invalid without it).
    FolderHandle usersLockFolder() const;
    static QString userLockName();
    // After Obstructed: what stands in the way, naming the lock file.
    QString obstruction() const { return m_obstruction; }

    // A process that holds a lock of the folder's, found through an open file of its
    // (LockHolders).
    using Holder = LockHolders::Holder;
    // The process that holds the lock (after HeldElsewhere): one of the user's where one is
    // found; none when no process this one can see holds it (gone, another PID namespace, or
    // another user's whose open files this process cannot read).
    std::optional<Holder> holder() const;
    // Whether the process /proc/locks names for the lock found held is one of the user's (a
    // quick look: no read of every process).
    bool listedHolderIsUsers() const;
    // Whether process pid still holds the lock found held (a look at its open files alone).
    bool stillHolds(pid_t pid) const;

    // The mark of a program of this user's on the folder: a shared lock on one byte of the
    // folder, at an offset of this user's (a lock of the open file, held until unmark() or the
    // object's end). Every program of the user holds it while it runs, however it holds the
    // folder (its lock, or its name where another user's process holds the lock), so a start
    // finds it whatever separates the two: network or process namespaces, a locker whose
    // process has gone, the device numbers a file system shows. Anyone who can read the folder
    // can lock that byte too, so a mark counts only once its holder is found among the user's
    // processes (markedElsewhere()). False where the folder takes no such lock.
    bool mark();
    void unmark();
    // Whether another open of the folder holds a lock on the mark's byte: quick, and no
    // more than a sign of a mark.
    bool markSeen() const;
    struct Mark
    {
        enum class By {
            Nobody,   // no mark, or only marks of other users' processes
            User,     // a process of the user's (holder)
            Unseen    // a process this one cannot see: in another PID namespace, or another
                      // user's where this process does not see every process
        };
        By by = By::Nobody;
        Holder holder;
    };
    // Who marks the folder besides this object (every process's open files read).
    Mark markedElsewhere() const;
    // After mark(): whether another process of the user's with a lower number marks the folder
    // too, or one this process cannot see (every process's open files read). Of starts that
    // mark it at once, the one with the lowest number goes on. Never while this object holds the
    // user's lock: no other start of the user's is deciding then.
    bool markedByALowerNumber() const;
    // Whether process pid still marks the folder (after markedElsewhere(); a look at its open
    // files alone).
    bool stillMarks(pid_t pid) const;

    // Whether the folder takes new files (a folder that cannot, or a missing one, keeps nothing
    // a program could save there).
    bool folderTakesFiles() const;

    // A name for the folder's identity (its device and inode): the same for every path that
    // reaches the folder; empty when the folder cannot be found.
    QByteArray identity() const { return identityOf(m_folder); }
    static QByteArray identityOf(const QString& folder);
    // A handle on the folder whose lock this object holds (a new open of the very folder,
    // wherever its path leads now; the lock stays with this object alone); invalid when no lock
    // is held.
    FolderHandle heldFolder() const;

    // The fallback lock file's name in the folder.
    static QString fallbackName();

    // Removes what an earlier version of the program kept in the folder for its lock: the
    // subfolder `name`, only when it is a folder of this user's that holds nothing but a lock
    // file no program holds and a socket (by those names). Anything else stays.
    static void removeRetiredLockFolder(const QString& folder, const QString& name);
    // Whether a program of such a version holds that lock: the subfolder `name` is a folder of
    // this user's whose regular file "lock" a process of this user's holds locked.
    static bool retiredLockHeld(const QString& folder, const QString& name);

    // For tests: stands in for flock(2) (a file system without locks, say); an empty function
    // restores the system's call.
    static void setLockCallForTests(std::function<int(int fd, int operation)> call);

private:
    // Locks fd, kept as the lock once taken.
    Result take(int fd);

    QString m_folder;
    int m_heldFd = -1;
    int m_markFd = -1;
    int m_usersFd = -1;
    // What was found held, kept open, and named as lock lines name it once asked.
    struct Found
    {
        ~Found();
        void keep(int fd);
        const QByteArray& name() const;
        int fd = -1;
        mutable QByteArray named;
    };
    Found m_found;        // the folder or its lock file
    Found m_usersFound;   // the user's lock file
    // The folder as lock lines name it, where a mark was looked for.
    mutable QByteArray m_markName;
    QString m_obstruction;
};
