#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running program per user and edition: a second start asks the running one to bring its
// main window back (the re-open event) and ends once the running one has answered that it did.
// The lock file and the local socket lie in a folder of the user's alone (the runtime folder),
// so nobody else can take their names first. The check is atomic: a lock file is taken before
// the server is tried, so of two programs started at the same moment only one runs, and only
// the lock's holder listens. A running program that is ending (it stops listening when it
// quits) does not answer: the second start then waits for its lock and runs in its place. A
// start that cannot be sure it is alone ends and says why; it never runs beside another.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // How long a second start waits for the running program: its answer (it may be busy a
    // moment), or its end when it is quitting.
    static constexpr int kHandOverMs = 10000;

    // The server name: edition, user id and the preferences folder in use.
    static QString defaultName();

    // The lock file is the name + ".lock" in folder, the socket the name + ".socket" beside
    // it; an empty folder stands for the user's runtime folder.
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr,
                            const QString& folder = QString());
    ~SingleInstance() override;

    enum class Claim {
        Alone,       // lock taken (and listening): this start runs
        HandedOver,  // the running program showed its window: this start ends
        Refused      // not sure to be alone (no private folder, no lock, no answer in time):
                     // this start ends with the reason on the standard error
    };
    // The start-up check: takes the lock and listens, or else asks the instance holding the
    // lock to re-open, waiting up to waitMs for its answer (or for its lock, when it ends
    // meanwhile: then this start takes it and runs).
    Claim claim(int waitMs = kHandOverMs);
    // Takes the lock file; false while another instance holds it (a lock left by a program
    // that ended is taken over) or when none can be made.
    bool lock();
    bool isLocked() const;
    QString lockPath() const;
    QString serverPath() const;

    // The exchange with a running program: asks it to re-open and waits up to timeoutMs for
    // its answer.
    enum class Handover {
        Answered,   // it brought its window back
        NoServer,   // nobody listens under the name
        Dropped,    // it closed the connection without answering (it is ending)
        NoAnswer    // no answer in time (it is busy or hangs)
    };
    Handover askToReopen(int timeoutMs);
    // True when another instance answered that it re-opened.
    bool notifyRunning(int timeoutMs = 500);
    // Starts listening for later starts; false when the folder is not private or a live
    // server has the name (a socket left by a program that ended is replaced).
    bool listen();
    bool isListening() const;
    // Stops answering later starts (at quit); the lock stays until this object goes.
    void stopListening();
    QString name() const { return m_name; }

signals:
    // A later start asked this instance to re-open; it is answered once the handlers ran.
    void reopenRequested();

private:
    enum class LockResult { Taken, HeldElsewhere, Unavailable };
    LockResult tryLock();
    // Ends the start: the reason on the standard error.
    Claim refuse(const QString& reason) const;

    QString m_name;
    QString m_folder;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};
