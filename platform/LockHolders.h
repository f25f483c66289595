#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// Who holds a lock of a file, found by the processes' open files in /proc: /proc/locks alone
// may name a process that has gone (and whose number another one has taken), a device other
// than the one stat shows (btrfs), or no process at all (an open file description lock).
// Reading every process's open files takes a while where processes keep many open (tenths of a
// second for tens of thousands): it is done only when nothing quicker can decide.
namespace LockHolders {

// A process that holds a lock, found through an open file of its.
struct Holder
{
    enum class Network { Same, Other, Unknown };
    pid_t pid = 0;
    uid_t uid = 0;
    QString command;                       // its name, as the system lists it
    Network network = Network::Unknown;    // its network namespace beside this process's
};

// Which lock: a flock of the file, or a shared open file description lock of one byte at
// `offset` (a mark).
struct Lock
{
    enum class Kind { Flock, Mark };
    Kind kind = Kind::Flock;
    off_t offset = 0;
};

// How lock lines name the file open at fd: "<major>:<minor>:<inode>" with the device of its
// file system as /proc/self/mountinfo gives it (on btrfs not the one stat shows); empty when
// it cannot be told.
QByteArray fileName(int fd);

// The holders of lock on file (fileName()) among the processes this one can see and read the
// open files of (a process whose open files it cannot read is none of the user's): one for each
// open file that holds it. Only process `only` where given; never this process's own
// descriptor `ownFd`. Nothing of the files themselves is asked for (a file on a hung network
// disk would hold the start up): the system's description of each is read.
std::vector<Holder> holdersOf(const QByteArray& file, Lock lock, pid_t only = 0, int ownFd = -1);

// How many such locks /proc/locks lists (it names no process for a mark).
int listedLocks(const QByteArray& file, Lock lock);

// The process /proc/locks names for lock on file, where an open file of its holds the lock and
// this process can read its open files (one of the user's, or any where it may read every
// process's): a quick look, no read of every process.
std::optional<Holder> listedHolder(const QByteArray& file, Lock lock);

// The holder of lock on file: listedHolder(), else any process found holding it, one of the
// user's first.
std::optional<Holder> holderOf(const QByteArray& file, Lock lock);

// Whether process pid still holds lock on file (a cheap look at its open files alone).
bool stillHolds(pid_t pid, const QByteArray& file, Lock lock);

// Whether this process sees every process of the system: its /proc is the first PID
// namespace's (whose number the kernel fixes).
bool seesEveryProcess();

// How many times this process has read the open files of every process it can see.
int timesEveryProcessRead();
// How many files of /proc this process has read for it.
int procFilesRead();

// For tests: called as each read of every process's open files begins (a slow system, say);
// an empty function removes it.
void setEveryProcessReadHookForTests(std::function<void()> hook);

} // namespace LockHolders
