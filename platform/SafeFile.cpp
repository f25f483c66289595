#include "platform/SafeFile.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SafeFile::ReadResult SafeFile::readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out)
{
    out->clear();
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked on the open
    // descriptor so that nothing can swap the file in between.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        struct stat st;
        return ::lstat(native.constData(), &st) != 0 ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    // The size may have changed since fstat: read one byte past the limit to notice growth.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ReadResult::Failed;
    if (bytes.size() > maxBytes)
        return ReadResult::TooLarge;
    *out = std::move(bytes);
    return ReadResult::Ok;
}

bool SafeFile::writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("a folder stands at %1").arg(path));
    QSaveFile save(path);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly))
        return fail(save.errorString());
    // QSaveFile::commit() can report success after a failed write: check everything first.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = save.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != bytes.size() || !save.flush() || save.error() != QFileDevice::NoError) {
        const QString why = save.errorString();
        save.cancelWriting();
        return fail(why);
    }
    if (!save.commit())
        return fail(save.errorString());
    return true;
}
