#include "program/SingleInstance.h"
#include "program/SingleInstanceSteps.h"

#include "platform/Folders.h"
#include "platform/HandOver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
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

} // namespace

QString SingleInstance::retiredFolderName()
{
    return QStringLiteral(".running");
}

QString SingleInstance::socketFileName()
{
    return QStringLiteral(".program.socket");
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
    stopListening();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::standDown()
{
    // The mark first: a start that takes the locks next finds no mark of this one's.
    m_lock.unmark();
    m_lock.release();
}

SingleInstance::Claim SingleInstance::refuse(const QString& reason)
{
    standDown();
    m_refusal = reason;
    std::fprintf(stderr, "%s; this start ends.\n", qPrintable(reason));
    return Claim::Refused;
}

bool SingleInstance::otherMarkStays()
{
    // Another start's mark goes within moments.
    const QDeadlineTimer deadline(kContendMs);
    while (m_lock.markSeen()) {
        if (deadline.hasExpired())
            return true;
        QThread::msleep(kContendPollMs);
    }
    return false;
}


HandOver::Reply SingleInstance::ask(Wait& wait, bool usersProgram) const
{
    HandOver::Reply reply;
    if (usersProgram)
        reply = HandOver::askInFolder(FolderHandle::open(m_folder), QFile::encodeName(socketFileName()), wait.askMs());
    // Not there yet (it is starting), it could not listen there, or what listens there is no
    // process of the user's (it never counts): its name.
    if (reply.answer == HandOver::Answer::NoServer || reply.answer == HandOver::Answer::OtherUser)
        reply = HandOver::ask(m_name, wait.askMs());
    if (programAnswered(reply, wait) && reply.peerPid > 0)
        wait.answered = reply.peerPid;
    if (!wait.connected && reply.peerUid == ::geteuid() && reply.peerPid > 0)
        wait.connected = reply.peerPid;
    return reply;
}

bool SingleInstance::programAnswered(const HandOver::Reply& reply, const Wait& wait)
{
    switch (reply.answer) {
    case HandOver::Answer::Done:
    case HandOver::Answer::Starting:
    case HandOver::Answer::Ending:
    case HandOver::Answer::Busy:
        return true;
    case HandOver::Answer::NoAnswer:
        // Silent now, but it answered this start before: the user's program, busy.
        return reply.peerUid == ::geteuid() && reply.peerPid > 0 && reply.peerPid == wait.answered;
    case HandOver::Answer::NoServer:
    case HandOver::Answer::OtherUser:
        break;
    }
    return false;
}

std::optional<SingleInstance::Claim> SingleInstance::earlierVersionHolds(Wait& wait, bool* holds)
{
    *holds = FolderLock::retiredLockHeld(m_folder, retiredFolderName());
    if (!*holds)
        return std::nullopt;
    standDown();
    if (!wait.earlierVersion) {
        std::fprintf(stderr, "An earlier version of the program holds the preference folder; "
                             "this start waits for its end.\n");
        wait.earlierVersion = QDeadlineTimer(wait.waitMs);
    }
    if (wait.earlierVersion->hasExpired())
        return refuse(QStringLiteral("The preference folder \"%1\" is in use by an earlier version of the "
                                     "program (it holds \"%2\")")
                          .arg(m_folder, m_folder + u'/' + retiredFolderName() + QStringLiteral("/lock")));
    QThread::msleep(kEndingPollMs);
    return std::nullopt;
}

std::optional<SingleInstance::Claim> SingleInstance::holdTheFolder(Wait& wait, Look& look)
{
    FolderLock::removeRetiredLockFolder(m_folder, retiredFolderName());
    m_lock.mark();
    // Another start gives way at once; a program whose name stands for the lock stays.
    const bool marked = otherMarkStays();
    QString error;
    Listen listened = marked ? Listen::NameTaken : listen(&error);
    bool answered = false;
    if (listened == Listen::NameTaken) {
        // Whoever holds the name is asked first; only where no program of the user's answers
        // is it looked for among the processes.
        look.reply = ask(wait);
        look.asked = true;
        answered = programAnswered(look.reply, wait);
        if (!answered && marked) {
            look.mark = m_lock.markedElsewhere();
            look.programElsewhere = look.mark.by != FolderLock::Mark::By::Nobody;
        }
        if (!answered && !look.programElsewhere && look.reply.answer == HandOver::Answer::NoServer)
            listened = listen(&error);   // it has just gone, or only another user's mark stays
    }
    if (listened == Listen::Failed)
        m_nameTrouble = error;
    if (listened != Listen::NameTaken)
        return Claim::Alone;
    if (!answered && !look.programElsewhere) {
        // No program of the user's holds the folder: the lock decides who runs.
        const QString other = look.reply.answer == HandOver::Answer::OtherUser
                                  ? QStringLiteral("a program of another user (%1)").arg(HandOver::userName(look.reply.peerUid))
                                  : QStringLiteral("another program");
        m_nameTrouble = QStringLiteral("%1 holds the name \"@%2\"").arg(other, QString::fromUtf8(m_name));
        return Claim::Alone;
    }
    look.programElsewhere = true;
    standDown();
    return std::nullopt;
}

std::optional<SingleInstance::Claim> SingleInstance::findHolderElsewhere(Wait& wait, Look& look, bool* again)
{
    *again = false;
    look.reply = ask(wait);
    look.asked = true;
    if (programAnswered(look.reply, wait)) {
        look.programElsewhere = true;
        return std::nullopt;
    }
    if (look.reply.answer == HandOver::Answer::NoServer && !wait.programFoundSilent && !m_lock.listedHolderIsUsers())
        if (const std::optional<Claim> decided = holdTheNameFirst(wait, look, again); decided || *again)
            return decided;
    findProgramAmongTheProcesses(look);
    if (!look.programElsewhere && m_lock.mark() && m_lock.markedByALowerNumber()) {
        giveWay();
        *again = true;
        return std::nullopt;
    }
    look.nameIsTheLock = !look.programElsewhere;
    return std::nullopt;
}

std::optional<SingleInstance::Claim> SingleInstance::holdTheNameFirst(Wait& wait, Look& look, bool* again)
{
    QString error;
    const Listen listened = listen(&error);
    if (listened == Listen::NameTaken) {
        // Another start bound it a moment ago: it is asked.
        *again = true;
        return std::nullopt;
    }
    if (listened == Listen::Failed)
        return std::nullopt;   // the slow way, which says why
    // A program of the user's may hold the folder without answering here (in another network
    // namespace, or its name taken): it is found among the processes, and waited for.
    findProgramAmongTheProcesses(look);
    if (look.programElsewhere) {
        // Waited for from now on as any holder is, without binding the name again.
        wait.programFoundSilent = true;
        stopListening();
        standDown();
        return std::nullopt;
    }
    // Starts in other network namespaces bind names of their own: their marks decide.
    if (m_lock.mark() && m_lock.markedByALowerNumber()) {
        stopListening();
        giveWay();
        *again = true;
        return std::nullopt;
    }
    saySinceTheNameStandsForTheLock(look);
    return Claim::Alone;
}

void SingleInstance::findProgramAmongTheProcesses(Look& look) const
{
    look.mark = m_lock.markedElsewhere();
    look.programElsewhere = look.mark.by != FolderLock::Mark::By::Nobody;
    if (!look.programElsewhere) {
        look.holder = m_lock.holder();
        look.programElsewhere = look.usersLock();
    }
}

void SingleInstance::giveWay()
{
    // Of starts that mark the folder at once, the one with the lowest number goes on; the
    // others give way a random moment and look again.
    standDown();
    QThread::msleep(QRandomGenerator::global()->bounded(kContendPollMs, kRetryMs * 2));
}

void SingleInstance::stopListening()
{
    for (HandOverServer** server : {&m_server, &m_fileServer}) {
        delete *server;
        *server = nullptr;
    }
}

void SingleInstance::saySinceTheNameStandsForTheLock(const Look& look) const
{
    if (look.othersLock())
        std::fprintf(stderr, "The preference folder is locked by a process of another user (%s, process %d); "
                             "the program's name stands for the lock.\n",
                     qPrintable(HandOver::userName(look.holder->uid)), int(look.holder->pid));
    else if (look.lock == FolderLock::Result::HeldElsewhere)
        std::fprintf(stderr, "The preference folder is locked by a process that is no program of yours; "
                             "the program's name stands for the lock.\n");
}

std::optional<SingleInstance::Claim> SingleInstance::takeTheName(Wait& wait, Look& look)
{
    // A program of the user's that holds the name answers; where none does, this one binds it.
    look.reply = ask(wait);
    look.asked = true;
    if (look.reply.answer == HandOver::Answer::NoServer) {
        QString error;
        const Listen listened = listen(&error);
        if (listened == Listen::Listening) {
            saySinceTheNameStandsForTheLock(look);
            return Claim::Alone;
        }
        if (listened == Listen::Failed)
            return refuse(lockedBy(look) + QStringLiteral(", and its name cannot stand for the lock: ") + error);
        // Another start took the name while this one tried it (for up to a second): it is
        // starting, and has the whole wait to answer, once.
        if (!wait.waitedForNewHolder) {
            wait.deadline = QDeadlineTimer(wait.waitMs);
            wait.waitedForNewHolder = true;
        }
    }
    m_lock.unmark();
    return std::nullopt;
}

std::optional<SingleInstance::Claim> SingleInstance::takeAnswer(Wait& wait, const Look& look)
{
    const HandOver::Reply& reply = look.reply;
    if (reply.answer != HandOver::Answer::Ending)
        wait.ending.invalidate();
    switch (reply.answer) {
    case HandOver::Answer::Done:
        standDown();
        return Claim::HandedOver;
    case HandOver::Answer::OtherUser:
        return refuse(otherUsersName(look));
    case HandOver::Answer::Ending:
        if (!wait.ending.isValid()) {
            std::fprintf(stderr, "The running program is ending; this start waits for its end.\n");
            wait.ending.start();
        }
        if (wait.ending.hasExpired(wait.endingLimitMs))
            return refuse(QStringLiteral("The running program has been ending for %1 s; its writes do not finish")
                              .arg(wait.endingLimitMs / 1000));
        wait.deadline = QDeadlineTimer(wait.waitMs);
        QThread::msleep(kEndingPollMs);
        break;
    case HandOver::Answer::Starting:
        // Its thread is busy with its start-up (a slow disk): that ends, or is said to last.
        if (!wait.startingLimit) {
            std::fprintf(stderr, "The running program is starting; this start waits for it.\n");
            wait.startingLimit = QDeadlineTimer(kStartingLimitMs);
        }
        if (wait.startingLimit->hasExpired())
            return refuse(QStringLiteral("The running program has been starting for %1 s").arg(kStartingLimitMs / 1000));
        wait.deadline = QDeadlineTimer(wait.waitMs);
        QThread::msleep(kEndingPollMs);
        break;
    case HandOver::Answer::Busy:
        // It is there, its window thread busy: asked again within the wait.
        wait.busy = true;
        QThread::msleep(kRetryMs);
        break;
    case HandOver::Answer::NoServer:
    case HandOver::Answer::NoAnswer:
        QThread::msleep(kRetryMs);
        break;
    }
    return std::nullopt;
}

std::optional<SingleInstance::Claim> SingleInstance::askTheUsersProgram(Wait& wait)
{
    Look look;
    look.byUsersLock = true;
    look.programElsewhere = true;
    look.reply = ask(wait, true);
    if (!programAnswered(look.reply, wait)) {
        look.holder = m_lock.usersLockHolder();
        look.lock = FolderLock::Result::HeldElsewhere;
    }
    const FolderLock::Holder* who = look.usersHolder();
    wait.waitFor(programAnswered(look.reply, wait) ? look.reply.peerPid : who ? who->pid : 0);
    if (const std::optional<Claim> decided = takeAnswer(wait, look))
        return decided;
    return waitEnds(wait, look);
}

std::optional<SingleInstance::Claim> SingleInstance::waitEnds(Wait& wait, const Look& look)
{
    if (!wait.deadline.hasExpired())
        return std::nullopt;
    // The holder named must still hold the folder: one that has gone, or given way to another
    // (a crowd of starts), is no reason; the next look finds who holds it now, and a new holder
    // has the whole wait.
    if (const FolderLock::Holder* who = look.usersHolder()) {
        const bool holds = look.mark.by == FolderLock::Mark::By::User ? m_lock.stillMarks(who->pid)
                         : look.byUsersLock ? m_lock.stillHoldsUsersLock(who->pid)
                                                                       : m_lock.stillHolds(who->pid);
        if (!holds) {
            wait.holder = -1;   // gone: the next one has the whole wait
            return std::nullopt;
        }
    }
    return refuse(noAnswer(wait, look));
}

SingleInstance::Claim SingleInstance::claim(int waitMs, int endingLimitMs)
{
    m_nameTrouble.clear();
    const Claim claim = decide(waitMs, endingLimitMs);
    if (claim != Claim::Alone)
        return claim;
    QString fileTrouble;
    if (m_lock.holdsUsersLock())
        listenInTheFolder(&fileTrouble);
    const QString file = m_folder + u'/' + socketFileName();
    if (!m_nameTrouble.isEmpty() && isListeningInTheFolder())
        std::fprintf(stderr, "Later starts reach this program only by \"%s\": %s.\n", qPrintable(file),
                     qPrintable(m_nameTrouble));
    else if (!m_nameTrouble.isEmpty())
        std::fprintf(stderr, "Later starts cannot reach this program: %s.\n", qPrintable(m_nameTrouble));
    if (!fileTrouble.isEmpty())
        std::fprintf(stderr, "Later starts in other network namespaces cannot reach this program: %s.\n",
                     qPrintable(fileTrouble));
    return claim;
}

void SingleInstance::listenInTheFolder(QString* error)
{
    m_fileServer = new HandOverServer(this);
    connect(m_fileServer, &HandOverServer::requested, this, &SingleInstance::reopenRequested);
    if (m_fileServer->listenInFolder(m_lock.usersLockFolder(), QFile::encodeName(socketFileName()), error))
        return;
    delete m_fileServer;
    m_fileServer = nullptr;
}

SingleInstance::Claim SingleInstance::decide(int waitMs, int endingLimitMs)
{
    m_refusal.clear();
    Wait wait(waitMs, endingLimitMs);
    for (;;) {
        // A program of an earlier version holds the folder as long as it holds its lock.
        bool earlierVersion = false;
        if (const std::optional<Claim> ended = earlierVersionHolds(wait, &earlierVersion))
            return *ended;
        if (earlierVersion)
            continue;
        // The user's lock decides among the user's starts, wherever they run: a start that
        // finds it held never runs, but asks the program that holds it.
        const FolderLock::UsersLock users = m_lock.tryTakeUsersLock();
        if (users == FolderLock::UsersLock::HeldElsewhere) {
            if (const std::optional<Claim> decided = askTheUsersProgram(wait))
                return *decided;
            continue;
        }
        Look look;
        look.lock = m_lock.tryTake();
        if (look.lock == FolderLock::Result::Obstructed)
            return refuse(cannotBeLocked() + QStringLiteral(": ") + m_lock.obstruction());
        if (m_name.isEmpty()) {
            // No folder at all: nothing can be saved there, so no program can overwrite another's
            // settings.
            if (look.lock == FolderLock::Result::Taken || !m_lock.folderTakesFiles())
                return Claim::Alone;
            return refuse(cannotBeLocked());
        }
        // Who holds the folder: a program of the user's marks it, or holds its lock (an earlier
        // version's); otherwise the lock decides, or, where it cannot, the name. Whoever holds
        // the name is asked first: the processes' open files are read only when no program of
        // the user's answers.
        if (look.lock == FolderLock::Result::Taken) {
            if (const std::optional<Claim> decided = holdTheFolder(wait, look))
                return *decided;
        } else if (look.lock == FolderLock::Result::HeldElsewhere) {
            bool again = false;
            if (const std::optional<Claim> decided = findHolderElsewhere(wait, look, &again))
                return *decided;
            if (again)
                continue;
        } else {
            look.nameIsTheLock = true;   // nothing to lock here: the name alone
        }
        if (look.nameIsTheLock)
            if (const std::optional<Claim> decided = takeTheName(wait, look))
                return *decided;
        if (!look.asked)
            look.reply = ask(wait);
        const FolderLock::Holder* who = look.usersHolder();
        wait.waitFor(programAnswered(look.reply, wait) ? look.reply.peerPid : who ? who->pid : 0);
        if (const std::optional<Claim> decided = takeAnswer(wait, look))
            return *decided;
        if (const std::optional<Claim> decided = waitEnds(wait, look))
            return *decided;
    }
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
    for (HandOverServer* server : {m_server, m_fileServer})
        if (server)
            server->setRunning();
}

int SingleInstance::timesToldEnding() const
{
    int told = 0;
    for (const HandOverServer* server : {m_server, m_fileServer})
        told += server ? server->timesToldEnding() : 0;
    return told;
}

int SingleInstance::waitingRequests() const
{
    int waiting = 0;
    for (const HandOverServer* server : {m_server, m_fileServer})
        waiting += server ? server->waitingRequests() : 0;
    return waiting;
}

void SingleInstance::setEnding()
{
    for (HandOverServer* server : {m_server, m_fileServer})
        if (server)
            server->setEnding();
}
