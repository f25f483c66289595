#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per preference file: a second start asks the running one to bring its
// main window back (the re-open event) and ends once the running one has answered that it did.
//
// The lock is keyed to the preference folder itself, by its real path, so every start that
// uses that file finds it whatever its environment (another runtime folder, a path through a
// symbolic link). It lies in the program's own private folder inside the preference folder
// (".running", mode 0700): a file "lock" held with an advisory lock for the life of the
// program (the system drops it when the program ends, however it ends), which names the socket
// later starts talk to, and that socket ("socket"; in the runtime folder when the path would
// be too long for a socket). Anything in that folder that is not the live lock of a running
// program is stale and taken over: a folder is set aside, anything else replaced; nothing there
// is ever opened so that it could block. When the preference folder takes no folder (read-only),
// the private folder lies in the runtime folder, keyed by the preference folder's real path.
//
// A running program that is ending answers so: a later start then waits for it to end and runs
// in its place. A start that cannot be sure it is alone ends and says why; it never runs
// beside another.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // How long a second start waits for a running program that does not answer (it may be
    // busy a moment, or starting).
    static constexpr int kHandOverMs = 10000;
    // How long a second start waits for a running program that answered it is ending: its
    // quit may wait up to a minute for a suggestion being sent, then writes its files.
    static constexpr int kEndingWaitMs = 80000;
    // The private folder's name inside the preference folder.
    static QString privateFolderName();

    // For the preference folder (made when missing). runtimeFolder: where the socket goes when
    // its path in the private folder is too long, and the private folder when the preference
    // folder takes none; empty: the user's runtime folder.
    explicit SingleInstance(const QString& preferenceFolder, QObject* parent = nullptr,
                            const QString& runtimeFolder = QString());
    ~SingleInstance() override;

    enum class Claim {
        Alone,       // lock taken (and listening): this start runs
        HandedOver,  // the running program showed its window: this start ends
        Refused      // not sure to be alone (no lock can be made, no answer in time): this
                     // start ends; refusal() says why
    };
    // The start-up check: takes the lock and listens, or else asks the program holding the
    // lock to re-open, waiting up to waitMs for its answer, or up to endingWaitMs for its end
    // when it answers that it is ending (then this start takes the lock and runs).
    Claim claim(int waitMs = kHandOverMs, int endingWaitMs = kEndingWaitMs);
    // Why the last claim was refused.
    QString refusal() const { return m_refusal; }

    bool isLocked() const { return m_lockFd >= 0; }
    bool isListening() const;
    // The private folder, the lock file and the socket (empty until the lock is taken or
    // named by the running program).
    QString folder() const { return m_folder; }
    QString lockPath() const;
    QString serverPath() const { return m_serverPath; }

    // The quit has begun: later starts are told so, and wait for this program's end.
    void setEnding();
    // Stops answering later starts; the lock stays until this object goes.
    void stopListening();

signals:
    // A later start asked this program to re-open; it is answered once the handlers ran.
    void reopenRequested();
    // A later start was told this program is ending; it waits for the end.
    void toldEnding();

private:
    // NoFolder: the private folder cannot be made there.
    enum class LockResult { Taken, HeldElsewhere, Unavailable, NoFolder };
    LockResult tryLock();
    LockResult lockIn(const QString& parent, const QString& folder);
    bool listen();
    // A name in the runtime folder of this program's own for keyPath.
    QString inRuntimeFolder(const QString& keyPath) const;
    // The socket named by the lock file of the running program, or empty.
    QString runningServer() const;
    Claim refuse(const QString& reason);

    QString m_preferenceFolder;
    QString m_runtimeFolder;
    QString m_folder;
    QString m_serverPath;
    QString m_refusal;
    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
    bool m_ending = false;
};
