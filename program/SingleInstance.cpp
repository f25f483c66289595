#include "program/SingleInstance.h"

#include "platform/Folders.h"
#include "platform/HandOver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// How long a start waits before it asks a program that answered it is ending again, or
// looks for the lock again when no program listened.
constexpr int kEndingPollMs = 200;
constexpr int kRetryMs = 50;
// How long a start that took the lock waits for the marks of other starts to go (they give
// way at once), and how often it looks.
constexpr int kContendMs = 200;
constexpr int kContendPollMs = 5;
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

void SingleInstance::standDown()
{
    m_lock.release();
    m_lock.unmark();
}

SingleInstance::Claim SingleInstance::refuse(const QString& reason)
{
    standDown();
    m_refusal = reason;
    std::fprintf(stderr, "%s; this start ends.\n", qPrintable(reason));
    return Claim::Refused;
}

FolderLock::Mark SingleInstance::otherMarkStays()
{
    // Another start's mark goes within moments; whose mark stays is found once.
    const QDeadlineTimer deadline(kContendMs);
    while (m_lock.markSeen()) {
        if (deadline.hasExpired())
            return m_lock.markedElsewhere();
        QThread::msleep(kContendPollMs);
    }
    return {};
}

SingleInstance::Claim SingleInstance::claim(int waitMs, int endingLimitMs)
{
    m_refusal.clear();
    QDeadlineTimer deadline(waitMs);
    std::optional<QDeadlineTimer> startingLimit;
    bool busy = false;
    std::optional<QDeadlineTimer> earlierVersion;   // from when its lock was found held
    QElapsedTimer ending;                            // since the holder first said it is ending
    bool waitedForNewHolder = false;
    for (;;) {
        // A program of an earlier version holds the folder as long as it holds its lock.
        if (FolderLock::retiredLockHeld(m_folder, retiredFolderName())) {
            standDown();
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
        if (lock == FolderLock::Result::Obstructed)
            return refuse(cannotBeLocked() + QStringLiteral(": ") + m_lock.obstruction());
        if (m_name.isEmpty()) {
            // No folder at all: nothing can be saved there, so no program can overwrite another's
            // settings.
            if (lock == FolderLock::Result::Taken || !m_lock.folderTakesFiles())
                return Claim::Alone;
            return refuse(cannotBeLocked());
        }
        // Who holds the folder. A program of the user's marks it (FolderLock::mark()) for its
        // whole run, however it holds it: a start that finds a mark, or the lock held by a
        // process of the user's (an earlier version's program), asks that program, wherever
        // the lock is. Otherwise the lock decides; where it cannot (the folder takes no lock,
        // or a process that is no program of the user's holds it: another user's), the name
        // is the lock. A start marks the folder before it looks for other marks, so of two
        // starts at once one at least sees the other; the one that holds the lock stays.
        HandOver::Reply reply;
        std::optional<FolderLock::Holder> holder;   // of the lock
        FolderLock::Mark mark;                      // another program's
        bool programElsewhere = false;   // a program of the user's holds the folder
        bool nameIsTheLock = false;
        bool asked = false;
        if (lock == FolderLock::Result::Taken) {
            FolderLock::removeRetiredLockFolder(m_folder, retiredFolderName());
            m_lock.mark();
            // Another start gives way at once; a program whose name stands for the lock stays.
            mark = otherMarkStays();
            programElsewhere = mark.by != FolderLock::Mark::By::Nobody;
            QString error;
            Listen listened = programElsewhere ? Listen::NameTaken : listen(&error);
            if (!programElsewhere && listened == Listen::NameTaken) {
                // A process that marks nothing holds the name (an earlier version's program that
                // could not lock the folder, say): asked as every start asks.
                reply = HandOver::ask(m_name, remaining(deadline));
                asked = true;
                if (reply.answer == HandOver::Answer::NoServer)   // it has just gone
                    listened = listen(&error);
            }
            if (listened == Listen::Failed)
                std::fprintf(stderr, "Later starts cannot reach this program: %s.\n", qPrintable(error));
            if (listened != Listen::NameTaken)
                return Claim::Alone;
            const bool answered = reply.answer == HandOver::Answer::Done || reply.answer == HandOver::Answer::Ending
                               || reply.answer == HandOver::Answer::Starting || reply.answer == HandOver::Answer::Busy;
            if (asked && !answered) {
                // No program of the user's holds the folder: the lock decides who runs.
                const QString other = reply.answer == HandOver::Answer::OtherUser
                                        ? QStringLiteral("a program of another user (%1)").arg(HandOver::userName(reply.peerUid))
                                        : QStringLiteral("another program");
                std::fprintf(stderr, "Later starts cannot reach this program: %s holds the name \"@%s\".\n",
                             qPrintable(other), m_name.constData());
                return Claim::Alone;
            }
            standDown();
        } else if (lock == FolderLock::Result::HeldElsewhere) {
            mark = m_lock.markedElsewhere();
            programElsewhere = mark.by != FolderLock::Mark::By::Nobody;
            if (!programElsewhere) {
                holder = m_lock.holder();
                programElsewhere = holder && holder->uid == ::geteuid();
            }
            if (!programElsewhere && m_lock.mark() && m_lock.markedElsewhere().by != FolderLock::Mark::By::Nobody) {
                // Another start marked it meanwhile: both give way a random moment and look again.
                standDown();
                QThread::msleep(QRandomGenerator::global()->bounded(kContendPollMs, kRetryMs * 2));
                continue;
            }
            nameIsTheLock = !programElsewhere;
        } else {
            nameIsTheLock = true;   // nothing to lock here: the name alone
        }
        const bool othersLock = holder && holder->uid != ::geteuid();
        const QString lockedBy = lock != FolderLock::Result::HeldElsewhere ? cannotBeLocked()
                                 : othersLock ? QStringLiteral("The preference folder \"%1\" is locked by a process of "
                                                               "another user (%2)")
                                                    .arg(m_folder, HandOver::userName(holder->uid))
                                              : QStringLiteral("The preference folder \"%1\" is locked by a process that "
                                                               "is no program of yours")
                                                    .arg(m_folder);
        if (nameIsTheLock) {
            // A program of the user's that holds the name answers; where none does, this one binds it.
            reply = HandOver::ask(m_name, remaining(deadline));
            asked = true;
            if (reply.answer == HandOver::Answer::NoServer) {
                QString error;
                const Listen listened = listen(&error);
                if (listened == Listen::Listening) {
                    if (othersLock)
                        std::fprintf(stderr, "The preference folder is locked by a process of another user (%s, process %d); "
                                             "the program's name stands for the lock.\n",
                                     qPrintable(HandOver::userName(holder->uid)), int(holder->pid));
                    else if (lock == FolderLock::Result::HeldElsewhere)
                        std::fprintf(stderr, "The preference folder is locked by a process that is no program of yours; "
                                             "the program's name stands for the lock.\n");
                    return Claim::Alone;
                }
                if (listened == Listen::Failed)
                    return refuse(lockedBy + QStringLiteral(", and its name cannot stand for the lock: ") + error);
                // Another start took the name while this one tried it (for up to a second): it
                // is starting, and has the whole wait to answer, once.
                if (!waitedForNewHolder) {
                    deadline = QDeadlineTimer(waitMs);
                    waitedForNewHolder = true;
                }
            }
            m_lock.unmark();
        }
        if (!asked)
            reply = HandOver::ask(m_name, remaining(deadline));
        const bool nobodyListens = reply.answer == HandOver::Answer::NoServer;
        if (reply.answer != HandOver::Answer::Ending)
            ending.invalidate();
        switch (reply.answer) {
        case HandOver::Answer::Done:
            standDown();
            return Claim::HandedOver;
        case HandOver::Answer::OtherUser: {
            const QString user = HandOver::userName(reply.peerUid);
            if (lock == FolderLock::Result::NoLocks)
                return refuse(cannotBeLocked() + QStringLiteral(", and a program of another user (%1) holds the name that "
                                                                "stands for its lock").arg(user));
            if (programElsewhere)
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
        case HandOver::Answer::NoAnswer:
            QThread::msleep(kRetryMs);
            break;
        }
        if (deadline.hasExpired()) {
            const bool usersLock = holder && holder->uid == ::geteuid();
            if (nobodyListens && mark.by == FolderLock::Mark::By::Unseen)
                return refuse(QStringLiteral("The preference folder \"%1\" is marked as in use by a program of yours, by a "
                                             "process this start cannot see (in another PID namespace, or another user's), "
                                             "and nothing answers under the program's name")
                                  .arg(m_folder));
            const bool byMark = mark.by == FolderLock::Mark::By::User;
            if (nobodyListens && (byMark || usersLock)) {
                const FolderLock::Holder& who = byMark ? mark.holder : *holder;
                const QString how = byMark ? QStringLiteral("marked as in use") : QStringLiteral("locked");
                if (who.network == FolderLock::Holder::Network::Other)
                    return refuse(QStringLiteral("The preference folder \"%1\" is %2 by a process of yours that this start "
                                                 "cannot reach: %3 runs in another network namespace")
                                      .arg(m_folder, how, describe(who)));
                return refuse(QStringLiteral("The preference folder \"%1\" is %2 by a process of yours that answers "
                                             "nothing under the program's name: %3")
                                  .arg(m_folder, how, describe(who)));
            }
            const QString who = byMark ? QStringLiteral(": ") + describe(mark.holder)
                              : usersLock ? QStringLiteral(": ") + describe(*holder)
                                          : QString();
            return refuse((busy ? QStringLiteral("The running program is busy: it did not bring its window back in time")
                                : QStringLiteral("The running program did not answer"))
                          + who);
        }
    }
}

QString SingleInstance::describe(const FolderLock::Holder& holder)
{
    return QStringLiteral("process %1 (%2)").arg(holder.pid).arg(holder.command);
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
