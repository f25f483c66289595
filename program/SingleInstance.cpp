#include "program/SingleInstance.h"

#include "platform/HandOver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <optional>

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
    QDir().mkpath(folder);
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
{
    const QByteArray identity = m_lock.identity();
    if (!identity.isEmpty())
        m_name = QByteArrayLiteral("nuvrik-dictionary/") + identity;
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

SingleInstance::Claim SingleInstance::claim(int waitMs)
{
    m_refusal.clear();
    QDeadlineTimer deadline(waitMs);
    bool saidWaiting = false;
    std::optional<QDeadlineTimer> startingLimit;
    bool busy = false;
    for (;;) {
        const FolderLock::Result lock = m_lock.tryTake();
        if (lock == FolderLock::Result::Taken) {
            FolderLock::removeRetiredLockFolder(m_folder, retiredFolderName());
            listen();
            return Claim::Alone;
        }
        if (lock == FolderLock::Result::NoLocks) {
            // A program of the user's that got here first may still answer.
            if (HandOver::ask(m_name, kUnlockedAskMs).answer == HandOver::Answer::Done)
                return Claim::HandedOver;
            if (m_lock.folderTakesFiles())
                return refuse(QStringLiteral("The preference folder \"%1\" cannot be locked").arg(m_folder));
            // Nothing can be saved there: no program can overwrite another's settings.
            listen();
            return Claim::Alone;
        }
        // Held: the holder may be starting (it listens shortly), busy (it answers when it can)
        // or ending (it says so until its last step; its lock is free once it has gone).
        const HandOver::Reply reply = HandOver::ask(m_name, remaining(deadline));
        switch (reply.answer) {
        case HandOver::Answer::Done:
            return Claim::HandedOver;
        case HandOver::Answer::OtherUser:
            return refuse(QStringLiteral("The preference folder \"%1\" is in use by a program of another user (%2)")
                              .arg(m_folder, HandOver::userName(reply.peerUid)));
        case HandOver::Answer::Ending:
            if (!saidWaiting) {
                std::fprintf(stderr, "The running program is ending; this start waits for its end.\n");
                saidWaiting = true;
            }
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
        case HandOver::Answer::NoAnswer:
            QThread::msleep(kRetryMs);
            break;
        }
        if (deadline.hasExpired())
            return refuse(busy ? QStringLiteral("The running program is busy: it did not bring its window back in time")
                               : QStringLiteral("The running program did not answer"));
    }
}

void SingleInstance::listen()
{
    if (m_server)
        return;
    m_server = new HandOverServer(this);
    connect(m_server, &HandOverServer::requested, this, &SingleInstance::reopenRequested);
    QString error = QStringLiteral("the preference folder \"%1\" cannot be found").arg(m_folder);
    if (m_name.isEmpty() || !m_server->listen(m_name, &error))
        std::fprintf(stderr, "Later starts cannot reach this program: %s.\n", qPrintable(error));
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
