#include "platform/HandOver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the serving thread reads has no destructor: an exit() under way leaves it whole.
constexpr std::string_view kReopen = "rapp\n";
constexpr std::string_view kDone = "done\n";
constexpr std::string_view kStarting = "starting\n";
constexpr std::string_view kEnding = "ending\n";
constexpr std::string_view kBusy = "busy\n";
constexpr int kLineLimit = 16;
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

bool peerCredentials(int fd, uid_t* uid, pid_t* pid = nullptr)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    *uid = credentials.uid;
    if (pid)
        *pid = credentials.pid;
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

bool sendAll(int fd, std::string_view bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(bytes.size());
}

// The address of the socket file `name` in folder, reached through /proc (a path of any
// length fits); false when it does not fit.
bool fileAddress(const FolderHandle& folder, const QByteArray& name, sockaddr_un* address, socklen_t* length)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const QByteArray path = folder.procPath(name);
    if (!folder.isValid() || name.isEmpty() || name.contains('/') || size_t(path.size()) + 1 > sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
    return true;
}

// Sets the reason, for a listen that failed.
bool failed(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

HandOver::Reply askAt(const sockaddr_un& address, socklen_t length, int waitMs)
{
    using namespace HandOver;
    Reply reply;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return reply;
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // A full queue: a program is there, busy. Nothing there, or a socket file nobody listens
        // on: no program.
        reply.answer = errno == EAGAIN ? Answer::NoAnswer : Answer::NoServer;
        ::close(fd);
        return reply;
    }
    reply.answer = Answer::NoAnswer;
    if (!peerCredentials(fd, &reply.peerUid, &reply.peerPid)) {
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
        const std::string_view said(line.constData(), size_t(line.size()));
        if (said == kDone)
            reply.answer = Answer::Done;
        else if (said == kStarting)
            reply.answer = Answer::Starting;
        else if (said == kEnding)
            reply.answer = Answer::Ending;
        else if (said == kBusy)
            reply.answer = Answer::Busy;
    }
    ::close(fd);
    return reply;
}

} // namespace

HandOver::Reply HandOver::ask(const QByteArray& name, int waitMs)
{
    sockaddr_un address{};
    socklen_t length = 0;
    if (!abstractAddress(name, &address, &length))
        return Reply();
    return askAt(address, length, waitMs);
}

HandOver::Reply HandOver::askInFolder(const FolderHandle& folder, const QByteArray& name, int waitMs)
{
    sockaddr_un address{};
    socklen_t length = 0;
    if (!fileAddress(folder, name, &address, &length))
        return Reply();
    return askAt(address, length, waitMs);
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
        wake();
        m_thread.join();
    }
    for (int fd : {m_listenFd, m_wakeRead, m_wakeWrite})
        if (fd >= 0)
            ::close(fd);
    // The socket file, where it is still the one bound here (the entry itself: never through a link).
    struct stat st{};
    if (m_fileFolder.isValid() && ::fstatat(m_fileFolder.fd(), m_fileName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISSOCK(st.st_mode) && st.st_dev == m_fileDevice && st.st_ino == m_fileInode)
        ::unlinkat(m_fileFolder.fd(), m_fileName.constData(), 0);
}

bool HandOverServer::listen(const QByteArray& name, QString* error)
{
    if (m_listenFd >= 0)
        return true;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!abstractAddress(name, &address, &length))
        return failed(error, QStringLiteral("no name for the socket"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return failed(error, QString::fromLocal8Bit(std::strerror(errno)));
    const QDeadlineTimer bindDeadline(kBindWaitMs);
    int rc;
    while ((rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length)) != 0 && errno == EADDRINUSE
           && !bindDeadline.hasExpired())
        ::usleep(20000);
    if (rc != 0) {
        const int code = errno;
        ::close(fd);
        m_nameTaken = code == EADDRINUSE;
        return failed(error, code == EADDRINUSE ? QStringLiteral("another program holds the name \"@%1\"").arg(QString::fromUtf8(name))
                                       : QString::fromLocal8Bit(std::strerror(code)));
    }
    return serveOn(fd, error);
}

bool HandOverServer::listenInFolder(const FolderHandle& folder, const QByteArray& name, QString* error)
{
    if (m_listenFd >= 0)
        return true;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!fileAddress(folder, name, &address, &length))
        return failed(error, QStringLiteral("no path for the socket file"));
    const QString path = folder.filePath(QFile::decodeName(name));
    struct stat st{};
    if (::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
            return failed(error, QStringLiteral("\"%1\" is no socket of the user's").arg(path));
        ::unlinkat(folder.fd(), name.constData(), 0);   // left by a program that has gone
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return failed(error, QString::fromLocal8Bit(std::strerror(errno)));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(error, QStringLiteral("\"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
    }
    // The user's alone before anyone can connect (only once it listens).
    if (::fchmodat(folder.fd(), name.constData(), S_IRUSR | S_IWUSR, 0) != 0
        || ::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)
        || st.st_uid != ::geteuid() || (st.st_mode & 07777) != (S_IRUSR | S_IWUSR)) {
        ::close(fd);
        return failed(error, QStringLiteral("\"%1\" cannot be made the user's alone").arg(path));
    }
    m_fileFolder = folder.reopen();
    m_fileName = name;
    m_fileDevice = st.st_dev;
    m_fileInode = st.st_ino;
    return serveOn(fd, error);
}

bool HandOverServer::serveOn(int fd, QString* error)
{
    int wake[2];
    if (::listen(fd, 64) != 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(error, QString::fromLocal8Bit(std::strerror(code)));
    }
    m_listenFd = fd;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_thread = std::thread([this] { serve(); });
    ::pthread_setname_np(m_thread.native_handle(), "handover");
    return true;
}

void HandOverServer::setRunning()
{
    std::lock_guard lock(m_mutex);
    m_running = true;
}

void HandOverServer::setEnding()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    wake();
}

void HandOverServer::wake()
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
}

// A connection being served: its request coming in, or its re-open waiting for the owner.
struct HandOverServer::Client
{
    int fd = -1;
    QDeadlineTimer deadline;
    char line[kLineLimit] = {};
    int length = 0;
    quint64 reopen = 0;   // the re-open it waits for; 0 while its request comes
};

namespace {

// Whether a connection's request has come whole (answered on the next round).
template <typename C>
bool hasRequest(const C& c)
{
    return !c.reopen && c.length > 0 && c.line[c.length - 1] == '\n';
}

} // namespace

namespace {

template <typename C>
bool isIdle(const C& c)
{
    return !c.reopen && !hasRequest(c);
}

} // namespace

// What the serving thread keeps between its rounds.
struct HandOverServer::Serving
{
    std::vector<Client> clients;
    std::vector<Client> kept;
    std::vector<pollfd> fds;      // the wake pipe, the listening socket, then each client's
    QDeadlineTimer acceptPause;   // expired: accepting
    bool accepting = false;
    int accepted = 0;
};

void HandOverServer::serve()
{
    Serving s;
    for (;;) {
        waitForEvents(s);
        bool ending;
        bool running;
        quint64 handled;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            ending = m_ending;
            running = m_running;
            handled = m_handled;
        }
        serveClients(s, ending, running, handled);
        if (s.accepting && (s.fds[1].revents & POLLIN))
            acceptClients(s);
        m_held = int(s.clients.size());
        m_accepted = s.accepted;
    }
    m_waiting = 0;
    for (const Client& c : s.clients)
        ::close(c.fd);
}

void HandOverServer::waitForEvents(Serving& s)
{
    // At the limit, the oldest connection whose request has not come makes room for a new one.
    const bool room = int(s.clients.size()) < kMaxClients || std::any_of(s.clients.begin(), s.clients.end(), isIdle<Client>);
    s.accepting = room && s.acceptPause.hasExpired();
    s.fds.assign({{m_wakeRead, POLLIN, 0}, {s.accepting ? m_listenFd : -1, POLLIN, 0}});
    qint64 waitMs = room && !s.accepting ? s.acceptPause.remainingTime() : -1;
    for (const Client& c : s.clients) {
        // A waiting request is only watched for its start going away.
        s.fds.push_back({c.fd, short(c.reopen ? 0 : POLLIN), 0});
        const qint64 left = hasRequest(c) ? 0 : c.deadline.remainingTime();
        if (waitMs < 0 || left < waitMs)
            waitMs = left;
    }
    if (::poll(s.fds.data(), nfds_t(s.fds.size()), int(waitMs)) < 0 && errno != EINTR)
        QThread::msleep(kAcceptPauseMs);
    if (s.fds[0].revents & POLLIN) {
        char bytes[64];
        while (::read(m_wakeRead, bytes, sizeof bytes) > 0) {}
    }
}

void HandOverServer::serveClients(Serving& s, bool ending, bool running, quint64 handled)
{
    s.kept.clear();
    for (size_t i = 0; i < s.clients.size(); ++i) {
        Client& c = s.clients[i];
        const short events = s.fds[i + 2].revents;
        std::string_view reply;
        bool finished = false;
        if (!c.reopen) {
            if (events) {
                const ssize_t n = ::recv(c.fd, c.line + c.length, size_t(kLineLimit - c.length), 0);
                if (n > 0)
                    c.length += int(n);
                else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    finished = true;
            }
            const std::string_view line(c.line, size_t(c.length));
            if (!finished && line.ends_with('\n')) {
                if (line == kReopen)
                    reply = answerRequest(c);
                finished = !c.reopen;   // anything else is no request: never answered
            } else if (c.length == kLineLimit || c.deadline.hasExpired()) {
                finished = true;
            }
        } else if (ending) {
            reply = kEnding;
        } else if (handled >= c.reopen) {
            reply = kDone;
        } else if (events & (POLLHUP | POLLERR)) {
            finished = true;   // the start has gone
        } else if (c.deadline.hasExpired()) {
            // Not run in time: during start-up the start waits for its end.
            reply = running ? kBusy : kStarting;
        }
        if (!reply.empty())
            finished = true;
        if (!finished) {
            s.kept.push_back(c);
            continue;
        }
        // The counts change before the start can see its answer (or the end of the
        // connection): a start that has its answer is no longer counted as waiting.
        if (c.reopen)
            --m_waiting;
        if (reply == kEnding)
            ++m_toldEnding;
        if (!reply.empty())
            sendAll(c.fd, reply);
        ::close(c.fd);
    }
    s.clients.swap(s.kept);
}

void HandOverServer::acceptClients(Serving& s)
{
    for (;;) {
        const bool full = int(s.clients.size()) >= kMaxClients;
        if (full && std::none_of(s.clients.begin(), s.clients.end(), isIdle<Client>))
            break;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // No descriptor or memory left: polling again at once would only spin.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                s.acceptPause = QDeadlineTimer(kAcceptPauseMs);
            break;
        }
        uid_t uid = 0;
        if (!peerCredentials(fd, &uid) || uid != ::geteuid()) {
            ::close(fd);   // another user's: never answered
            continue;
        }
        ++s.accepted;
        if (full) {
            // Only now that a connection is there does the oldest idle one make room for it.
            const auto oldest = std::find_if(s.clients.begin(), s.clients.end(), isIdle<Client>);
            ::close(oldest->fd);
            s.clients.erase(oldest);
        }
        Client c;
        c.fd = fd;
        c.deadline = QDeadlineTimer(m_requestWaitMs.load());
        // A start sends its request as it connects: read at once, it is no idle connection.
        const ssize_t n = ::recv(fd, c.line, size_t(kLineLimit), 0);
        if (n > 0)
            c.length = int(n);
        s.clients.push_back(c);
    }
}

std::string_view HandOverServer::answerRequest(Client& client)
{
    std::lock_guard lock(m_mutex);
    // Nothing is posted to the owner once its quit is under way: its end (an exit handler,
    // say) may be under way.
    if (m_ending)
        return kEnding;
    // A re-open the owner has not yet run serves this request too.
    if (m_handled == m_asked) {
        const quint64 id = ++m_asked;
        QMetaObject::invokeMethod(this, [this, id] { handle(id); }, Qt::QueuedConnection);
    }
    client.reopen = m_asked;
    client.deadline = QDeadlineTimer(kReopenWaitMs);
    ++m_waiting;
    return {};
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
    }
    wake();
}
