#include "platform/ProcessSignals.h"

#include "platform/SafeFile.h"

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
