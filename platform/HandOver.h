#pragma once

#include "platform/FolderHandle.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <string_view>
#include <sys/types.h>
#include <thread>

// The hand-over between starts of the program: a local socket in Linux's abstract namespace,
// which leaves nothing on disk and goes with its process. A later start asks the running
// program to bring its window back ("rapp"); the running program answers "done" once it has,
// "ending" while its quit is under way, and, when its window thread has not brought the window
// back within a few seconds, "starting" while its start-up is under way (a slow disk) or else
// "busy". File modes do not guard abstract names, so each side checks the other's user: a peer
// of another user is never answered, nor asked.
namespace HandOver {

enum class Answer {
    NoServer,    // nothing listens under the name
    OtherUser,   // a program of another user listens (peerUid)
    Done,        // the running program brought its window back
    Starting,    // the running program's start-up is under way: its thread did not get to it
    Ending,      // the running program's quit is under way
    Busy,        // the running program's window thread did not get to the request in time
    NoAnswer     // no answer (or none it understands) within the wait
};

struct Reply
{
    Answer answer = Answer::NoServer;
    uid_t peerUid = 0;
    // The process that listens, as this process sees it (0 where it cannot: another PID
    // namespace), where the connection was made.
    pid_t peerPid = 0;
};

// Asks the program listening under name to bring its window back, waiting up to waitMs for
// its answer.
Reply ask(const QByteArray& name, int waitMs);
// The same, of the program listening on the socket file `name` in folder
// (HandOverServer::listenInFolder()): NoServer where none is there or nothing listens on it.
Reply askInFolder(const FolderHandle& folder, const QByteArray& name, int waitMs);

// The login name of uid, or its number when it has none.
QString userName(uid_t uid);

} // namespace HandOver

// The running program's side: a thread of its own accepts and answers, so later starts get
// their answer while the program's own thread is busy (its start-up or its quit writing its
// files, say); only the re-open itself waits for the owner's thread (in any event loop it
// runs, a message box's at start-up too), and that for at most kReopenWaitMs. The thread serves every connection at once, each with a deadline of its own,
// so a connection that sends nothing holds no other start up.
class HandOverServer : public QObject
{
    Q_OBJECT
public:
    // How long a connection may take to send its request.
    static constexpr int kRequestWaitMs = 1000;
    // How long a request waits for the owner's thread to bring the window back before it is
    // answered "starting" or "busy".
    static constexpr int kReopenWaitMs = 2000;
    // How many connections are held at once: at the limit, the oldest whose request has not
    // come is closed for a new one, once that one has come (a start sends its request as it
    // connects); while every one held waits for the owner's thread, more wait in the listening
    // queue.
    static constexpr int kMaxClients = 32;
    // How long accepting pauses after it failed (no descriptor left, say).
    static constexpr int kAcceptPauseMs = 100;

    explicit HandOverServer(QObject* parent = nullptr);
    // Stops answering; the name goes with the socket.
    ~HandOverServer() override;

    // Listens under name (in the abstract namespace); false, with the reason in error, when the
    // name cannot be taken (another program holds it; a program that has just ended may hold
    // it a moment longer than its lock, so the name is tried for up to a second).
    bool listen(const QByteArray& name, QString* error = nullptr);
    bool isListening() const { return m_listenFd >= 0; }
    // Whether the last listen failed because another socket holds the name.
    bool nameTaken() const { return m_nameTaken; }
    // Listens on a socket file `name` in folder instead, mode 0600: only the user's processes
    // (and root's) can connect to it, from any network namespace, however many connections
    // other users make to the abstract name. A socket of the user's at that name (left by a
    // program that ended without removing it) is replaced; anything else there stays, and the
    // listen fails. The file goes with the object, where it is still this object's.
    bool listenInFolder(const FolderHandle& folder, const QByteArray& name, QString* error = nullptr);

    // The program's start-up is over, its event loop runs: from now on a request the owner's
    // thread does not get to in time is answered "busy", no longer "starting". Any thread.
    void setRunning();
    // From now on every request, a waiting one too, is answered "ending". Any thread.
    void setEnding();
    // How many requests were answered "ending".
    int timesToldEnding() const { return m_toldEnding.load(); }
    // How many requests wait for the owner's thread now.
    int waitingRequests() const { return m_waiting.load(); }
    // For tests, before listen(): how long a connection may take to send its request.
    void setRequestWaitForTests(int ms) { m_requestWaitMs = ms; }
    // How many connections of the user's were accepted, and how many of them are held, as the
    // serving thread's last round left them (the count held is set first).
    int acceptedConnections() const { return m_accepted.load(); }
    int heldConnections() const { return m_held.load(); }

signals:
    // A later start asked for the window; it is answered "done" once the slots have run.
    void requested();

private:
    struct Client;
    struct Serving;
    void serve();
    // One round of the serving thread: waits for a connection, a request, a deadline or a wake;
    // answers or drops each connection whose time has come; takes the new ones.
    void waitForEvents(Serving& s);
    void serveClients(Serving& s, bool ending, bool running, quint64 handled);
    void acceptClients(Serving& s);
    // Serves the bound socket fd (taken over, closed on failure).
    bool serveOn(int fd, QString* error);
    // Wakes the serving thread.
    void wake();
    // The answer to a connection whose request came; none while it waits for the owner's thread.
    std::string_view answerRequest(Client& client);
    // On the owner's thread: the re-open numbered id.
    void handle(quint64 id);

    int m_listenFd = -1;
    bool m_nameTaken = false;
    // The socket file listened on (listenInFolder()), and its identity.
    FolderHandle m_fileFolder;
    QByteArray m_fileName;
    dev_t m_fileDevice = 0;
    ino_t m_fileInode = 0;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    quint64 m_asked = 0;        // re-opens handed to the owner's thread
    quint64 m_handled = 0;      // the last one it took: re-opened, or declined while ending
    bool m_running = false;
    bool m_ending = false;
    bool m_stop = false;
    std::atomic<int> m_toldEnding{0};
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_held{0};
    std::atomic<int> m_requestWaitMs{kRequestWaitMs};
};
