#pragma once

#include "platform/FolderLock.h"
#include "platform/HandOver.h"

#include <QObject>
#include <QString>

#include <optional>

// One running program per preference folder: a later start asks the running one to bring its
// main window back (the re-open event) and ends once the running one has answered that it did.
//
// The user's lock (FolderLock::tryTakeUsersLock(), a file only the user can open) decides among
// the user's starts wherever they run: a start that finds it held asks the program that holds it,
// first on the socket file that program listens on in the folder (socketFileName()), and never
// runs. The folder's own lock keeps out programs of earlier versions; where the user's
// lock cannot be used, that lock, the marks and the socket's name decide, as the README's "One
// program per preference folder" tells. The hand-over runs over a socket in the abstract
// namespace named from the folder's identity (HandOverServer), answered by a thread of its own
// until the program's last step. A start ends with its reason (refusal()) only where it cannot
// hand over: the holder answers nothing within the wait, another user's program holds the name,
// or the folder cannot be locked.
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
    // The socket file in the preference folder the program that holds the user's lock also
    // listens on (only the user's processes can reach it, from any network namespace).
    static QString socketFileName();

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
    // Whether it listens on socketFileName() too.
    bool isListeningInTheFolder() const { return m_fileServer && m_fileServer->isListening(); }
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
    // The claim's steps, until one decides.
    Claim decide(int waitMs, int endingLimitMs);
    // Once this start runs with the user's lock: listens on the socket file too.
    void listenInTheFolder(QString* error);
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
    // Asks the program under the folder's name, noting who answered; the program that holds the
    // user's lock (usersProgram) is asked on its socket file first.
    HandOver::Reply ask(Wait& wait, bool usersProgram = false) const;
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
    QString m_nameTrouble;   // why later starts cannot reach this program by its name
    HandOverServer* m_server = nullptr;
    HandOverServer* m_fileServer = nullptr;
};
