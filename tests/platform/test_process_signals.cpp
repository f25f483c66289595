#include "platform/ProcessSignals.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A termination signal reaches the event loop as requested(); the handler only writes to the
// pipe, so the request arrives after the signal, on this thread. The earlier handling comes
// back when the object goes.
TEST(QuitSignals, EachSignalArrivesAsARequest)
{
    for (int number : QuitSignals::defaultSignals()) {
        struct sigaction before {};
        ::sigaction(number, nullptr, &before);
        std::signal(number, SIG_DFL);   // as the program starts, whatever this test run inherited
        {
            QuitSignals watcher;
            ASSERT_TRUE(watcher.isActive()) << number;
            QList<int> requested;
            QEventLoop loop;
            QObject::connect(&watcher, &QuitSignals::requested, &loop, [&](int n) {
                requested.append(n);
                loop.quit();
            });
            bool guardEnded = false;
            QTimer::singleShot(10000, &loop, [&] {
                guardEnded = true;
                loop.quit();
            });
            ASSERT_EQ(::raise(number), 0);
            EXPECT_TRUE(requested.isEmpty()) << number;   // nothing runs inside the handler
            loop.exec();
            EXPECT_FALSE(guardEnded) << number;
            EXPECT_EQ(requested, QList<int>{number});
        }
        struct sigaction after {};
        ::sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << number;
        ::sigaction(number, &before, nullptr);
    }
}

// A signal the program was started ignoring (nohup, a background job) stays ignored.
TEST(QuitSignals, ASignalIgnoredAtStartStaysIgnored)
{
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    std::signal(SIGHUP, SIG_IGN);
    {
        QuitSignals watcher;
        EXPECT_TRUE(watcher.isActive());
        struct sigaction now {};
        ::sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_IGN);
        EXPECT_NE(now.sa_handler, SIG_DFL);
    }
    ::sigaction(SIGHUP, &before, nullptr);
}

// In a process that ignores the file-size signal as the program does at start, a write beyond
// its file-size limit fails as on a full disk: the writer reports it and keeps the old file,
// and the process is not killed.
TEST(ProcessSignalsFileSize, OverLimitWriteFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(SafeFile::writeFile(path, "old bytes"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        ProcessSignals::ignoreFileSizeLimit();
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 100;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        QString error;
        const bool written = SafeFile::writeFile(path, QByteArray(4096, 'x'), &error);
        QFile f(path);
        const bool kept = f.open(QIODevice::ReadOnly) && f.readAll() == "old bytes";
        ::_exit(written ? 11 : error.isEmpty() ? 12 : kept ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);   // 11 written, 12 no reason, 13 old file lost
}

// Once the program's end has come, a termination signal lets the end's writes finish: within
// the limit it passes, after it the signal ends the process at once, though a file being
// written and renamed into place ends first (never a new file left beside the old one). Each
// case runs in a child that reports on a pipe how far it came.
TEST(QuitSignals, AtTheEndASignalLetsTheWritesFinish)
{
    enum class Step { WithinTheLimit, AfterTheLimit, AfterTheLimitDuringAWrite };
    const struct
    {
        const char* name;
        int number;
        Step step;
        const char* reported;   // the child's marks before it ended (or its last, 'z')
    } cases[] = {
        {"SIGHUP within the limit", SIGHUP, Step::WithinTheLimit, "az"},
        {"SIGINT within the limit", SIGINT, Step::WithinTheLimit, "az"},
        {"SIGTERM within the limit", SIGTERM, Step::WithinTheLimit, "az"},
        {"SIGHUP after the limit, during a write", SIGHUP, Step::AfterTheLimitDuringAWrite, "ab"},
        {"SIGINT after the limit, during a write", SIGINT, Step::AfterTheLimitDuringAWrite, "ab"},
        {"SIGTERM after the limit", SIGTERM, Step::AfterTheLimit, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        int marks[2];
        ASSERT_EQ(::pipe(marks), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(marks[0]);
            auto mark = [&](char m) { [[maybe_unused]] const ssize_t n = ::write(marks[1], &m, 1); };
            std::signal(c.number, SIG_DFL);
            QuitSignals watcher;
            if (!watcher.isActive())
                ::_exit(10);
            if (c.step == Step::WithinTheLimit) {
                QuitSignals::endAtNext(600000);
                ::raise(c.number);
                mark('a');
                SafeFile::writeFile(path, "page");
            } else if (c.step == Step::AfterTheLimit) {
                QuitSignals::endAtNext(0);
                ::raise(c.number);
                mark('a');   // never
            } else {
                QuitSignals::endAtNext(0);
                {
                    const ProcessSignals::UnbrokenWrite write;
                    ::raise(c.number);
                    mark('a');
                    mark(SafeFile::writeFile(path, "page") ? 'b' : 'x');
                }
                mark('c');   // never: the signal ends the process as the write is over
            }
            mark('z');
            ::_exit(0);
        }
        ::close(marks[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        QByteArray reported;
        char m;
        while (::read(marks[0], &m, 1) == 1)
            reported.append(m);
        ::close(marks[0]);
        EXPECT_EQ(reported.toStdString(), std::string(c.reported));
        if (c.step == Step::WithinTheLimit) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number) << status;
        }
        if (c.step == Step::AfterTheLimit)
            continue;
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly) && written.readAll() == "page");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    }
}
