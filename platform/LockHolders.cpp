/*
 * Finds the processes that hold a flock, or a one-byte open file description read lock, on a file
 * named "<major>:<minor>:<inode>". fileName builds that name for a descriptor from fdinfo and
 * mountinfo. holdersOf walks each process's fd directory and matches the lock lines in every
 * fdinfo. listedHolder tries the pids that /proc/locks names first, confirming each with a
 * holdersOf limited to that pid; holderOf falls back to the full walk. Atomic counters record full
 * walks and /proc reads.
 */
#include "platform/LockHolders.h"

#include <QFile>

#include <atomic>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> g_everyProcessRead{0};
std::atomic<int> g_procFilesRead{0};
std::function<void()> g_everyProcessReadHook;

// The fields of a lock line of /proc/locks or /proc/<pid>/fdinfo/<fd> after its number:
// "FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> <start> <end>"; empty for any other line
// and for a waiting lock (which has "->" before it).
QList<QByteArray> lockFields(QByteArray line)
{
    // Lines in fdinfo carry the "lock:" prefix and lines in /proc/locks do not. "lock:\t1: FLOCK
    // ADVISORY WRITE 123 00:2a:456 0 EOF" becomes [FLOCK, ADVISORY, WRITE, 123, 00:2a:456, 0, EOF]
    // once the "1:" ordinal is dropped.
    if (line.startsWith("lock:"))
        line = line.mid(5);
    QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.isEmpty() || !fields.first().endsWith(':'))
        return {};
    fields.removeFirst();
    if (!fields.isEmpty() && fields.first() == "->")
        return {};
    return fields;
}

// Whether the fields (lockFields()) are those of lock on file (fileName()).
bool isLockLine(const QList<QByteArray>& fields, const QByteArray& file, LockHolders::Lock lock)
{
    // Field 4 is the device:inode name and must match exactly. A mark also needs OFDLCK and READ,
    // with start and end both equal to the offset: offset 100 needs "100" in fields 5 and 6.
    if (fields.size() < 7 || fields.at(4) != file)
        return false;
    if (lock.kind == LockHolders::Lock::Kind::Flock)
        return fields.at(0) == "FLOCK";
    const QByteArray offset = QByteArray::number(qint64(lock.offset));
    return fields.at(0) == "OFDLCK" && fields.at(2) == "READ" && fields.at(5) == offset && fields.at(6) == offset;
}

// A small file of /proc, read whole (empty when it cannot be read).
QByteArray procFile(const QByteArray& path)
{
    ++g_procFilesRead;
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The processes /proc/locks names for lock on file (none for a process of another PID
// namespace, nor for an open file description lock), and how many such locks it lists.
std::vector<pid_t> listedLockers(const QByteArray& file, LockHolders::Lock lock, int* count)
{
    std::vector<pid_t> pids;
    *count = 0;
    for (const QByteArray& line : procFile("/proc/locks").split('\n')) {
        const QList<QByteArray> fields = lockFields(line);
        if (!isLockLine(fields, file, lock))
            continue;
        ++*count;
        // A line with a pid of 0 or below is still counted, but it gives no process to check.
        const pid_t pid = pid_t(fields.at(3).toLong());
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

} // namespace

QByteArray LockHolders::fileName(int fd)
{
    QByteArray mount;
    QByteArray inode;
    for (const QByteArray& line : procFile("/proc/self/fdinfo/" + QByteArray::number(fd)).split('\n')) {
        if (line.startsWith("mnt_id:"))
            mount = line.mid(7).trimmed();
        else if (line.startsWith("ino:"))
            inode = line.mid(4).trimmed();
    }
    if (mount.isEmpty() || inode.isEmpty())
        return QByteArray();
    for (const QByteArray& line : procFile("/proc/self/mountinfo").split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields.at(0) != mount)
            continue;
        const QList<QByteArray> device = fields.at(2).split(':');
        if (device.size() != 2)
            return QByteArray();
        // Each device number is printed in hex and padded to two digits. For example, mountinfo's
        // "0:42" with inode 456 gives "00:2a:456".
        return QByteArray::number(device.at(0).toUInt(), 16).rightJustified(2, '0') + ':'
             + QByteArray::number(device.at(1).toUInt(), 16).rightJustified(2, '0') + ':' + inode;
    }
    return QByteArray();
}

std::vector<LockHolders::Holder> LockHolders::holdersOf(const QByteArray& file, Lock lock, pid_t only, int ownFd)
{
    std::vector<Holder> found;
    if (file.isEmpty())
        return found;
    if (only <= 0) {
        ++g_everyProcessRead;
        if (g_everyProcessReadHook)
            g_everyProcessReadHook();
    }
    // This is the fdinfo line for an open file with the same inode. The trailing newline keeps
    // inode 12 from matching a line for 123. This cheap test runs before any lock line is parsed.
    const QByteArray inodeLine = "ino:\t" + file.mid(file.lastIndexOf(':') + 1) + '\n';
    const pid_t self = ::getpid();
    struct stat ownNetwork{};
    const bool ownNetworkKnown = ::stat("/proc/self/ns/net", &ownNetwork) == 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* process = ::readdir(proc)) {
        bool number = false;
        // Only numeric entries of /proc are processes. With only set, every other pid is skipped
        // before its fd directory is opened. A process whose fd directory cannot be opened is
        // skipped.
        const pid_t pid = pid_t(QByteArray(process->d_name).toLong(&number));
        if (!number || pid <= 0 || (only > 0 && pid != only))
            continue;
        const QByteArray base = "/proc/" + QByteArray(process->d_name);
        DIR* fds = ::opendir(QByteArray(base + "/fd").constData());
        if (!fds)
            continue;
        while (const dirent* entry = ::readdir(fds)) {
            const QByteArray fd(entry->d_name);
            // Skips "." and "..". ownFd is excluded only in this process; a descriptor with the
            // same number in another process is still checked.
            if (fd.startsWith('.') || (pid == self && fd.toInt() == ownFd))
                continue;
            const QByteArray info = procFile(base + "/fdinfo/" + fd);
            if (!info.contains(inodeLine))
                continue;
            bool held = false;
            for (const QByteArray& line : info.split('\n'))
                held = held || isLockLine(lockFields(line), file, lock);
            struct stat owner{};
            // The owner of /proc/<pid> supplies the holder's uid. A process that has gone since
            // its fdinfo was read fails this stat and is dropped.
            if (!held || ::stat(base.constData(), &owner) != 0)
                continue;
            Holder holder;
            holder.pid = pid;
            holder.uid = owner.st_uid;
            holder.command = QString::fromLocal8Bit(procFile(base + "/comm").trimmed());
            struct stat network{};
            // network stays Unknown when either namespace link cannot be stat'd. Two namespaces
            // are the same only when both device and inode match.
            if (ownNetworkKnown && ::stat(QByteArray(base + "/ns/net").constData(), &network) == 0)
                holder.network = network.st_dev == ownNetwork.st_dev && network.st_ino == ownNetwork.st_ino
                                    ? Holder::Network::Same
                                    : Holder::Network::Other;
            found.push_back(holder);
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

int LockHolders::listedLocks(const QByteArray& file, Lock lock)
{
    int count = 0;
    listedLockers(file, lock, &count);
    return count;
}

std::optional<LockHolders::Holder> LockHolders::listedHolder(const QByteArray& file, Lock lock)
{
    int count = 0;
    for (const pid_t pid : listedLockers(file, lock, &count)) {
        // A pid from /proc/locks may be stale or reused, so it counts only when its own open files
        // still show the lock.
        const std::vector<Holder> found = holdersOf(file, lock, pid);
        if (!found.empty())
            return found.front();
    }
    return std::nullopt;
}

std::optional<LockHolders::Holder> LockHolders::holderOf(const QByteArray& file, Lock lock)
{
    if (const std::optional<Holder> listed = listedHolder(file, lock))
        return listed;
    // The locker named has gone (a child of it holds on), or its number is another process's now.
    const std::vector<Holder> found = holdersOf(file, lock);
    // Prefers a holder whose uid is this process's effective uid, and otherwise takes the first
    // one found.
    for (const Holder& h : found)
        if (h.uid == ::geteuid())
            return h;
    if (found.empty())
        return std::nullopt;
    return found.front();
}

bool LockHolders::stillHolds(pid_t pid, const QByteArray& file, Lock lock)
{
    // A pid of 0 or below would turn holdersOf into a walk of every process, so the function
    // answers false at once.
    return pid > 0 && !holdersOf(file, lock, pid).empty();
}

bool LockHolders::seesEveryProcess()
{
    constexpr ino_t kFirstPidNamespace = 0xEFFFFFFCU;
    struct stat st{};
    return ::stat("/proc/self/ns/pid", &st) == 0 && st.st_ino == kFirstPidNamespace;
}

int LockHolders::timesEveryProcessRead()
{
    return g_everyProcessRead.load();
}

int LockHolders::procFilesRead()
{
    return g_procFilesRead.load();
}

void LockHolders::setEveryProcessReadHookForTests(std::function<void()> hook)
{
    g_everyProcessReadHook = std::move(hook);
}
