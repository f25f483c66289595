#pragma once
// What a test's process says on the terminal, and what a folder holds.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

// While alive, what the process writes to stderr is kept: through a pipe, which no file-size
// limit cuts short.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_saved = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
        m_reader = std::thread([this, fd = ends[0]] {
            char bytes[4096];
            for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) != 0;)
                if (n > 0)
                    m_bytes.append(bytes, n);
                else if (errno != EINTR)
                    break;
            ::close(fd);
        });
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        return QString::fromLocal8Bit(m_bytes);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);   // the pipe's last writing end: its reader ends
        ::close(m_saved);
        m_saved = -1;
        m_reader.join();
    }
    int m_saved = -1;
    QByteArray m_bytes;
    std::thread m_reader;
};

// What the terminal shows while act runs.
inline QString terminalDuring(const std::function<void()>& act)
{
    StderrCapture capture;
    act();
    return capture.text();
}

// Every name in folder, hidden ones too.
inline QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
