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
#include <unistd.h>

namespace {
const QByteArray kReopen = QByteArrayLiteral("rapp\n");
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
    switch (tryLock()) {
    case LockResult::Taken:
        listen();
        return true;
    case LockResult::Unavailable:
        // No lock can be made here: the server alone decides, as well as it can.
        if (notifyRunning())
            return false;
        listen();
        return true;
    case LockResult::HeldElsewhere:
        break;
    }
    // The holder may be starting at this moment: its server comes up shortly.
    const QDeadlineTimer deadline(waitMs);
    while (!notifyRunning(100) && !deadline.hasExpired())
        QThread::msleep(50);
    return false;
}

bool SingleInstance::notifyRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kReopen);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a program that ended without closing it.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray line = socket->readLine(16);
                if (line == kReopen)
                    emit reopenRequested();
            });
        }
    });
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}
