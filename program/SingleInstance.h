#pragma once

#include "platform/FolderLock.h"
#include "platform/HandOver.h"

#include <QObject>
#include <QString>

#include <optional>

// One running program per preference folder: a later start asks the running one to bring its
// main window back (the re-open event) and ends once the running one has answered that it did.
//
// Nothing of it is kept on disk. The lock is an advisory lock on the preference folder itself
// (FolderLock), so every start on that folder finds it whatever its environment or the path
// that reaches the folder, also on a read-only folder, and the system drops it when the
// program ends, however it ends. The hand-over runs over a socket in the abstract namespace
// named from the folder's identity (HandOverServer), answered by a thread of its own until the
// program's last step, its quit's writes included.
//
// Who runs. Every program marks the folder while it runs, however it holds it (FolderLock::
// mark(): the kernel reports it for the folder itself, whatever namespaces or file system lie
// between). A mark or a lock counts only where a process of the user's holds it, found by its
// open files: anyone who can read the folder can lock it. Whatever answers under the name is a
// program of the user's (the peer's credentials say so): a start asks it first, and reads the
// processes' open files only when nothing of the user's answers. Where the holder of a mark
// cannot be seen (another PID namespace) the start asks, and ends when nothing answers. A start that
// finds a mark, or the lock held by a process of the user's (an earlier version's program),
// asks that program and never runs beside it: "done" hands the start over;
// "starting" (the holder's thread busy with its start-up) makes it wait for the start-up, up to
// a minute, and ask again; "busy" makes it ask again within its wait; "ending" makes it wait, as
// long as the holder keeps saying so up to a limit, and then look again (of several starts
// waiting, one runs, and the others are handed over to it). Otherwise the lock decides; where
// it cannot (a process that marks nothing holds it: another user's, whatever /proc/locks shows),
// the name is the lock: binding it is atomic, so the start that binds it runs and the others
// ask it. Where the process the system names for the lock is none of the user's, a start binds
// the name before it reads the processes' open files (slow where they keep many open), and
// stands down only for a program of the user's found there: the starts that come meanwhile
// are told it is starting, and wait. Where the folder takes no lock at all, nothing marks it
// either, and the name alone is the lock, within one network namespace. A start marks the folder before it looks for other
// marks, so of two starts at once one at least sees the other; of starts that see each other's
// marks, the one with the lowest process number goes on and the others give way. A program that holds the lock
// runs even when a process that answers nothing holds the name, and says so, but never beside
// a program that answered this start before (busy, it may fall silent for a while). A program of an
// earlier version holds the folder while it holds its lock file in the retired folder: a start
// waits for its end, and ends with the reason when it does not end. Otherwise a start ends with
// its reason only when another user's program holds the name it needs, when the holder neither
// answers nor ends within the wait, counted from when that holder appeared (the message names
// the process, once it is seen to hold the folder still), when a program of the user's marks
// the folder where this start cannot reach it, or when what stands at the lock file's name
// takes no lock.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // How long a later start waits for the running program's answer (it may be busy a moment,
    // or starting), counted from when the process it waits for appeared, and again from each
    // answer that it is ending or starting.
    static constexpr int kHandOverMs = 10000;
    // How long a later start waits for a program that keeps saying it is ending.
    static constexpr int kEndingLimitMs = 60000;
    // The private folder earlier versions of the program kept their lock in; removed where it
    // is the program's own.
    static QString retiredFolderName();

    // For the preference folder (made when missing).
    explicit SingleInstance(const QString& preferenceFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        Alone,       // this start runs (the lock taken, or nothing to lock and nothing to save)
        HandedOver,  // the running program showed its window: this start ends
        Refused      // see above: this start ends; refusal() says why
    };
    // The start-up check: takes the lock and listens, or else asks the program holding the
    // lock to re-open, waiting up to waitMs for its answer (from each "ending" answer anew).
    // A holder that keeps saying it is ending for endingLimitMs ends the wait: the start is
    // refused.
    Claim claim(int waitMs = kHandOverMs, int endingLimitMs = kEndingLimitMs);
    // Why the last claim was refused.
    QString refusal() const { return m_refusal; }

    bool isLocked() const { return m_lock.isHeld(); }
    bool isListening() const;
    // The socket's name in the abstract namespace (empty when the folder cannot be found).
    QByteArray serverName() const { return m_name; }
    // The identity of the folder the lock is for (FolderLock::identity()) when the object was made.
    QByteArray folderIdentity() const { return m_identity; }
    // A handle on the folder this program locked (invalid without the lock): the settings are
    // written into it alone.
    FolderHandle lockedFolder() const { return m_lock.heldFolder(); }

    // The program's start-up is over (its event loop runs): until then a later start that this
    // program's thread does not get to in time is told it is starting, and waits. Any thread.
    void setRunning();
    // The quit has begun: later starts are told so, and wait for this program's end. Safe at
    // any point of the end, from the owner's thread or an exit handler.
    void setEnding();
    // How many later starts were told this program is ending.
    int timesToldEnding() const;
    // How many later starts wait for this program's thread to bring its window back.
    int waitingRequests() const;

signals:
    // A later start asked this program to re-open; it is answered once the handlers ran.
    void reopenRequested();

private:
    enum class Listen { Listening, NameTaken, Failed };
    // Listens under the folder's name; the reason in error when it cannot.
    Listen listen(QString* error);
    struct Wait;
    struct Look;
    // Lets the lock and the mark go, and ends with the reason.
    Claim refuse(const QString& reason);
    // Lets the lock and the mark go.
    void standDown();
    // The steps of a claim: each decides it, or leaves it to the next.
    // Whether a program of an earlier version holds the folder (holds): the start waits for its end.
    std::optional<Claim> earlierVersionHolds(Wait& wait, bool* holds);
    // With the folder's lock taken: runs unless a program of the user's holds the folder.
    std::optional<Claim> holdTheFolder(Wait& wait, Look& look);
    // With the lock held elsewhere: who holds it; again when this start gave way to another, or
    // another start bound the name first.
    std::optional<Claim> findHolderElsewhere(Wait& wait, Look& look, bool* again);
    // Where the lock is no process's of the user's that the system names, the name decides among
    // the user's starts: this one binds it before it reads every process's open files, so the
    // starts that come meanwhile are told it is starting and wait, instead of counting their
    // wait against a mark held through a slow read. It runs unless a program of the user's
    // holds the folder without answering here.
    std::optional<Claim> holdTheNameFirst(Wait& wait, Look& look, bool* again);
    // A program of the user's that marks the folder or holds its lock, by every process's open
    // files (look.mark, look.holder, look.programElsewhere).
    void findProgramAmongTheProcesses(Look& look) const;
    // Stands down for a moment, another start going on.
    void giveWay();
    void stopListening();
    void saySinceTheNameStandsForTheLock(const Look& look) const;
    // Where the name is the lock: runs when it binds it.
    std::optional<Claim> takeTheName(Wait& wait, Look& look);
    // What the running program answered.
    std::optional<Claim> takeAnswer(Wait& wait, const Look& look);
    // With the user's lock held elsewhere: asks the program that holds it, and never runs.
    std::optional<Claim> askTheUsersProgram(Wait& wait);
    // Ends the start once the wait has passed and the holder it names still holds the folder.
    std::optional<Claim> waitEnds(Wait& wait, const Look& look);
    // Asks the program under the folder's name, noting who answered.
    HandOver::Reply ask(Wait& wait) const;
    // Whether a program of the user's answered (or answered before and is silent now: busy).
    static bool programAnswered(const HandOver::Reply& reply, const Wait& wait);
    // Whether another start's mark stays (they go within moments).
    bool otherMarkStays();
    // The reasons a start ends with.
    QString lockedBy(const Look& look) const;
    QString otherUsersName(const Look& look) const;
    QString noAnswer(const Wait& wait, const Look& look) const;
    // A process, for a message: its number and name.
    static QString describe(const FolderLock::Holder& holder);
    static QString describe(pid_t pid);
    QString cannotBeLocked() const;

    QString m_folder;
    FolderLock m_lock;
    QByteArray m_identity;
    QByteArray m_name;
    QString m_refusal;
    HandOverServer* m_server = nullptr;
};
