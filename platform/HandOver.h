#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>

// The hand-over between starts of the program: a local socket in Linux's abstract namespace,
// which leaves nothing on disk and goes with its process. A later start asks the running
// program to bring its window back ("rapp"); the running program answers "done" once it has,
// or "ending" while its quit is under way. File modes do not guard abstract names, so each
// side checks the other's user: a peer of another user is never answered, nor asked.
namespace HandOver {

enum class Answer {
    NoServer,    // nothing listens under the name
    OtherUser,   // a program of another user listens (peerUid)
    Done,        // the running program brought its window back
    Ending,      // the running program's quit is under way
    NoAnswer     // no answer (or none it understands) within the wait
};

struct Reply
{
    Answer answer = Answer::NoServer;
    uid_t peerUid = 0;
};

// Asks the program listening under name to bring its window back, waiting up to waitMs for
// its answer.
Reply ask(const QByteArray& name, int waitMs);

// The login name of uid, or its number when it has none.
QString userName(uid_t uid);

} // namespace HandOver

// The running program's side: a thread of its own accepts and answers, so later starts get
// their answer while the program's own thread is busy (its quit writing its files, say); only
// the re-open itself waits for the owner's thread.
class HandOverServer : public QObject
{
    Q_OBJECT
public:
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

    // From now on every request, a waiting one too, is answered "ending". Any thread.
    void setEnding();
    // How many requests were answered "ending".
    int timesToldEnding() const { return m_toldEnding.load(); }

signals:
    // A later start asked for the window; it is answered "done" once the slots have run.
    void requested();

private:
    void serve();
    void answer(int client);
    // On the owner's thread: the request numbered id.
    void handle(quint64 id);

    int m_listenFd = -1;
    bool m_nameTaken = false;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_asked = 0;        // requests handed to the owner's thread
    quint64 m_handled = 0;      // the last one it took: re-opened, or declined while ending
    bool m_reopened = false;    // whether it re-opened for m_handled
    bool m_ending = false;
    bool m_stop = false;
    std::atomic<int> m_toldEnding{0};
};
