#include "app/startup/SingleInstance.h"

#include "app/AppTypeConst.h"
#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
const QByteArray kReopen = QByteArrayLiteral("rapp\n");
const QByteArray kDone = QByteArrayLiteral("done\n");
constexpr qint64 kLineLimit = 16;
}

QString SingleInstance::defaultName()
{
    const QByteArray folder = QCryptographicHash::hash(Folders::preferencesFolder().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("dictionary_app-%1-%2-%3")
        .arg(AppTypeConst::builtEditionCode())
        .arg(uint(::getuid()))
        .arg(QString::fromLatin1(folder));
}

SingleInstance::SingleInstance(const QString& name, QObject* parent, const QString& lockFolder)
    : QObject(parent)
    , m_name(name)
    , m_lockFolder(lockFolder.isEmpty() ? Folders::runtimeFolder() : lockFolder)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const
{
    return QDir(m_lockFolder).filePath(m_name + QStringLiteral(".lock"));
}

SingleInstance::LockResult SingleInstance::tryLock()
{
    if (isLocked())
        return LockResult::Taken;
    QDir().mkpath(m_lockFolder);
    auto file = std::make_unique<QLockFile>(lockPath());
    file->setStaleLockTime(0);  // stale only when its program has ended
    if (!file->tryLock(0))
        return file->error() == QLockFile::LockFailedError ? LockResult::HeldElsewhere : LockResult::Unavailable;
    m_lock = std::move(file);
    return LockResult::Taken;
}

bool SingleInstance::lock()
{
    return tryLock() == LockResult::Taken;
}

bool SingleInstance::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::claim(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        switch (tryLock()) {
        case LockResult::Taken:
            listen();
            return true;
        case LockResult::Unavailable:
            // No lock can be made here: the server alone decides, as well as it can.
            if (askToReopen(int(std::max<qint64>(deadline.remainingTime(), 500))) == Handover::Answered)
                return false;
            listen();
            return true;
        case LockResult::HeldElsewhere:
            break;
        }
        // The holder may be starting (its server comes up shortly), busy (it answers when it
        // can) or ending (it no longer answers; its lock is free once it has gone).
        switch (askToReopen(int(deadline.remainingTime()))) {
        case Handover::Answered:
            return false;
        case Handover::NoAnswer:
            break;
        case Handover::NoServer:
        case Handover::Dropped:
            if (!deadline.hasExpired()) {
                QThread::msleep(50);
                continue;
            }
            break;
        }
        std::fprintf(stderr, "The running program did not answer; this start ends.\n");
        return false;
    }
}

SingleInstance::Handover SingleInstance::askToReopen(int timeoutMs)
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 1000))))
        return Handover::NoServer;
    socket.write(kReopen);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return socket.state() == QLocalSocket::ConnectedState ? Handover::NoAnswer : Handover::Dropped;
    // The answer comes once the running program has handled the request.
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return Handover::Dropped;
        if (deadline.hasExpired())
            return Handover::NoAnswer;
        if (!socket.waitForReadyRead(int(deadline.remainingTime())) && socket.state() != QLocalSocket::ConnectedState
            && !socket.canReadLine())
            return Handover::Dropped;
    }
    return socket.readLine(kLineLimit) == kDone ? Handover::Answered : Handover::Dropped;
}

bool SingleInstance::notifyRunning(int timeoutMs)
{
    return askToReopen(timeoutMs) == Handover::Answered;
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a program that ended without closing it (this program holds the
        // lock, so no running program owns it).
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto answer = [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kLineLimit)
                        socket->disconnectFromServer();
                    return;
                }
                const bool reopen = socket->readLine(kLineLimit) == kReopen;
                if (reopen)
                    emit reopenRequested();
                // The window is shown (or the request was not one): the asking start may end.
                if (reopen)
                    socket->write(kDone);
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::readyRead, this, answer);
            // What came before the connection was taken is read now.
            if (socket->bytesAvailable() > 0)
                answer();
        }
    });
    return true;
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}
