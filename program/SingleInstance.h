#pragma once

#include "platform/FolderLock.h"

#include <QObject>
#include <QString>

class HandOverServer;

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
// The lock decides who runs. A start that finds it held asks the holder: "done" hands the
// start over; "starting" (the holder's thread busy with its start-up) makes it wait for the
// start-up, up to a minute, and ask again; "ending" makes it wait, as long as the holder keeps
// saying so, and then take the lock (of several starts waiting, one runs, and the others are
// handed over to it); "busy" makes it ask again within its wait. A start ends with its reason
// only when the holder is another user's program, or neither answers nor ends within the
// wait. Where nothing can be locked, a start runs when the folder takes no file (two programs
// that can save nothing cannot overwrite each other), and otherwise ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // How long a later start waits for the running program's answer (it may be busy a moment,
    // or starting), counted again from each answer that it is ending.
    static constexpr int kHandOverMs = 10000;
    // The private folder earlier versions of the program kept their lock in; removed where it
    // is the program's own.
    static QString retiredFolderName();

    // For the preference folder (made when missing).
    explicit SingleInstance(const QString& preferenceFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        Alone,       // this start runs (the lock taken, or nothing to lock and nothing to save)
        HandedOver,  // the running program showed its window: this start ends
        Refused      // another user's program holds the folder, no answer in time, or a folder
                     // that cannot be locked but takes files: this start ends; refusal() says why
    };
    // The start-up check: takes the lock and listens, or else asks the program holding the
    // lock to re-open, waiting up to waitMs for its answer (from each "ending" answer anew).
    Claim claim(int waitMs = kHandOverMs);
    // Why the last claim was refused.
    QString refusal() const { return m_refusal; }

    bool isLocked() const { return m_lock.isHeld(); }
    bool isListening() const;
    // The socket's name in the abstract namespace (empty when the folder cannot be found).
    QByteArray serverName() const { return m_name; }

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
    void listen();
    Claim refuse(const QString& reason);

    QString m_folder;
    FolderLock m_lock;
    QByteArray m_name;
    QString m_refusal;
    HandOverServer* m_server = nullptr;
};
