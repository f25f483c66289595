/*
 * Builds the reasons a start that cannot run ends with, from what one look found (Look) and what
 * its wait saw (Wait). lockedBy covers a lock held by a process that is no program of the user's,
 * otherUsersName a name held by another user's program, and noAnswer a holder that stays silent.
 * The first two fall back to cannotBeLocked where the folder has no usable lock. Processes are
 * named by number and command, taken from a holder record or read from /proc.
 */
#include "program/SingleInstance.h"
#include "program/SingleInstanceSteps.h"

#include "platform/HandOver.h"

#include <QFile>

// What a start that cannot run says: who holds the preference folder, as far as it can tell.

QString SingleInstance::lockedBy(const Look& look) const
{
    // Any result but held elsewhere leaves no holder to name, so the reason is that the folder
    // cannot be locked.
    if (look.lock != FolderLock::Result::HeldElsewhere)
        return cannotBeLocked();
    if (look.othersLock())
        return QStringLiteral("The preference folder \"%1\" is locked by a process of another user (%2)")
            .arg(m_folder, HandOver::userName(look.holder->uid));
    return QStringLiteral("The preference folder \"%1\" is locked by a process that is no program of yours").arg(m_folder);
}

QString SingleInstance::otherUsersName(const Look& look) const
{
    // The user named here is the peer that answered under the name, not the lock's holder.
    const QString user = HandOver::userName(look.reply.peerUid);
    if (look.lock == FolderLock::Result::NoLocks)
        return cannotBeLocked() + QStringLiteral(", and a program of another user (%1) holds the name that stands for "
                                                 "its lock").arg(user);
    if (look.programElsewhere)
        return QStringLiteral("The preference folder \"%1\" is in use by a program of yours that later starts cannot "
                              "reach: a program of another user (%2) holds its name")
            .arg(m_folder, user);
    return QStringLiteral("The preference folder \"%1\" is in use by a program of another user (%2)").arg(m_folder, user);
}

QString SingleInstance::noAnswer(const Wait& wait, const Look& look) const
{
    const bool nobodyListens = look.reply.answer == HandOver::Answer::NoServer;
    // The checks go from the least visible holder outward: here the user's lock is held, but its
    // holder is not seen from this PID namespace.
    if (nobodyListens && look.byUsersLock && !look.holder)
        return QStringLiteral("The preference folder \"%1\" is locked by a process of yours that this start cannot see "
                              "(in another PID namespace), and nothing answers under the program's name")
            .arg(m_folder);
    if (nobodyListens && look.mark.by == FolderLock::Mark::By::Unseen)
        return QStringLiteral("The preference folder \"%1\" is marked as in use by a program of yours, by a process this "
                              "start cannot see (in another PID namespace, or another user's), and nothing answers under "
                              "the program's name")
            .arg(m_folder);
    const bool byMark = look.mark.by == FolderLock::Mark::By::User;
    // usersHolder prefers the mark's holder over the lock's, which is why byMark picks the
    // wording.
    const FolderLock::Holder* holder = look.usersHolder();
    if (nobodyListens && holder) {
        const QString how = byMark ? QStringLiteral("marked as in use") : QStringLiteral("locked");
        // A socket in the abstract namespace belongs to one network namespace, so a holder in
        // another one can never answer.
        if (holder->network == FolderLock::Holder::Network::Other)
            return QStringLiteral("The preference folder \"%1\" is %2 by a process of yours that this start cannot reach: "
                                  "%3 runs in another network namespace")
                .arg(m_folder, how, describe(*holder));
        return QStringLiteral("The preference folder \"%1\" is %2 by a process of yours that answers nothing under the "
                              "program's name: %3")
            .arg(m_folder, how, describe(*holder));
    }
    // The process named: the holder found, else the one that answered or took the connection.
    const pid_t connected = wait.answered > 0 ? wait.answered : look.reply.peerPid;
    // For example, with no holder, wait.answered 0 and peerPid 1234, this gives ": process 1234
    // (…)"; with neither positive, nothing is added.
    const QString who = holder ? QStringLiteral(": ") + describe(*holder)
                      : connected > 0 ? QStringLiteral(": ") + describe(connected)
                                      : QString();
    return (wait.busy ? QStringLiteral("The running program is busy: it did not bring its window back in time")
                      : QStringLiteral("The running program did not answer"))
         + who;
}

QString SingleInstance::describe(const FolderLock::Holder& holder)
{
    return QStringLiteral("process %1 (%2)").arg(holder.pid).arg(holder.command);
}

QString SingleInstance::describe(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // The command is read from /proc/<pid>/comm, at most 64 bytes with its newline trimmed; a file
    // that cannot be opened leaves the parentheses empty.
    const QString command = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.read(64).trimmed()) : QString();
    return QStringLiteral("process %1 (%2)").arg(pid).arg(command);
}

QString SingleInstance::cannotBeLocked() const
{
    return QStringLiteral("The preference folder \"%1\" cannot be locked").arg(m_folder);
}
