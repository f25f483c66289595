#include "program/SingleInstance.h"

#include "platform/Folders.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray kReopen = QByteArrayLiteral("rapp\n");
const QByteArray kDone = QByteArrayLiteral("done\n");
const QByteArray kEnding = QByteArrayLiteral("ending\n");
constexpr qint64 kLineLimit = 16;
constexpr qint64 kLockFileLimit = 4096;
// How long a start waits for another start that is preparing the private folder.
constexpr int kPrepareWaitMs = 2000;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Moves the entry at path out of the way under the first free name "<path> (stale)",
// "<path> (stale 2)", ...; its contents stay as they were.
bool setAside(const QString& path)
{
    for (int n = 1; n <= 100; ++n) {
        const QString aside = n == 1 ? path + QStringLiteral(" (stale)") : path + QStringLiteral(" (stale %1)").arg(n);
        if (SafeFile::renameEntry(path, aside))
            return true;
    }
    return false;
}

// Clears the name for a new entry: a folder is set aside, anything else (a file, a link, a
// FIFO, a socket) removed. What is there is stale: only the lock's holder, or a start preparing
// the private folder alone, calls this.
bool clearName(const QString& path)
{
    struct stat st{};
    if (::lstat(encoded(path).constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return setAside(path);
    return ::unlink(encoded(path).constData()) == 0;
}

// Makes folder the program's private folder: a folder of this user's that nobody else may
// enter. Whatever else stands under its name is stale.
bool preparePrivateFolder(const QString& folder)
{
    const QByteArray path = encoded(folder);
    struct stat st{};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
        if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::chmod(path.constData(), S_IRWXU);
    } else {
        if (!clearName(folder))
            return false;
        if (::mkdir(path.constData(), S_IRWXU) != 0)
            return false;
    }
    return Folders::isPrivateFolder(folder);
}

// Holds an advisory lock on a folder while a start prepares what is in it; other starts wait.
class FolderGuard
{
public:
    explicit FolderGuard(const QString& folder)
        : m_fd(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(kPrepareWaitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // A file system without advisory locks: prepared unguarded, as the lock file
                // itself then cannot be locked either.
                m_locked = true;
                return;
            }
            if (deadline.hasExpired())
                return;
            QThread::msleep(10);
        }
        m_locked = true;
    }
    ~FolderGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // drops the lock
    }
    bool opened() const { return m_fd >= 0; }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

QString realFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : real;
}
} // namespace

QString SingleInstance::inRuntimeFolder(const QString& keyPath) const
{
    const QByteArray key = QCryptographicHash::hash(keyPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return m_runtimeFolder + QStringLiteral("/dictionary_app-") + QString::fromLatin1(key);
}

QString SingleInstance::privateFolderName()
{
    return QStringLiteral(".running");
}

SingleInstance::SingleInstance(const QString& preferenceFolder, QObject* parent, const QString& runtimeFolder)
    : QObject(parent)
    , m_preferenceFolder(realFolder(preferenceFolder))
    , m_runtimeFolder(runtimeFolder.isEmpty() ? Folders::runtimeFolder() : QDir::cleanPath(runtimeFolder))
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::lockPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QStringLiteral("/lock");
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::LockResult SingleInstance::lockIn(const QString& parent, const QString& folder)
{
    m_folder = folder;
    FolderGuard guard(parent);
    if (!guard.opened())
        return LockResult::NoFolder;
    if (!guard.locked())
        return LockResult::HeldElsewhere;  // another start is preparing it
    if (!preparePrivateFolder(folder))
        return LockResult::NoFolder;
    const QString lock = lockPath();
    struct stat st{};
    const bool ownFile = ::lstat(encoded(lock).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
    if (!ownFile && !clearName(lock))
        return LockResult::Unavailable;
    // Never blocks, never follows a link; only a regular file of this user's is locked.
    const int fd = ::open(encoded(lock).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return LockResult::Unavailable;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return LockResult::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        return code == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Unavailable;
    }
    // What an ended program left in it (its socket's name, or anything else) goes.
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return LockResult::Unavailable;
    }
    m_lockFd = fd;
    return LockResult::Taken;
}

SingleInstance::LockResult SingleInstance::tryLock()
{
    if (m_lockFd >= 0)
        return LockResult::Taken;
    const LockResult inPreferences = lockIn(m_preferenceFolder, m_preferenceFolder + u'/' + privateFolderName());
    if (inPreferences != LockResult::NoFolder)
        return inPreferences;
    // A preference folder that takes no folder (read-only): no program can write the preference
    // file there; the lock still keeps to one program per file from the runtime folder.
    if (m_runtimeFolder.isEmpty())
        return LockResult::Unavailable;
    const LockResult inRuntime = lockIn(m_runtimeFolder, inRuntimeFolder(m_preferenceFolder));
    return inRuntime == LockResult::NoFolder ? LockResult::Unavailable : inRuntime;
}

SingleInstance::Claim SingleInstance::refuse(const QString& reason)
{
    m_refusal = reason;
    std::fprintf(stderr, "%s; this start ends.\n", qPrintable(reason));
    return Claim::Refused;
}

QString SingleInstance::runningServer() const
{
    QByteArray bytes;
    if (SafeFile::readRegularFile(lockPath(), kLockFileLimit, &bytes) != SafeFile::ReadStatus::Ok)
        return QString();
    const QString path = QFile::decodeName(bytes.trimmed());
    return QDir::isAbsolutePath(path) ? path : QString();
}

SingleInstance::Claim SingleInstance::claim(int waitMs, int endingWaitMs)
{
    m_refusal.clear();
    QDeadlineTimer deadline(waitMs);
    bool ending = false;
    std::unique_ptr<QLocalSocket> socket;
    for (;;) {
        const LockResult lock = tryLock();
        if (lock == LockResult::Taken) {
            if (!listen())
                std::fprintf(stderr, "Later starts cannot reach this program (%s).\n", qPrintable(m_serverPath));
            return Claim::Alone;
        }
        if (lock == LockResult::Unavailable)
            return refuse(QStringLiteral("The program's lock cannot be made in \"%1\"").arg(m_folder));
        // The holder may be starting (its socket comes up shortly), busy (it answers when it
        // can) or ending (it says so; its lock is free once it has gone). Only its answer, or
        // its lock, settles which program runs.
        if (!ending && !socket) {
            const QString server = runningServer();
            if (!server.isEmpty()) {
                socket = std::make_unique<QLocalSocket>();
                socket->connectToServer(server);
                if (socket->waitForConnected(200)) {
                    socket->write(kReopen);
                    socket->waitForBytesWritten(200);
                } else {
                    socket.reset();
                }
            }
        }
        if (socket) {
            if (!socket->canReadLine())
                socket->waitForReadyRead(100);
            if (socket->canReadLine()) {
                const QByteArray answer = socket->readLine(kLineLimit);
                if (answer == kDone)
                    return Claim::HandedOver;
                if (answer == kEnding) {
                    ending = true;
                    deadline = QDeadlineTimer(endingWaitMs);
                }
                socket.reset();
            } else if (socket->bytesAvailable() > kLineLimit || socket->state() != QLocalSocket::ConnectedState) {
                socket.reset();   // dropped unanswered: asked again shortly
                QThread::msleep(100);
            }
        } else {
            QThread::msleep(50);
        }
        if (deadline.hasExpired())
            return refuse(ending ? QStringLiteral("The running program did not end in time")
                                 : QStringLiteral("The running program did not answer"));
    }
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    if (m_lockFd < 0)
        return false;
    QString path = m_folder + QStringLiteral("/socket");
    if (size_t(encoded(path).size()) >= sizeof(sockaddr_un::sun_path)) {
        if (m_runtimeFolder.isEmpty() || !Folders::isPrivateFolder(m_runtimeFolder))
            return false;
        path = inRuntimeFolder(m_folder) + QStringLiteral(".socket");
    }
    m_serverPath = path;
    // The lock is held: whatever has the socket's name was left by an ended program.
    if (!clearName(path))
        return false;
    auto server = std::make_unique<QLocalServer>(this);
    // The folder keeps everyone else out. Bound in place, the socket never replaces a file
    // (the access options would bind elsewhere and rename over the name).
    server->setSocketOptions(QLocalServer::NoOptions);
    if (!server->listen(path))
        return false;
    // Later starts find the socket through the lock file.
    const QByteArray line = encoded(path) + '\n';
    if (::ftruncate(m_lockFd, 0) != 0 || ::pwrite(m_lockFd, line.constData(), size_t(line.size()), 0) != line.size())
        return false;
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
                if (reopen && m_ending) {
                    socket->write(kEnding);
                    emit toldEnding();
                } else if (reopen) {
                    emit reopenRequested();
                    // The window is shown: the asking start may end.
                    socket->write(kDone);
                }
                socket->flush();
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

void SingleInstance::setEnding()
{
    m_ending = true;
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}
