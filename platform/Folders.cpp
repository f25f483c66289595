#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString fromEnv(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString() : QDir::cleanPath(QDir(v).absolutePath());
}

} // namespace

QString Folders::preferencesFolder()
{
    const QString env = fromEnv("DICT_PREFS_DIR");
    if (!env.isEmpty())
        return env;
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString Folders::applicationSupportFolder()
{
    const QString env = fromEnv("DICT_SUPPORT_DIR");
    if (!env.isEmpty())
        return env;
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString Folders::resourcesFolder()
{
    const QString env = fromEnv("DICT_RESOURCES_DIR");
    if (!env.isEmpty())
        return env;
    if (QCoreApplication::instance()) {
        const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../resources"));
        if (QFileInfo(beside).isDir())
            return beside;
    }
#ifdef DICT_RESOURCES_BUILD_DIR
    return QDir::cleanPath(QStringLiteral(DICT_RESOURCES_BUILD_DIR));
#else
    return QString();
#endif
}

bool Folders::makeFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makeFolder(parent))
        return false;
    return ::mkdir(QFile::encodeName(clean).constData(), S_IRWXU) == 0 || (errno == EEXIST && QFileInfo(clean).isDir());
}
