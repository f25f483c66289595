/*
 * Works out the program's preferences, support and resources folders, makes folders, and explains
 * which other user's folder blocks a path. Each folder lookup first takes an environment variable,
 * made absolute and cleaned, and otherwise falls back to Qt's standard writable locations or a
 * resources folder beside the executable. makeFolder makes each missing parent first by recursing
 * upward, then makes the folder itself. othersFolderInTheWay walks the path down from the root and
 * stops at the first existing folder that is owned by another user and lacks the access needed.
 * shellQuoted builds the path word in the command it suggests.
 */
#include "platform/Folders.h"

#include "platform/HandOver.h"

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
    // An unset or empty variable gives an empty string, which callers take as "not set"; a
    // relative value is resolved against the current directory.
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
    // applicationDirPath needs an application object, so without one the check beside the
    // executable is skipped.
    if (QCoreApplication::instance()) {
        // For example, an executable in /opt/dict/bin gives /opt/dict/resources.
        const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../resources"));
        if (QFileInfo(beside).isDir())
            return beside;
    }
#ifdef DICT_RESOURCES_BUILD_DIR
    return QDir::cleanPath(QStringLiteral(DICT_RESOURCES_BUILD_DIR));
#else
    // Empty when there is no folder beside the executable and no build folder was compiled in.
    return QString();
#endif
}

bool Folders::makeFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // At the root the parent equals the path ("/"), which ends the recursion.
    if (parent != clean && !makeFolder(parent))
        return false;
    // EEXIST still counts as success when a folder is there, such as one another process made
    // after the isDir check.
    return ::mkdir(QFile::encodeName(clean).constData(), S_IRWXU) == 0 || (errno == EEXIST && QFileInfo(clean).isDir());
}

QString Folders::shellQuoted(const QString& path)
{
    QString quoted = path;
    // Each ' becomes '\'' (close the quote, an escaped quote, reopen it), so it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString Folders::othersFolderInTheWay(const QString& path, const QString& ownFrom, QString* whatToDo)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QString own = QDir::cleanPath(QDir(ownFrom).absolutePath());
    // Checks each prefix in turn: for /home/a/b that is /home, then /home/a, then /home/a/b.
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        folder += u'/' + parts.at(i);
        const QByteArray name = QFile::encodeName(folder);
        struct stat st{};
        if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QString();   // missing (made below), or no folder: no other user's doing
        const bool last = i == parts.size() - 1;
        // Only ENOENT counts as missing; a failure for any other reason asks for search access
        // only.
        const bool nextMissing = !last && ::access(QFile::encodeName(folder + u'/' + parts.at(i + 1)).constData(), F_OK) != 0
                              && errno == ENOENT;
        // Every folder on the way is entered; the last is used whole; the one a folder is made in
        // takes new folders.
        const int needed = last ? R_OK | W_OK | X_OK : nextMissing ? W_OK | X_OK : X_OK;
        if (st.st_uid == ::geteuid() || ::access(name.constData(), needed) == 0)
            continue;
        const QString native = QDir::toNativeSeparators(folder);
        const QString owner = HandOver::userName(st.st_uid);
        // A folder counts as the program's only when it is strictly below ownFrom, and ownFrom is
        // not "/", which would put every folder below it.
        const bool programs = !ownFrom.isEmpty() && folder.startsWith(own + u'/') && own != QLatin1String("/");
        if (whatToDo)
            *whatToDo = programs ? QStringLiteral("Give it back to yourself with \"sudo chown -R %1: %2\", or remove it "
                                                  "with \"sudo rm -r %2\"; then start the program again.")
                                       .arg(HandOver::userName(::geteuid()), shellQuoted(native))
                                 : QStringLiteral("It is not a folder of the program's: only its owner or the "
                                                  "administrator can let you use it.");
        const bool entered = ::access(name.constData(), X_OK) == 0;
        return QStringLiteral("The folder \"%1\" belongs to another user (%2), and you may not %3")
            .arg(native, owner,
                 !entered ? QStringLiteral("enter it") : last ? QStringLiteral("change it") : QStringLiteral("make folders in it"));
    }
    return QString();
}
