#include "app/startup/SingleInstance.h"

#include "app/AppTypeConst.h"
#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kReopen = QByteArrayLiteral("rapp\n");
const QByteArray kDone = QByteArrayLiteral("done\n");
constexpr qint64 kLineLimit = 16;

// True for a socket at `path` on which nobody listens (its program ended without closing it).
bool isStaleSocket(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    QLocalSocket probe;
    probe.connectToServer(path);
    probe.waitForConnected(1000);
    return probe.error() == QLocalSocket::ConnectionRefusedError;
}
} // namespace

QString SingleInstance::defaultName()
{
    const QByteArray folder = QCryptographicHash::hash(Folders::preferencesFolder().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("dictionary_app-%1-%2-%3")
        .arg(AppTypeConst::builtEditionCode())
        .arg(uint(::getuid()))
        .arg(QString::fromLatin1(folder));
}

SingleInstance::SingleInstance(const QString& name, QObject* parent, const QString& folder)
    : QObject(parent)
    , m_name(name)
    , m_folder(folder.isEmpty() ? Folders::runtimeFolder() : QDir::cleanPath(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const
{
    return m_folder + u'/' + m_name + QStringLiteral(".lock");
}

QString SingleInstance::serverPath() const
{
    return m_folder + u'/' + m_name + QStringLiteral(".socket");
}

SingleInstance::LockResult SingleInstance::tryLock()
{
    if (isLocked())
        return LockResult::Taken;
    if (!Folders::isPrivateFolder(m_folder))
        return LockResult::Unavailable;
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

SingleInstance::Claim SingleInstance::refuse(const QString& reason) const
{
    std::fprintf(stderr, "%s; this start ends.\n", qPrintable(reason));
    return Claim::Refused;
}

SingleInstance::Claim SingleInstance::claim(int waitMs)
{
    if (m_folder.isEmpty())
        return refuse(QStringLiteral("No folder of this user's alone for the program's lock (XDG_RUNTIME_DIR)"));
    if (!Folders::isPrivateFolder(m_folder))
        return refuse(QStringLiteral("%1 is not a folder of this user's alone").arg(m_folder));
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const LockResult lock = tryLock();
        if (lock == LockResult::Taken) {
            if (!listen())
                std::fprintf(stderr, "Later starts cannot reach this program (%s).\n", qPrintable(serverPath()));
            return Claim::Alone;
        }
        // The holder may be starting (its server comes up shortly), busy (it answers when it
        // can) or ending (it no longer answers; its lock is free once it has gone). Only its
        // answer, or its lock, settles which program runs.
        const Handover handover = askToReopen(int(deadline.remainingTime()));
        if (handover == Handover::Answered)
            return Claim::HandedOver;
        if (lock == LockResult::Unavailable)
            return refuse(QStringLiteral("The program's lock cannot be made in %1").arg(m_folder));
        if (handover == Handover::NoAnswer || deadline.hasExpired())
            return refuse(QStringLiteral("The running program did not answer"));
        QThread::msleep(50);
    }
}

SingleInstance::Handover SingleInstance::askToReopen(int timeoutMs)
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    QLocalSocket socket;
    socket.connectToServer(serverPath());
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
    if (!Folders::isPrivateFolder(m_folder))
        return false;
    auto server = std::make_unique<QLocalServer>(this);
    // The folder keeps everyone else out. Bound in place, the socket never replaces a file
    // (the access options would bind elsewhere and rename over the name).
    server->setSocketOptions(QLocalServer::NoOptions);
    if (!server->listen(serverPath())) {
        // A socket left by a program that ended without closing it goes; a live server's never.
        if (!isStaleSocket(serverPath()) || !QFile::remove(serverPath()) || !server->listen(serverPath()))
            return false;
    }
    m_server = server.release();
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
