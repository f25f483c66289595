// The built program, started as a user would start it, on one preference folder in each state
// that folder can be in: every start runs, is handed over to the running program (status 0) or
// ends with its reason (status 1); never do two programs run on the folder, and nothing of the
// lock is left on disk once they have gone.
#include "tests/EndsWithTheTest.h"
#include "StartupFixture.h"

#include "platform/HandOver.h"
#include "program/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <cstddef>
#include <cstring>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr uid_t kNobody = 65534;
// A deadline for a start to come up or end, not a measure: a busy machine under a sanitizer.
constexpr int kSettleMs = 120000;
// How many files a process of the user's keeps open while a crowd of starts looks for the holder.
constexpr int kCrowdOpenFiles = 150000;

// One start of the program: its process, what it wrote, how it ended.
struct Start
{
    QString what;
    pid_t pid = -1;
    QString log;
    bool ended = false;
    int status = -1;   // the exit status; 128 + the signal when a signal ended it

    bool poll()
    {
        int st = 0;
        if (!ended && pid > 0 && ::waitpid(pid, &st, WNOHANG) == pid) {
            ended = true;
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return ended;
    }
    bool alive() { return pid > 0 && !poll(); }
    QByteArray output() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// In a child about to run a program: every signal as a new process has it (none blocked, none
// ignored), whatever this process set.
void defaultSignals()
{
    for (int number = 1; number < NSIG; ++number)
        if (number != SIGKILL && number != SIGSTOP)
            ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// How the environment of a start differs from the usual one: "NAME=value" sets, "-NAME" clears.
using EnvChanges = std::vector<std::string>;

enum class As { Me, Nobody };

class OneProgram : public StartupFixture
{
protected:
    std::vector<std::unique_ptr<Start>> starts;

    void TearDown() override
    {
        endAll();
        StartupFixture::TearDown();
    }

    // Ends what still runs of the starts, and forgets them.
    void endAll()
    {
        for (auto& s : starts)
            if (s->alive()) {
                ::kill(s->pid, SIGKILL);
                ::waitpid(s->pid, nullptr, 0);
            }
        starts.clear();
    }

    QString home() const { return tmp.filePath(QStringLiteral("home")); }
    QString runtime() const { return tmp.filePath(QStringLiteral("runtime")); }
    QString temporary() const { return tmp.filePath(QStringLiteral("tmp")); }

    // Everything a program of nobody's uses is open to it; the database is read.
    void openToNobody() const
    {
        for (const QString& f : {tmp.path(), prefsDir(), supportDir(), home(), runtime(), temporary(), resourcesDir()})
            ::chmod(QFile::encodeName(f).constData(), 0777);
        ::chmod(QFile::encodeName(dbPath()).constData(), 0644);
    }

    // The preference folder made, an old one open to everyone to read, as a folder made 0755 is.
    void oldFolderOpenToEveryone() const
    {
        QDir().mkpath(editionPrefsDir());
        for (const QString& f : {tmp.path(), prefsDir(), QFileInfo(editionPrefsDir()).path(), editionPrefsDir()})
            ::chmod(QFile::encodeName(f).constData(), 0755);
    }

    // Folders for the program's run: a home, a private runtime folder, a temporary folder.
    void prepareFolders()
    {
        for (const QString& f : {home(), runtime(), temporary()})
            QDir().mkpath(f);
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Starts the program (as `as`, with the changes to its environment) and keeps it.
    Start& start(const QString& what, const EnvChanges& changes = {}, As as = As::Me)
    {
        auto s = std::make_unique<Start>();
        s->what = what;
        s->log = tmp.filePath(QStringLiteral("start-%1.log").arg(starts.size()));
        std::vector<std::string> env;
        auto set = [&env](const std::string& assignment) {
            const std::string name = assignment.substr(0, assignment.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(assignment);
        };
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        for (const std::string& a : {std::string("QT_QPA_PLATFORM=offscreen"), "HOME=" + home().toStdString(),
                                     "XDG_RUNTIME_DIR=" + runtime().toStdString(), "TMPDIR=" + temporary().toStdString(),
                                     std::string("DICT_UPDATE_HOST=127.0.0.1"), std::string("DICT_UPDATE_PORT=9")})
            set(a);
        for (const std::string& c : changes) {
            if (c.starts_with('-'))
                std::erase_if(env, [&](const std::string& e) { return e.rfind(c.substr(1) + '=', 0) == 0; });
            else
                set(c);
        }
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const QByteArray log = QFile::encodeName(s->log);
        const int logFd = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        char exe[] = DICT_APP_EXE;
        char* argv[] = {exe, nullptr};
        const pid_t test = ::getpid();
        s->pid = ::fork();
        if (s->pid == 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
            defaultSignals();
            if (as == As::Nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(126);
            EndsWithTheTest::arm(test);
            ::execve(exe, argv, envp.data());
            ::_exit(127);
        }
        ::close(logFd);
        starts.push_back(std::move(s));
        return *starts.back();
    }

    // Whether the program runs with its start-up over: a later start of the program's user is
    // handed over to it (its event loop runs the re-open; while it starts it says so).
    bool isUp(Start& s, As as = As::Me) const
    {
        // The folder is the start's to make (the user's alone): until it is there, nothing runs.
        if (!s.alive() || !QFileInfo(editionPrefsDir()).isDir())
            return false;
        const QByteArray name = SingleInstance(editionPrefsDir()).serverName();
        const pid_t child = ::fork();
        if (child == 0) {
            if (as == As::Nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(2);
            // Asked as a start asks: on its socket file, else by its name.
            HandOver::Reply reply = HandOver::askInFolder(FolderHandle::open(editionPrefsDir()),
                                                          QFile::encodeName(SingleInstance::socketFileName()), 5000);
            if (reply.answer == HandOver::Answer::NoServer)
                reply = HandOver::ask(name, 5000);
            ::_exit(reply.answer == HandOver::Answer::Done ? 0 : 1);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0
               && s.alive();
    }

    // Whether a thread of that name runs in the start's process.
    static bool hasThread(Start& s, const QByteArray& name)
    {
        QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(s.pid), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            QFile comm(tasks.next() + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
                return true;
        }
        return false;
    }

    // Whether the start's window has opened (its lookup thread is there).
    static bool windowComesUp(Start& s)
    {
        const QDeadlineTimer deadline(kSettleMs);
        while (!hasThread(s, "lookup") && s.alive() && !deadline.hasExpired())
            QThread::msleep(20);
        return hasThread(s, "lookup");
    }

    ::testing::AssertionResult comesUp(Start& s, As as = As::Me) const
    {
        const QDeadlineTimer deadline(kSettleMs);
        while (!deadline.hasExpired()) {
            if (isUp(s, as))
                return ::testing::AssertionSuccess();
            if (!s.alive())
                return ::testing::AssertionFailure() << s.what.toStdString() << " ended with status " << s.status
                                                     << " before it came up: " << s.output().toStdString();
            QThread::msleep(20);
        }
        return ::testing::AssertionFailure() << s.what.toStdString() << " never came up";
    }

    // Waits until `count` of the given starts have ended.
    static void waitForEnds(const std::vector<Start*>& group, int count)
    {
        const QDeadlineTimer deadline(kSettleMs);
        for (;;) {
            int ended = 0;
            for (Start* s : group)
                ended += s->poll() ? 1 : 0;
            if (ended >= count || deadline.hasExpired())
                return;
            QThread::msleep(20);
        }
    }

    // Whether the start's thread waits for events (not in a write).
    static bool waitsForEvents(Start& s)
    {
        QFile call(QStringLiteral("/proc/%1/syscall").arg(s.pid));
        if (!call.open(QIODevice::ReadOnly))
            return true;   // not to be seen here
        bool ok = false;
        const long number = call.readAll().split(' ').value(0).trimmed().toLong(&ok);
#ifdef SYS_poll
        if (ok && number == SYS_poll)
            return true;
#endif
        return ok && number == SYS_ppoll;
    }
    // Waits (within the settle time) until the start's start-up is over, as when a user ends
    // the program: its window open and its thread waiting for events 100 ms on end, or waiting
    // 3 s on end (a message box of start-up). A start answers later starts from a loop of
    // start-up (the splash's) already, before a first run's writes, which on a slow disk take
    // longer than a signal may wait to be read. A start that never settles is signalled all
    // the same.
    static void settles(Start& s)
    {
        const QDeadlineTimer deadline(kSettleMs);
        for (int seen = 0; s.alive() && !deadline.hasExpired(); QThread::msleep(20)) {
            seen = waitsForEvents(s) ? seen + 1 : 0;
            if ((seen >= 5 && hasThread(s, "lookup")) || seen >= 150)
                return;
        }
    }

    // Quits `first` with SIGTERM while the later starts ask for the folder, on two gates the
    // preloaded tools hold while their files exist: the starts wait before they take the lock
    // (startGate), the quit's first sync waits (writeGate). Once every start is at its gate the
    // quit begins; once it is at its sync the starts go on; once each has said that it waits for
    // the end the writes go on. The writes are held for as long as the starts take to ask a
    // program that is already answering, within the 5 s the end's writes are let take.
    static void quitsWhileStartsAsk(Start& first, const std::vector<Start*>& later, const QString& startGate,
                                    const QString& writeGate)
    {
        const auto held = [](const QString& gate) {
            QFile f(gate);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("held\n")) : 0;
        };
        const auto until = [](const std::function<bool()>& state) {
            const QDeadlineTimer deadline(kSettleMs);
            while (!state())
                if (deadline.hasExpired())
                    return false;
                else
                    QThread::msleep(10);
            return true;
        };
        EXPECT_TRUE(until([&] { return held(startGate) == int(later.size()); })) << "the starts never reached their gate";
        ::kill(first.pid, SIGTERM);
        EXPECT_TRUE(until([&] { return held(writeGate) > 0 || !first.alive(); }));
        EXPECT_TRUE(first.alive()) << "the quit ended before its writes reached their gate";
        QFile::remove(startGate);
        EXPECT_TRUE(until([&] {
            return std::all_of(later.begin(), later.end(), [](Start* s) {
                return !s->alive() || s->output().contains("The running program is ending");
            });
        }));
        QFile::remove(writeGate);
    }

    static ::testing::AssertionResult endsWithStatusZero(Start& s, int signalNumber)
    {
        settles(s);
        ::kill(s.pid, signalNumber);
        waitForEnds({&s}, 1);
        if (!s.ended)
            return ::testing::AssertionFailure() << s.what.toStdString() << " still runs after the signal";
        if (s.status != 0)
            return ::testing::AssertionFailure() << s.what.toStdString() << " ended with status " << s.status
                                                 << "; it said: " << s.output().toStdString();
        return ::testing::AssertionSuccess();
    }

    // What of the lock could be on disk: entries named as the lock's, in the preference
    // folder, the runtime and temporary folders given, and the file system's root.
    QStringList lockEntries(const QStringList& extraFolders) const
    {
        QStringList found;
        for (const QString& name : {SingleInstance::retiredFolderName(), FolderLock::fallbackName()})
            if (QFileInfo(editionPrefsDir() + u'/' + name).exists() || QFileInfo(editionPrefsDir() + u'/' + name).isSymLink())
                found << editionPrefsDir() + u'/' + name;
        QStringList folders = extraFolders;
        folders << runtime() << temporary() << QStringLiteral("/");
        for (const QString& folder : folders)
            for (const QString& entry : QDir(folder).entryList({QStringLiteral("dictionary_app*")},
                                                               QDir::AllEntries | QDir::Hidden | QDir::System))
                found << folder + u'/' + entry;
        return found;
    }
};

// Runs a command; whether it ended with status 0.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What a row puts in place for its life: a mount, a process.
class Standing
{
public:
    virtual ~Standing() = default;
};

// A process for the life of the object (one that holds a lock or a name), killed at its end.
class Background : public Standing
{
public:
    // The command (argv[0] found on the path).
    static std::unique_ptr<Background> command(const QStringList& command)
    {
        std::vector<QByteArray> args;
        for (const QString& a : command)
            args.push_back(QFile::encodeName(a));
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        auto b = std::make_unique<Background>();
        const pid_t test = ::getpid();
        b->m_pid = ::fork();
        if (b->m_pid == 0) {
            ::setpgid(0, 0);   // ended with what it starts
            defaultSignals();
            EndsWithTheTest::arm(test);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(b->m_pid, b->m_pid);
        if (b->m_pid <= 0)
            return nullptr;
        return b;
    }
    // A child of the user nobody that runs hold (system calls only: true once it holds what
    // it is to hold), then waits for its end; none when hold fails.
    static std::unique_ptr<Background> asNobody(const std::function<bool()>& hold) { return holding(hold, As::Nobody); }
    // The same, as `as`.
    static std::unique_ptr<Background> holding(const std::function<bool()>& hold, As as)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return nullptr;
        auto b = std::make_unique<Background>();
        const pid_t test = ::getpid();
        b->m_pid = ::fork();
        if (b->m_pid == 0) {
            ::close(ready[0]);
            ::setpgid(0, 0);
            if (as == As::Nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(1);
            EndsWithTheTest::arm(test);
            if (!hold())
                ::_exit(1);
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        const bool held = b->m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!held)
            return nullptr;
        return b;
    }
    ~Background() override
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

// Whether a process holds the lock on path (flock(1) cannot take it).
bool lockHeld(const QString& path)
{
    return !run(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")});
}

// Waits until the lock on path is held.
bool untilLockHeld(const QString& path)
{
    const QDeadlineTimer deadline(kSettleMs);
    while (!lockHeld(path))
        if (deadline.hasExpired())
            return false;
        else
            QThread::msleep(20);
    return true;
}

// A file system mounted over a folder for the life of the object.
class Mount : public Standing
{
public:
    // The folder made read-only where it is (a read-only bind mount).
    static std::unique_ptr<Mount> readOnly(const QString& folder)
    {
        auto m = std::make_unique<Mount>(folder);
        if (!run(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, folder}))
            return nullptr;
        m->m_mounted = true;
        if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}))
            return nullptr;
        return m;
    }
    // A small empty file system over the folder, to be filled.
    static std::unique_ptr<Mount> small(const QString& folder)
    {
        auto m = std::make_unique<Mount>(folder);
        if (!run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                           QStringLiteral("size=256k"), QStringLiteral("tmpfs"), folder}))
            return nullptr;
        m->m_mounted = true;
        return m;
    }
    explicit Mount(const QString& folder) : m_folder(folder) {}
    ~Mount() override
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Fills the file system that holds folder until it takes no more.
void fill(const QString& folder)
{
    QFile f(folder + QStringLiteral("/filler"));
    if (!f.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {}
}

// The folder's lock and the user's mark on it, as a process of another user can hold them on
// a folder open to everyone (system calls only).
bool holdLockAndMark(const QByteArray& folder, uid_t user)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    struct flock mark{};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = (off_t(1) << 40) + off_t(user);
    mark.l_len = 1;
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &mark) == 0;
}

// How many files one process may keep open beside a few of its own.
int openFilesPerProcess()
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? int(qMin<rlim_t>(limit.rlim_max, 1 << 20)) - 64 : 1000;
}

// Keeps `count` files open (system calls only; at most openFilesPerProcess()): whoever reads
// every process's open files has that many more to read.
bool holdOpenFiles(int count)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    const int null = ::open("/dev/null", O_RDONLY);
    for (int i = 1; i < count; ++i)
        if (::dup(null) < 0)
            return false;
    return null >= 0;
}

} // namespace

TEST_F(OneProgram, EveryStartRunsIsHandedOverOrEndsWithItsReason)
{
    enum class First { None, Runs, Killed, Quitting };
    struct Later
    {
        const char* what;
        EnvChanges env;
        As as = As::Me;
    };
    struct Row
    {
        const char* state;
        First first;
        As firstAs = As::Me;
        std::vector<Later> later;
        int laterRuns = 0;        // of the later starts, how many run (the others end)
        int laterRefused = 0;     // of those that end, how many with status 1
        const char* reason = "";  // on the terminal of each refused start
        // Prepares the folder (after the first run of a "used before" folder): false skips the
        // row where this machine cannot make the state.
        std::function<bool(std::vector<std::unique_ptr<Standing>>&)> prepare = {};
        EnvChanges firstEnv = {};
        // Once the later starts have begun: what the row does meanwhile (ends what it put in
        // place, say).
        std::function<void(std::vector<Start*>&, std::vector<std::unique_ptr<Standing>>&)> meanwhile = {};
        bool reachable = true;       // the program that runs is handed a start of its user over
        bool preparedStays = true;   // what the row made of a lock is there at the end
    };
    const QString link = tmp.filePath(QStringLiteral("prefs-link"));
    const QString otherRuntime = tmp.filePath(QStringLiteral("runtime-2"));
    const QString missing = tmp.filePath(QStringLiteral("no-such-folder"));
    const std::string slowFsync = "LD_PRELOAD=" DICT_SLOW_FSYNC;
    const QString startGate = tmp.filePath(QStringLiteral("start-gate"));
    const QString writeGate = tmp.filePath(QStringLiteral("write-gate"));
    const EnvChanges slowDisk = {slowFsync, "DICT_TEST_FSYNC_DELAY_MS=1000", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    // Starts at once on a slow disk: the one that runs takes longer to start (its first run
    // writes a dozen files) than a start waits for an answer.
    std::vector<Later> slowStarts;
    for (int i = 1; i <= 10; ++i)
        slowStarts.push_back({"a start on a slow disk", slowDisk});
    // Starts at once where every start that finds no program answering reads the open files of
    // the user's processes: one runs, and every other is handed over to it.
    std::vector<Later> crowd;
    for (int i = 1; i <= 20; ++i)
        crowd.push_back({"one of twenty starts at once", {}});
    const std::string preloaded = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    const EnvChanges noLocks = {"LD_PRELOAD=" DICT_NO_FLOCK, "DICT_TEST_FLOCK=none", preloaded};
    const EnvChanges noFolderLocks = {"LD_PRELOAD=" DICT_NO_FLOCK, "DICT_TEST_FLOCK=files", preloaded};
    // A start held before it takes the lock; a program whose writes are held on their sync.
    const EnvChanges heldStart = {"LD_PRELOAD=" DICT_NO_FLOCK, "DICT_TEST_FLOCK_HOLD_FILE=" + startGate.toStdString(),
                                  preloaded};
    const EnvChanges heldWrites = {slowFsync, "DICT_TEST_FSYNC_HOLD_FILE=" + writeGate.toStdString(), preloaded};
    const QString retired = editionPrefsDir() + u'/' + SingleInstance::retiredFolderName();
    const Row rows[] = {
        {"no program", First::None, As::Me, {{"a start", {}}}, 1},
        {"a live program", First::Runs, As::Me, {{"a later start", {}}}},
        {"the folder through a link", First::Runs, As::Me,
         {{"a start through the link", {"DICT_PREFS_DIR=" + link.toStdString()}}}},
        {"the runtime folder unset or different", First::Runs, As::Me,
         {{"no runtime folder, no temporary folder", {"-XDG_RUNTIME_DIR", "TMPDIR=" + missing.toStdString()}},
          {"another runtime folder", {"XDG_RUNTIME_DIR=" + otherRuntime.toStdString()}}}},
        {"a program that died", First::Killed, As::Me, {{"start 1", {}}, {"start 2", {}}, {"start 3", {}}}, 1},
        {"a program ending, writing slowly; three starts meanwhile", First::Quitting, As::Me,
         {{"start 1", heldStart}, {"start 2", heldStart}, {"start 3", heldStart}}, 1, 0, "", {}, heldWrites},
        {"ten starts at once on a slow disk, none running", First::None, As::Me, slowStarts, 1},
        {"a read-only folder used before", First::Runs, As::Me, {{"a later start", {}}}, 0, 0, "",
         [this](std::vector<std::unique_ptr<Standing>>& standing) {
             // A run leaves its preference file; an earlier version left its lock folder too.
             Start& earlier = start(QStringLiteral("an earlier run"));
             const bool ran = comesUp(earlier) && endsWithStatusZero(earlier, SIGTERM);
             EXPECT_TRUE(ran && QFileInfo::exists(prefsFile())) << "the earlier run";
             QDir().mkpath(editionPrefsDir() + QStringLiteral("/.running"));
             QFile lock(editionPrefsDir() + QStringLiteral("/.running/lock"));
             EXPECT_TRUE(lock.open(QIODevice::WriteOnly) && lock.write("/gone/socket\n") > 0);
             lock.close();
             standing.push_back(Mount::readOnly(prefsDir()));
             return standing.back() != nullptr;
         }},
        {"a read-only folder never used", First::Runs, As::Me,
         {{"a later start with another runtime folder", {"XDG_RUNTIME_DIR=" + otherRuntime.toStdString()}}}, 0, 0, "",
         [this](std::vector<std::unique_ptr<Standing>>& standing) {
             QDir().mkpath(editionPrefsDir());
             standing.push_back(Mount::readOnly(prefsDir()));
             return standing.back() != nullptr;
         }},
        {"another user's live program", First::Runs, As::Nobody, {{"this user's start", {}}}, 0, 1,
         "is in use by a program of another user (nobody)",
         [this](std::vector<std::unique_ptr<Standing>>&) {
             if (::geteuid() != 0)
                 return false;
             openToNobody();
             return true;
         }},
        {"another user's lock on an old folder open to everyone", First::None, As::Me, {{"a start", {}}}, 1, 0, "",
         [this](std::vector<std::unique_ptr<Standing>>& standing) {
             if (::geteuid() != 0)
                 return false;
             oldFolderOpenToEveryone();
             // (It waits for the lock: the check below takes it a moment.)
             standing.push_back(Background::command({QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"),
                                                     QStringLiteral("--"), QStringLiteral("flock"), editionPrefsDir(),
                                                     QStringLiteral("sleep"), QStringLiteral("600")}));
             EXPECT_TRUE(standing.back() && untilLockHeld(editionPrefsDir())) << "nobody's lock";
             return true;
         }},
        // The program is reached by its socket file, which no other user can reach.
        {"another user's program holding the name of this user's", First::Runs, As::Me, {{"a later start", {}}}, 0, 0, "",
         [this](std::vector<std::unique_ptr<Standing>>& standing) {
             if (::geteuid() != 0)
                 return false;
             const QByteArray name = SingleInstance(editionPrefsDir()).serverName();
             standing.push_back(Background::asNobody([name] {
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
                 const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 return fd >= 0 && !name.isEmpty()
                     && ::bind(fd, reinterpret_cast<sockaddr*>(&address),
                               socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()))) == 0
                     && ::listen(fd, 8) == 0;
             }));
             EXPECT_TRUE(standing.back()) << "nobody's program";
             return true;
         }},
        {"twenty starts at once, another user's lock and mark on an old folder open to everyone, many open files",
         First::None, As::Me, crowd, 1, 0, "",
         [this](std::vector<std::unique_ptr<Standing>>& standing) {
             if (::geteuid() != 0)
                 return false;
             oldFolderOpenToEveryone();
             const QByteArray folder = QFile::encodeName(editionPrefsDir());
             const uid_t user = ::geteuid();
             standing.push_back(Background::asNobody([folder, user] { return holdLockAndMark(folder, user); }));
             EXPECT_TRUE(standing.back()) << "nobody's lock and mark";
             for (int left = kCrowdOpenFiles; left > 0; left -= openFilesPerProcess()) {
                 const int count = qMin(left, openFilesPerProcess());
                 standing.push_back(Background::holding([count] { return holdOpenFiles(count); }, As::Me));
                 EXPECT_TRUE(standing.back()) << "the open files";
             }
             return true;
         }},
        {"an earlier version still running", First::None, As::Me, {{"a start", {}}}, 1, 0, "",
         [&retired](std::vector<std::unique_ptr<Standing>>& standing) {
             QDir().mkpath(retired);
             QFile::setPermissions(retired, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             QFile lock(retired + QStringLiteral("/lock"));
             EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
             lock.close();
             standing.push_back(Background::command({QStringLiteral("flock"), lock.fileName(), QStringLiteral("sleep"),
                                                     QStringLiteral("600")}));
             EXPECT_TRUE(standing.back() && untilLockHeld(lock.fileName())) << "the earlier version's lock";
             return true;
         },
         {},
         // The start waits for the earlier version's end (it says so), then runs.
         [this](std::vector<Start*>& later, std::vector<std::unique_ptr<Standing>>& standing) {
             Start& s = *later.front();
             const QByteArray waits = "An earlier version of the program holds the preference folder; this start waits for its end.";
             const QDeadlineTimer deadline(kSettleMs);
             while (!s.output().contains(waits) && !isUp(s) && s.alive() && !deadline.hasExpired())
                 QThread::msleep(20);
             EXPECT_FALSE(isUp(s)) << "it runs beside the earlier version";
             EXPECT_TRUE(s.output().contains(waits)) << s.output().toStdString();
             standing.clear();   // the earlier version's end
         },
         true, false},
        {"a file system without locks", First::Runs, As::Me, {{"start 1", noLocks}, {"start 2", noLocks}}, 0, 0, "", {},
         noLocks},
        {"a FIFO at the lock file's name, where folders take no lock", First::None, As::Me, {{"a start", noFolderLocks}}, 0,
         1, "/.lock\" is a FIFO, not a file to lock", [this](std::vector<std::unique_ptr<Standing>>&) {
             QDir().mkpath(editionPrefsDir());
             return ::mkfifo(QFile::encodeName(editionPrefsDir() + QStringLiteral("/.lock")).constData(), 0600) == 0;
         }},
        {"a full disk", First::Runs, As::Me, {{"a later start", {}}}, 0, 0, "",
         [this](std::vector<std::unique_ptr<Standing>>& standing) {
             standing.push_back(Mount::small(prefsDir()));
             if (!standing.back())
                 return false;
             QDir().mkpath(editionPrefsDir());
             fill(prefsDir());
             return true;
         }},
    };

    buildDatabase();
    quitApp();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        // A fresh folder for each state.
        for (const QString& f : {prefsDir(), supportDir(), home(), runtime(), temporary(), otherRuntime})
            QDir(f).removeRecursively();
        QFile::remove(link);
        QDir().mkpath(prefsDir());
        QDir().mkpath(supportDir());
        QDir().mkpath(otherRuntime);
        QFile::setPermissions(otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::link(prefsDir(), link));
        prepareFolders();
        const QStringList onDiskBefore = lockEntries({otherRuntime, missing});
        std::vector<std::unique_ptr<Standing>> standing;
        if (r.prepare && !r.prepare(standing)) {
            std::printf("[ SKIPPED  ] %s: this machine cannot make the state\n", r.state);
            continue;
        }
        const QStringList onDiskPrepared = lockEntries({otherRuntime, missing});

        Start* first = nullptr;
        if (r.first != First::None) {
            first = &start(QStringLiteral("the first start"), r.firstEnv, r.firstAs);
            // A program no start can reach (another user holds its name) is up once its window is.
            const ::testing::AssertionResult up = r.reachable ? comesUp(*first, r.firstAs)
                                                  : windowComesUp(*first) ? ::testing::AssertionSuccess()
                                                                          : ::testing::AssertionFailure() << "its window never came up";
            if (!up) {
                ADD_FAILURE() << up.message();
                endAll();
                continue;
            }
        }
        if (r.first == First::Killed)
            ::kill(first->pid, SIGKILL);
        if (r.first == First::Quitting) {
            settles(*first);
            for (const QString& gate : {startGate, writeGate}) {
                QFile f(gate);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << "the gate " << gate.toStdString();
            }
        }
        std::vector<Start*> later;
        for (const Later& l : r.later)
            later.push_back(&start(QString::fromLatin1(l.what), l.env, l.as));
        if (r.first == First::Quitting)
            quitsWhileStartsAsk(*first, later, startGate, writeGate);
        if (r.meanwhile)
            r.meanwhile(later, standing);

        // Every later start that is not to run ends (the first, ending, too).
        const int laterEnd = int(later.size()) - r.laterRuns;
        waitForEnds(later, laterEnd);
        if (r.first == First::Quitting || r.first == First::Killed)
            waitForEnds({first}, 1);
        int handedOver = 0;
        int refused = 0;
        std::vector<Start*> running;
        for (Start* s : later) {
            if (!s->poll()) {
                // It has the folder (or ends after all).
                EXPECT_TRUE(comesUp(*s));
                if (s->alive()) {
                    running.push_back(s);
                    continue;
                }
            }
            const QByteArray said = s->output();
            if (s->status == 0) {
                ++handedOver;
            } else if (s->status == 1) {
                ++refused;
                EXPECT_TRUE(said.contains(r.reason)) << s->what.toStdString() << " said: " << said.toStdString();
                EXPECT_LE(refused, r.laterRefused) << s->what.toStdString() << " said: " << said.toStdString();
            } else {
                ADD_FAILURE() << s->what.toStdString() << " ended with status " << s->status << ": " << said.toStdString();
            }
        }
        // Starts during the quit waited for its end, and said so.
        if (r.first == First::Quitting)
            for (Start* s : later)
                EXPECT_TRUE(s->output().contains("The running program is ending"))
                    << s->what.toStdString() << " said: " << s->output().toStdString();
        EXPECT_EQ(int(running.size()), r.laterRuns);
        EXPECT_EQ(refused, r.laterRefused);
        EXPECT_EQ(handedOver, laterEnd - r.laterRefused);
        if (r.first == First::Quitting)
            EXPECT_EQ(first->status, 0) << "the quitting program";
        if (r.first == First::Runs)
            running.push_back(first);
        // One program runs (none where every start ends), and it serves a later start of its
        // user.
        const size_t runners = (r.first == First::Runs ? 1u : 0u) + size_t(r.laterRuns);
        if (running.size() != runners) {
            ADD_FAILURE() << running.size() << " programs run on the folder";
            endAll();
            continue;
        }
        for (auto& s : starts)
            if (running.empty() || s.get() != running.front())
                EXPECT_FALSE(s->alive()) << s->what.toStdString() << " runs";
        if (!running.empty()) {
            const As runnerAs = running.front() == first ? r.firstAs : As::Me;
            if (r.reachable) {
                Start& probe = start(QStringLiteral("a probe"), {}, runnerAs);
                waitForEnds({&probe}, 1);
                EXPECT_EQ(probe.status, 0) << "the probe: " << probe.output().toStdString();
            }
            EXPECT_TRUE(running.front()->alive());
            EXPECT_TRUE(endsWithStatusZero(*running.front(), SIGTERM));
        }

        // Nothing of the lock is left: what stood before (an earlier version's folder on a
        // read-only disk) stays as it was.
        standing.clear();
        const QStringList left = lockEntries({otherRuntime, missing});
        EXPECT_EQ(left.join(u'\n').toStdString(),
                  (r.prepare && r.preparedStays ? onDiskPrepared : onDiskBefore).join(u'\n').toStdString());
        starts.clear();
    }
}

// A run as root (with sudo) left the folder that holds the preference folder root's and
// private. The user's start says why it cannot go on, naming that folder and its owner, and
// what to do, on the terminal as in its message box; it still ends at a signal.
TEST_F(OneProgram, AFolderOfAnotherUsersInTheWayIsSaidWithWhatToDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program of another user";
    buildDatabase();
    quitApp();
    prepareFolders();
    openToNobody();
    const QString maker = QFileInfo(editionPrefsDir()).path();
    ASSERT_TRUE(QDir().mkpath(editionPrefsDir()));
    ASSERT_EQ(::chmod(QFile::encodeName(maker).constData(), 0700), 0);

    Start& s = start(QStringLiteral("a start of nobody's"), {}, As::Nobody);
    const QByteArray said = QStringLiteral("The folder \"%1\" belongs to another user (root), and you may not enter it. "
                                           "Give it back to yourself with \"sudo chown -R %2: '%1'\", or remove it with "
                                           "\"sudo rm -r '%1'\"; then start the program again.\n")
                                .arg(maker, HandOver::userName(kNobody))
                                .toUtf8();
    const QDeadlineTimer deadline(kSettleMs);
    while (!s.output().contains(said) && s.alive() && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(s.output().contains(said)) << s.output().toStdString();
    EXPECT_FALSE(s.output().contains("could not be created")) << s.output().toStdString();
    // Its message box waits; a signal ends it.
    EXPECT_TRUE(endsWithStatusZero(s, SIGTERM));
    // Nothing was made in the other user's folder.
    EXPECT_EQ(QDir(maker).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(editionPrefsDir()).fileName()});
}

// The preference folder moved away, or deleted, while the program runs, and a start makes a
// new one: that start runs on the new folder (the first program's lock stays on its own), and
// the first program's quit writes nothing into the new folder; it says why on its terminal.
TEST_F(OneProgram, AFolderReplacedUnderTheProgramTakesNoneOfItsWrites)
{
    buildDatabase();
    quitApp();
    const QString aside = tmp.filePath(QStringLiteral("prefs-aside"));
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "moved away");
        for (const QString& f : {prefsDir(), supportDir(), home(), runtime(), temporary(), aside})
            QDir(f).removeRecursively();
        QDir().mkpath(prefsDir());
        QDir().mkpath(supportDir());
        prepareFolders();
        // Each program's start-up (its folder made, its store read) is done once its window
        // is there.
        Start& first = start(QStringLiteral("the first start"));
        ASSERT_TRUE(windowComesUp(first));
        const QDeadlineTimer written(kSettleMs);
        while (!QFileInfo::exists(prefsFile()) && !written.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(QFileInfo::exists(prefsFile())) << "the first program's preference file";
        // A deletion meets the program's own writes while its start-up ends (a file it makes
        // between the listing and the folder's removal): it is tried again until the folder goes.
        const QDeadlineTimer gone(kSettleMs);
        bool replaced = false;
        while (!(replaced = deleted ? QDir(editionPrefsDir()).removeRecursively() : QDir().rename(editionPrefsDir(), aside))
               && !gone.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(replaced);
        Start& second = start(QStringLiteral("a start on the new folder"));
        ASSERT_TRUE(windowComesUp(second));
        auto identity = [this] {
            struct stat st{};
            return ::stat(QFile::encodeName(prefsFile()).constData(), &st) == 0 ? std::to_string(st.st_ino) : std::string("none");
        };
        // The new folder's program ends first, its file written; the first one's quit then
        // leaves that file as it is.
        EXPECT_TRUE(first.alive());
        EXPECT_TRUE(endsWithStatusZero(second, SIGTERM));
        const std::string before = identity();
        EXPECT_TRUE(endsWithStatusZero(first, SIGTERM));
        EXPECT_EQ(identity(), before) << "the first program wrote into the new folder";
        EXPECT_TRUE(first.output().contains("was moved, replaced or deleted while the program ran"))
            << first.output().toStdString();
        endAll();
    }
}

// A quit on a full disk ends in order: status 0, the failed write said on the terminal, every file
// of the preference folder as it was. A program that waits in the start-up box saying that the
// settings cannot be saved (a later start handed over to it meanwhile or not) takes the signal
// there and ends start-up at once: its main window never opens (a first run writes no link
// pages).
TEST_F(OneProgram, AQuitOnAFullDiskEndsInOrderWithTheOldFilesKept)
{
    struct Row
    {
        const char* state;
        bool used;         // an earlier run left its files
        bool fullAtStart;  // else the disk fills once the program runs
        bool handedOver;   // a later start is handed over to it first
    };
    const Row rows[] = {
        {"a first run on a full disk", false, true, false},
        {"a first run on a full disk, a later start handed over to it", false, true, true},
        {"a used folder on a full disk, a later start handed over to it", true, true, true},
        {"a used folder, the disk full once the program runs", true, false, false},
    };
    buildDatabase();
    quitApp();
    const QString links = supportDir() + QStringLiteral("/Nuvrik/Japanese-English Dict/Links");
    // The files of the preference folder, with their bytes (the user's lock file, empty, and the
    // running program's socket are none of them).
    auto prefsFiles = [this] {
        std::map<QString, QByteArray> files;
        const QDir folder(editionPrefsDir());
        for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (name != FolderLock::userLockName() && name != SingleInstance::socketFileName())
                files[name] = fileBytes(folder.filePath(name));
        return files;
    };
    auto listed = [](const std::map<QString, QByteArray>& files) {
        std::string names;
        for (const auto& [name, bytes] : files)
            names += name.toStdString() + " (" + std::to_string(bytes.size()) + " bytes) ";
        return names;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        for (const QString& f : {prefsDir(), supportDir(), home(), runtime(), temporary()})
            QDir(f).removeRecursively();
        QDir().mkpath(prefsDir());
        QDir().mkpath(supportDir());
        prepareFolders();
        const std::unique_ptr<Mount> mount = Mount::small(prefsDir());
        if (!mount)
            GTEST_SKIP() << "this machine cannot mount a small file system";
        QDir().mkpath(editionPrefsDir());
        if (r.used) {
            Start& earlier = start(QStringLiteral("an earlier run"));
            ASSERT_TRUE(comesUp(earlier));
            ASSERT_TRUE(endsWithStatusZero(earlier, SIGTERM));
            ASSERT_TRUE(QFileInfo::exists(prefsFile()));
        }
        if (r.fullAtStart)
            fill(prefsDir());
        std::map<QString, QByteArray> before = prefsFiles();

        Start& program = start(QStringLiteral("the program"));
        ASSERT_TRUE(comesUp(program));
        if (r.handedOver) {
            Start& later = start(QStringLiteral("a later start"));
            waitForEnds({&later}, 1);
            EXPECT_EQ(later.status, 0) << later.output().toStdString();
        }
        if (!r.fullAtStart) {
            ASSERT_TRUE(windowComesUp(program));   // its start-up's writes done
            fill(prefsDir());
            before = prefsFiles();
        }
        EXPECT_TRUE(endsWithStatusZero(program, SIGTERM));
        const QByteArray said = program.output();
        EXPECT_TRUE(said.contains("could not be saved") && said.contains("Preferences_02") && said.contains("No space left on device"))
            << said.toStdString();
        const std::map<QString, QByteArray> after = prefsFiles();
        EXPECT_TRUE(after == before) << "before: " << listed(before) << "after: " << listed(after);
        if (!r.used)
            EXPECT_FALSE(QFileInfo::exists(links)) << "start-up went on to the main window";
        endAll();
    }
}
