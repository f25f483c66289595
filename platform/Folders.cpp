#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool Folders::isPrivateFolder(const QString& path)
{
    struct stat st{};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString Folders::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    // A folder of the user's own in the shared temporary folder. Someone else may have made
    // that name first (or put a link there): it is used only when it is the user's and private.
    const QString own = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/dictionary_app-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    return isPrivateFolder(own) ? own : QString();
}
