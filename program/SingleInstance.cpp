#include "program/SingleInstance.h"

#include "platform/Folders.h"
#include "platform/HandOver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// How long a start waits before it asks a program that answered it is ending again, or
// looks for the lock again when no program listened.
constexpr int kEndingPollMs = 200;
constexpr int kRetryMs = 50;
// How long a start that can lock nothing asks a program of the user's there may be.
constexpr int kUnlockedAskMs = 1000;
// How long a start waits for the running program's start-up to end.
constexpr int kStartingLimitMs = 60000;

QString realFolder(const QString& folder)
{
    Folders::makeFolder(folder);
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : real;
}

int remaining(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

QString SingleInstance::retiredFolderName()
{
    return QStringLiteral(".running");
}

SingleInstance::SingleInstance(const QString& preferenceFolder, QObject* parent)
    : QObject(parent)
    , m_folder(realFolder(preferenceFolder))
    , m_lock(m_folder)
    , m_identity(m_lock.identity())
{
    if (!m_identity.isEmpty())
        m_name = QByteArrayLiteral("nuvrik-dictionary/") + m_identity;
}

SingleInstance::~SingleInstance()
{
    // The name goes before the lock: a start that takes the lock next finds it free.
    delete m_server;
    m_server = nullptr;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Claim SingleInstance::refuse(const QString& reason)
{
    m_refusal = reason;
    std::fprintf(stderr, "%s; this start ends.\n", qPrintable(reason));
    return Claim::Refused;
}

SingleInstance::Claim SingleInstance::claim(int waitMs, int endingLimitMs)
{
    m_refusal.clear();
    QDeadlineTimer deadline(waitMs);
    std::optional<QDeadlineTimer> startingLimit;
    bool busy = false;
    std::optional<QDeadlineTimer> earlierVersion;   // from when its lock was found held
    QElapsedTimer ending;                            // since the holder first said it is ending
    bool saidOthersLock = false;
    bool waitedForNewHolder = false;
    for (;;) {
        // A program of an earlier version holds the folder as long as it holds its lock.
        if (FolderLock::retiredLockHeld(m_folder, retiredFolderName())) {
            m_lock.release();
            if (!earlierVersion) {
                std::fprintf(stderr, "An earlier version of the program holds the preference folder; "
                                     "this start waits for its end.\n");
                earlierVersion = QDeadlineTimer(waitMs);
            }
            if (earlierVersion->hasExpired())
                return refuse(QStringLiteral("The preference folder \"%1\" is in use by an earlier version of the "
                                             "program (it holds \"%2\")")
                                  .arg(m_folder, m_folder + u'/' + retiredFolderName() + QStringLiteral("/lock")));
            QThread::msleep(kEndingPollMs);
            continue;
        }
        const FolderLock::Result lock = m_lock.tryTake();
        HandOver::Reply reply;
        std::optional<FolderLock::Holder> holder;
        if (lock == FolderLock::Result::Taken) {
            FolderLock::removeRetiredLockFolder(m_folder, retiredFolderName());
            // A program of the user's may hold the name alone, where it could not lock the folder.
            QString error;
            Listen listened = listen(&error);
            if (listened == Listen::NameTaken) {
                reply = HandOver::ask(m_name, kUnlockedAskMs);
                if (reply.answer == HandOver::Answer::NoServer)   // it has just gone
                    listened = listen(&error);
            }
            if (listened == Listen::Failed)
                std::fprintf(stderr, "Later starts cannot reach this program: %s.\n", qPrintable(error));
            if (listened != Listen::NameTaken)
                return Claim::Alone;
            const bool answered = reply.answer == HandOver::Answer::Done || reply.answer == HandOver::Answer::Ending
                               || reply.answer == HandOver::Answer::Starting || reply.answer == HandOver::Answer::Busy;
            if (!answered) {
                // The lock decides who runs.
                const QString other = reply.answer == HandOver::Answer::OtherUser
                                        ? QStringLiteral("a program of another user (%1)").arg(HandOver::userName(reply.peerUid))
                                        : QStringLiteral("another program");
                std::fprintf(stderr, "Later starts cannot reach this program: %s holds the name \"@%s\".\n",
                             qPrintable(other), m_name.constData());
                return Claim::Alone;
            }
            m_lock.release();
        } else if (lock == FolderLock::Result::Obstructed) {
            return refuse(cannotBeLocked() + QStringLiteral(": ") + m_lock.obstruction());
        } else if (m_name.isEmpty()) {
            // No folder at all: nothing can be saved there, so no program can overwrite another's
            // settings.
            if (m_lock.folderTakesFiles())
                return refuse(cannotBeLocked());
            return Claim::Alone;
        } else {
            // Held: the holder may be starting (it listens shortly), busy (it answers when it
            // can) or ending (it says so until its last step; its lock is free once it has gone).
            if (lock == FolderLock::Result::HeldElsewhere)
                holder = m_lock.holder();
            reply = HandOver::ask(m_name, remaining(deadline));
        }
        // Where nothing can be locked, or another user's process holds the lock, the name is
        // the lock: binding it is atomic, and the program of the user's that holds it answers.
        const bool othersLock = holder && holder->uid != ::geteuid();
        const bool nameIsTheLock = lock == FolderLock::Result::NoLocks || othersLock;
        const QString lockedByOthers = othersLock ? QStringLiteral("The preference folder \"%1\" is locked by a process of "
                                                                   "another user (%2)")
                                                        .arg(m_folder, HandOver::userName(holder->uid))
                                                  : QString();
        if (reply.answer != HandOver::Answer::Ending)
            ending.invalidate();
        switch (reply.answer) {
        case HandOver::Answer::Done:
            return Claim::HandedOver;
        case HandOver::Answer::OtherUser: {
            const QString user = HandOver::userName(reply.peerUid);
            if (lock == FolderLock::Result::NoLocks)
                return refuse(cannotBeLocked() + QStringLiteral(", and a program of another user (%1) holds the name that "
                                                                "stands for its lock").arg(user));
            if (holder && !othersLock)
                return refuse(QStringLiteral("The preference folder \"%1\" is in use by a program of yours that later "
                                             "starts cannot reach: a program of another user (%2) holds its name")
                                  .arg(m_folder, user));
            return refuse(QStringLiteral("The preference folder \"%1\" is in use by a program of another user (%2)")
                              .arg(m_folder, user));
        }
        case HandOver::Answer::Ending:
            if (!ending.isValid()) {
                std::fprintf(stderr, "The running program is ending; this start waits for its end.\n");
                ending.start();
            }
            if (ending.hasExpired(endingLimitMs))
                return refuse(QStringLiteral("The running program has been ending for %1 s; its writes do not finish")
                                  .arg(endingLimitMs / 1000));
            deadline = QDeadlineTimer(waitMs);
            QThread::msleep(kEndingPollMs);
            break;
        case HandOver::Answer::Starting:
            // Its thread is busy with its start-up (a slow disk): that ends, or is said to last.
            if (!startingLimit) {
                std::fprintf(stderr, "The running program is starting; this start waits for it.\n");
                startingLimit = QDeadlineTimer(kStartingLimitMs);
            }
            if (startingLimit->hasExpired())
                return refuse(QStringLiteral("The running program has been starting for %1 s").arg(kStartingLimitMs / 1000));
            deadline = QDeadlineTimer(waitMs);
            QThread::msleep(kEndingPollMs);
            break;
        case HandOver::Answer::Busy:
            // It is there, its window thread busy: asked again within the wait.
            busy = true;
            QThread::msleep(kRetryMs);
            break;
        case HandOver::Answer::NoServer:
            if (nameIsTheLock) {
                if (othersLock && !saidOthersLock) {
                    std::fprintf(stderr, "The preference folder is locked by a process of another user (%s, process %d); "
                                         "the program's name stands for the lock.\n",
                                 qPrintable(HandOver::userName(holder->uid)), int(holder->pid));
                    saidOthersLock = true;
                }
                QString error;
                const Listen listened = listen(&error);
                if (listened == Listen::Listening)
                    return Claim::Alone;
                if (listened == Listen::Failed)
                    return refuse((othersLock ? lockedByOthers : cannotBeLocked())
                                  + QStringLiteral(", and its name cannot stand for the lock: ") + error);
                // Another start took the name while this one tried it (for up to a second): it
                // is starting, and has the whole wait to answer, once.
                if (!waitedForNewHolder) {
                    deadline = QDeadlineTimer(waitMs);
                    waitedForNewHolder = true;
                }
            }
            QThread::msleep(kRetryMs);
            break;
        case HandOver::Answer::NoAnswer:
            QThread::msleep(kRetryMs);
            break;
        }
        if (deadline.hasExpired())
            return refuse(busy ? QStringLiteral("The running program is busy: it did not bring its window back in time")
                               : QStringLiteral("The running program did not answer"));
    }
}

QString SingleInstance::cannotBeLocked() const
{
    return QStringLiteral("The preference folder \"%1\" cannot be locked").arg(m_folder);
}

SingleInstance::Listen SingleInstance::listen(QString* error)
{
    if (m_server)
        return Listen::Listening;
    if (m_name.isEmpty()) {
        *error = QStringLiteral("the preference folder \"%1\" cannot be found").arg(m_folder);
        return Listen::Failed;
    }
    m_server = new HandOverServer(this);
    connect(m_server, &HandOverServer::requested, this, &SingleInstance::reopenRequested);
    if (m_server->listen(m_name, error))
        return Listen::Listening;
    const bool taken = m_server->nameTaken();
    delete m_server;
    m_server = nullptr;
    return taken ? Listen::NameTaken : Listen::Failed;
}

void SingleInstance::setRunning()
{
    if (m_server)
        m_server->setRunning();
}

int SingleInstance::timesToldEnding() const
{
    return m_server ? m_server->timesToldEnding() : 0;
}

int SingleInstance::waitingRequests() const
{
    return m_server ? m_server->waitingRequests() : 0;
}

void SingleInstance::setEnding()
{
    if (m_server)
        m_server->setEnding();
}
