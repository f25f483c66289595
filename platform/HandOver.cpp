#include "platform/HandOver.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kReopen = QByteArrayLiteral("rapp\n");
const QByteArray kDone = QByteArrayLiteral("done\n");
const QByteArray kEnding = QByteArrayLiteral("ending\n");
constexpr int kLineLimit = 16;
// How long the running program waits for a connected start's request.
constexpr int kRequestWaitMs = 1000;
// How long a name held by another socket is tried again.
constexpr int kBindWaitMs = 1000;

// The address of name in the abstract namespace; false when it does not fit.
bool abstractAddress(const QByteArray& name, sockaddr_un* address, socklen_t* length)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) + 1 > sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path + 1, name.constData(), size_t(name.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    return true;
}

bool peerUid(int fd, uid_t* uid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    *uid = credentials.uid;
    return true;
}

// One line of at most kLineLimit bytes within waitMs; empty when none came.
QByteArray readLine(int fd, int waitMs)
{
    QByteArray line;
    const QDeadlineTimer deadline(waitMs);
    while (line.size() < kLineLimit) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return QByteArray();
        char bytes[kLineLimit];
        const ssize_t n = ::recv(fd, bytes, size_t(kLineLimit - line.size()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return QByteArray();
        line.append(bytes, n);
        if (line.endsWith('\n'))
            return line;
    }
    return QByteArray();
}

bool sendAll(int fd, const QByteArray& bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

} // namespace

HandOver::Reply HandOver::ask(const QByteArray& name, int waitMs)
{
    Reply reply;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!abstractAddress(name, &address, &length))
        return reply;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return reply;
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // A full queue: a program is there, busy.
        reply.answer = errno == EAGAIN ? Answer::NoAnswer : Answer::NoServer;
        ::close(fd);
        return reply;
    }
    reply.answer = Answer::NoAnswer;
    if (!peerUid(fd, &reply.peerUid)) {
        ::close(fd);
        return reply;
    }
    if (reply.peerUid != ::geteuid()) {
        reply.answer = Answer::OtherUser;
        ::close(fd);
        return reply;
    }
    if (sendAll(fd, kReopen)) {
        const QByteArray line = readLine(fd, waitMs);
        if (line == kDone)
            reply.answer = Answer::Done;
        else if (line == kEnding)
            reply.answer = Answer::Ending;
    }
    ::close(fd);
    return reply;
}

QString HandOver::userName(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

HandOverServer::HandOverServer(QObject* parent)
    : QObject(parent)
{
}

HandOverServer::~HandOverServer()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
        m_thread.join();
    }
    for (int fd : {m_listenFd, m_wakeRead, m_wakeWrite})
        if (fd >= 0)
            ::close(fd);
}

bool HandOverServer::listen(const QByteArray& name, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_listenFd >= 0)
        return true;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!abstractAddress(name, &address, &length))
        return fail(QStringLiteral("no name for the socket"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const QDeadlineTimer bindDeadline(kBindWaitMs);
    int rc;
    while ((rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length)) != 0 && errno == EADDRINUSE
           && !bindDeadline.hasExpired())
        ::usleep(20000);
    if (rc != 0 || ::listen(fd, 64) != 0) {
        const int code = errno;
        ::close(fd);
        m_nameTaken = code == EADDRINUSE;
        return fail(code == EADDRINUSE ? QStringLiteral("another program holds the name \"@%1\"").arg(QString::fromUtf8(name))
                                       : QString::fromLocal8Bit(std::strerror(code)));
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    m_listenFd = fd;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_thread = std::thread([this] { serve(); });
    ::pthread_setname_np(m_thread.native_handle(), "handover");
    return true;
}

void HandOverServer::setEnding()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
}

void HandOverServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        answer(client);
        ::close(client);
    }
}

void HandOverServer::answer(int client)
{
    uid_t uid = 0;
    if (!peerUid(client, &uid) || uid != ::geteuid())
        return;   // another user's: never answered
    if (readLine(client, kRequestWaitMs) != kReopen)
        return;
    std::unique_lock lock(m_mutex);
    bool reopened = false;
    if (!m_ending) {
        const quint64 id = ++m_asked;
        lock.unlock();
        QMetaObject::invokeMethod(this, [this, id] { handle(id); }, Qt::QueuedConnection);
        lock.lock();
        m_changed.wait(lock, [&] { return m_handled >= id || m_ending || m_stop; });
        if (m_stop)
            return;
        reopened = m_handled >= id && m_reopened;
    }
    lock.unlock();
    if (reopened) {
        sendAll(client, kDone);
        return;
    }
    // Nothing is posted to the owner here: its end (an exit handler, say) may be under way.
    sendAll(client, kEnding);
    ++m_toldEnding;
}

void HandOverServer::handle(quint64 id)
{
    bool ending;
    {
        std::lock_guard lock(m_mutex);
        ending = m_ending;
    }
    // Once the quit is under way the window is not brought back: the start waits for the end.
    if (!ending)
        emit requested();
    {
        std::lock_guard lock(m_mutex);
        m_handled = id;
        m_reopened = !ending;
    }
    m_changed.notify_all();
}
