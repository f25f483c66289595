#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

// A stand-in mail program: in a temporary folder, it writes its process id to "pid" beside
// itself and starts a child that sleeps (its id in "child"); it then waits for the child, never
// returning, or, with Ends::AtOnce, exits with status 0 and leaves the child behind.
class HangingMail
{
public:
    enum class Ends { Never, AtOnce };

    explicit HangingMail(Ends ends = Ends::Never)
    {
        QFile script(program());
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write("#!/bin/sh\n"
                     "d=$(dirname \"$0\")\n"
                     "echo $$ > \"$d/pid.part\" && mv \"$d/pid.part\" \"$d/pid\"\n"
                     "sleep 600 </dev/null >/dev/null 2>&1 &\n"
                     "echo $! > \"$d/child.part\" && mv \"$d/child.part\" \"$d/child\"\n");
        script.write(ends == Ends::Never ? "wait\n" : "exit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ~HangingMail()
    {
        // Left over only when a test failed.
        for (const qint64 id : {childPid(), pid()})
            if (!isGone(id))
                ::kill(pid_t(id), SIGKILL);
    }

    QString program() const { return m_dir.filePath(QStringLiteral("mail")); }

    // The process ids of the program and its child once both have started; 0 before.
    qint64 pid() const { return idIn("pid"); }
    qint64 childPid() const { return idIn("child"); }
    bool running() const { return pid() > 0 && childPid() > 0; }

    // Neither the program nor its child is left (a zombie waiting for a parent that never
    // reaps it counts as gone).
    bool gone() const { return isGone(pid()) && isGone(childPid()); }

    static bool isGone(qint64 id)
    {
        if (id <= 0)
            return true;
        if (::kill(pid_t(id), 0) != 0)
            return errno == ESRCH;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray s = stat.readAll();
        const qsizetype close = s.lastIndexOf(')');
        return close >= 0 && s.mid(close + 2, 1) == "Z";
    }

private:
    qint64 idIn(const char* name) const
    {
        QFile f(m_dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }

    QTemporaryDir m_dir;
};
