// Times a later start's hand-over to the running program (SingleInstance::claim until it is
// handed over) while processes of the user's keep many files open, which a start that read
// every process's open files would have to read. Says how often a start read them.
//   bench_hand_over [--rounds=N] [--open-files=N]...   (default: 0, 20000 and 60000 files)
#include "benchmarks/BenchCases.h"
#include "platform/LockHolders.h"
#include "program/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Children that keep `count` files open between them until the object's end.
class OpenFiles
{
public:
    explicit OpenFiles(int count)
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const int each = int(qMin<rlim_t>(limit.rlim_max, 1 << 20)) - 64;
        for (int left = count; left > 0; left -= each) {
            int ready[2];
            if (::pipe(ready) != 0)
                return;
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(ready[0]);
                limit.rlim_cur = limit.rlim_max;
                ::setrlimit(RLIMIT_NOFILE, &limit);
                const int null = ::open("/dev/null", O_RDONLY);
                for (int i = 1; i < qMin(left, each); ++i)
                    ::dup(null);
                [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
                for (;;)
                    ::pause();
            }
            ::close(ready[1]);
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(ready[0], &byte, 1);
            ::close(ready[0]);
            m_children.push_back(child);
        }
    }
    ~OpenFiles()
    {
        for (const pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> m_children;
};

// One later start while this thread serves, as the running program's does: its seconds.
double handOver(const QString& folder, bool* handedOver)
{
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    double seconds = 0;
    std::thread start([&] {
        *handedOver = SingleInstance(folder).claim() == SingleInstance::Claim::HandedOver;
        seconds = double(timer.nsecsElapsed()) / 1e9;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    start.join();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 20;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--open-files=", 13) == 0)
            counts.push_back(std::atoi(argv[i] + 13));
    }
    if (counts.empty())
        counts = {0, 20000, 60000};
    QTemporaryDir folder;
    SingleInstance running(folder.path());
    if (running.claim(200) != SingleInstance::Claim::Alone) {
        std::fprintf(stderr, "the running program could not claim the folder\n");
        return 1;
    }
    running.setRunning();
    int failed = 0;
    std::printf("%-12s %-10s %-10s %s\n", "open files", "median s", "max s", "reads of every process");
    for (const int count : counts) {
        const OpenFiles files(count);
        std::vector<double> times;
        const int readsBefore = LockHolders::timesEveryProcessRead();
        for (int r = 0; r < rounds; ++r) {
            bool handedOver = false;
            times.push_back(handOver(folder.path(), &handedOver));
            failed += handedOver ? 0 : 1;
        }
        std::printf("%-12d %-10.4f %-10.4f %d\n", count, bench::median(times), *std::max_element(times.begin(), times.end()),
                    LockHolders::timesEveryProcessRead() - readsBefore);
    }
    if (failed)
        std::fprintf(stderr, "%d starts were not handed over\n", failed);
    return failed ? 1 : 0;
}
