// Start-up's folders: the preference and support folders made when missing, and what writes cut
// short left in them removed.
#include "program/App.h"
#include "program/StartRun.h"
#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "app/Globals.h"
#include "links/LinkPages.h"
#include "mainwindow/core/StartupPageFile.h"
#include "platform/Alerts.h"
#include "platform/FolderLock.h"
#include "platform/Folders.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace StartupNames;

namespace {

// Says that the folder at path cannot be used: another user's folder is in its way (inTheWay,
// with whatToDo), or it could not be made.
void sayFolderNotMade(const QString& path, const QString& inTheWay, const QString& whatToDo)
{
    const QString quoted = u'"' + QDir::toNativeSeparators(path) + u'"';
    const QString heading = inTheWay.isEmpty()                ? QStringLiteral("The folder %1 could not be created.").arg(quoted)
                          : inTheWay.contains(quoted + u' ') ? inTheWay + u'.'
                                                              : QStringLiteral("The folder %1 cannot be made: %2.").arg(quoted, inTheWay);
    std::fprintf(stderr, "%s\n", qPrintable(whatToDo.isEmpty() ? heading : heading + u' ' + whatToDo));
    Alerts::messageBox(heading, whatToDo, 0, Locales::kSorryNoAvailableDictsQuitBTN());
}

// A folder inside parent, made when missing; ownFrom is the user's folder the program makes its
// folders in. Empty when it cannot be made (already reported).
QString ensureFolder(const QString& parent, const QString& name, const QString& ownFrom)
{
    const QString path = QDir(parent).filePath(name);
    QString whatToDo;
    const QString inTheWay = Folders::othersFolderInTheWay(path, ownFrom, &whatToDo);
    if (inTheWay.isEmpty() && Folders::makeFolder(path))
        return path;
    sayFolderNotMade(path, inTheWay, whatToDo);
    return QString();
}

// The support folder: held since start-up began when it was there then (through whatever
// symbolic links its path held); else made from the deepest folder of its path that was there,
// one folder at a time, each made in the one above as held and opened from it without following
// a symbolic link, and held as made wherever its path leads meanwhile.
bool makeSupportFolder(StartRun& r)
{
    if (r.supportFolder.isValid() && r.supportMissing.isEmpty())
        return true;
    const QString path = App::editionSupportFolder();
    QString whatToDo;
    const QString inTheWay = Folders::othersFolderInTheWay(path, Folders::applicationSupportFolder(), &whatToDo);
    FolderHandle folder = inTheWay.isEmpty() ? r.supportFolder.reopen() : FolderHandle();
    for (const QString& name : std::as_const(r.supportMissing)) {
        if (!folder.isValid())
            break;
        folder = folder.makeSubfolder(name);
    }
    if (!inTheWay.isEmpty() || !folder.isValid()) {
        sayFolderNotMade(!inTheWay.isEmpty() || folder.path().isEmpty() ? path : folder.path(), inTheWay, whatToDo);
        return false;
    }
    r.supportFolder = std::move(folder);
    r.supportMissing.clear();
    return true;
}

// 9a. The preference and support folders, made when missing; the preference folder must be the
// one locked at start-up, not one that took its place since (the lock stays there).
bool makeFolders(StartRun& r)
{
    const QString dictFolder = QFileInfo(App::editionPreferencesFolder()).fileName();
    const QString prefsBase = Folders::preferencesFolder();
    const QString makerPrefs = ensureFolder(prefsBase, QString::fromLatin1(kMakerFolder), prefsBase);
    if (makerPrefs.isEmpty())
        return false;
    r.app.EIFolder = ensureFolder(makerPrefs, dictFolder, prefsBase);
    if (r.app.EIFolder.isEmpty())
        return false;
    if (!r.lockedFolder.isEmpty() && FolderLock::identityOf(r.app.EIFolder) != r.lockedFolder) {
        App::showMessageBox(QStringLiteral("The preference folder \"%1\" was moved, replaced or deleted while the "
                                           "program started.").arg(QDir::toNativeSeparators(r.app.EIFolder)),
                            QString(), 0, Locales::kSorryNoAvailableDictsQuitBTN());
        return false;
    }
    // The start-up page and the link pages go only into the support folder held from now on.
    r.app.EIFolder2 = App::editionSupportFolder();
    if (!makeSupportFolder(r))
        return false;
    // The store reads and writes only in the folder the program locked, wherever its path leads
    // later (without a lock, the folder at its path now).
    r.prefsFolder = r.lockedPrefs.isValid() ? FolderHandle::reopen(r.lockedPrefs.fd(), r.app.EIFolder)
                                            : FolderHandle::open(r.app.EIFolder);
    return true;
}

// 9b. New files of writes cut short (a crash, a power cut, an end in the middle of a write)
// beside the program's own files go, and beside the files of its own that they link to, and so
// does a link tree a first run was cut in the middle of; this is the only instance running on them.
void removeLeftoversOfCutWrites(StartRun& r)
{
    NuvrikPrefs::removeLeftovers(r.prefsFolder, key(PrefKeys::kFileName), key(PrefKeys::kVersion));
    StartupPageFile(r.supportFolder.reopen(), QString::fromLatin1(kStartupFile), QString(), 0).removeLeftovers();
    LinkPages(r.supportFolder.reopen(), Globals::kAppType2(), &Catalogue::textPage).finishCutWrites();
}

// The per-edition folder's path inside parent.
QString editionFolderIn(const QString& parent)
{
    return QDir(parent).filePath(QString::fromLatin1(kMakerFolder) + u'/' + AppTypeConst().DictTypeE + QStringLiteral(" Dict"));
}

} // namespace

bool StartSteps::prepareFolders(StartRun& r)
{
    if (!makeFolders(r))
        return false;
    removeLeftoversOfCutWrites(r);
    return true;
}

QString App::editionPreferencesFolder()
{
    return editionFolderIn(Folders::preferencesFolder());
}

QString App::editionSupportFolder()
{
    return editionFolderIn(Folders::applicationSupportFolder());
}

void App::findSupportFolder()
{
    // The start-up page and the link pages go only into the support folder found now, or into
    // the one the folders' step makes below the deepest folder of its path found now.
    m_supportFolder = FolderHandle::openDeepest(editionSupportFolder(), &m_supportMissing);
}
