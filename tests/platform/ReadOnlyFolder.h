#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

// While alive, the calling thread can add no entry to the folder, as on a read-only disk: the
// folder loses its write permission and, where the process runs as root (which writes such a
// folder all the same), the thread's file accesses are checked as those of the user nobody,
// which also leaves root's file capabilities out for them (setfsuid, of this thread alone).
// The folder stays open to everyone for reading; what is read in it must be readable by all.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder) : m_path(QFile::encodeName(folder))
    {
        struct stat st {};
        if (::stat(m_path.constData(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        m_chmodded = ::chmod(m_path.constData(), 0555) == 0;
        if (::geteuid() == 0) {
            m_fsuid = uid_t(::setfsuid(kNobody));
            m_switched = uid_t(::setfsuid(uid_t(-1))) == kNobody;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_switched)
            ::setfsuid(m_fsuid);
        if (m_chmodded)
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether the folder can be listed and refuses a new entry.
    bool active() const
    {
        DIR* dir = ::opendir(m_path.constData());
        if (!dir)
            return false;
        ::closedir(dir);
        const QByteArray probe = m_path + "/.read-only-probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.constData());
            return false;
        }
        return errno == EACCES;
    }

private:
    static constexpr uid_t kNobody = 65534;
    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_chmodded = false;
    uid_t m_fsuid = 0;
    bool m_switched = false;
};
