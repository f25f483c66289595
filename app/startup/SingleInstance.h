#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running program per user and edition: a second start asks the running one to bring its
// main window back (the re-open event) and ends. The local socket is reachable by the user only.
// The check is atomic: a lock file is taken before the server is tried, so of two programs
// started at the same moment only one runs.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The server name: edition, user id and the preferences folder in use.
    static QString defaultName();

    // The lock file is the name + ".lock" in lockFolder.
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr,
                            const QString& lockFolder = QString());
    ~SingleInstance() override;

    // The start-up check: true when this is the one instance (lock taken, listening). Otherwise
    // the instance holding the lock is asked to re-open, waiting up to waitMs for its server
    // (it may be starting at this moment), and false is returned: this start ends.
    bool claim(int waitMs = 3000);
    // Takes the lock file; false while another instance holds it (a lock left by a program
    // that ended is taken over).
    bool lock();
    bool isLocked() const;
    QString lockPath() const;

    // True when another instance answered and was asked to re-open.
    bool notifyRunning(int timeoutMs = 500);
    // Starts listening for later starts; false when the name cannot be taken.
    bool listen();
    bool isListening() const;
    QString name() const { return m_name; }

signals:
    // A later start asked this instance to re-open.
    void reopenRequested();

private:
    enum class LockResult { Taken, HeldElsewhere, Unavailable };
    LockResult tryLock();

    QString m_name;
    QString m_lockFolder;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};
