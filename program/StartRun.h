#pragma once
// What start-up's steps hand on to later ones, and the steps and bindings kept in files of their
// own (the folders, the preference store, the menu actions).
#include "platform/FolderHandle.h"
#include "platform/Speech.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class App;
class MainWindow;

namespace StartupNames {
inline constexpr char kMakerFolder[] = "Nuvrik";
inline constexpr char kStartupFile[] = "Application Startup Settings Intel";
// Set once start-up has made the preference store; shut-down stores and writes only then.
inline constexpr char kStartedProperty[] = "dictStartupDone";
// Set while the database engine runs (from step 6 to shut-down).
inline constexpr char kEngineProperty[] = "dictEngineStarted";

inline QString key(const char* k)
{
    return QString::fromLatin1(k);
}
} // namespace StartupNames

// What start-up's steps hand on to later ones.
struct StartRun
{
    App& app;
    // The identity of the preference folder the program locked, and that folder held open
    // (empty and invalid without the lock).
    const QByteArray& lockedFolder;
    const FolderHandle& lockedPrefs;
    // The support folder, held from the start of start-up on; when it was not there then, the
    // deepest folder of its path that was, and the names below it to make (supportMissing),
    // until the folders' step has made it.
    FolderHandle& supportFolder;
    QStringList& supportMissing;

    FolderHandle prefsFolder;
    MainWindow* window = nullptr;
    bool firstRun = false;
    // The main window's speech channel, made with the first run's settings.
    std::unique_ptr<SpeechChannel> firstRunChannel;
};

namespace StartSteps {
// 9. Folders (StartupFolders.cpp).
bool prepareFolders(StartRun& r);
// 10. Preference store (StartupPreferences.cpp).
bool openPreferences(StartRun& r);
// The application menu's handlers and enabler (AppMenuActions.cpp).
void bindApplicationMenuHandlers(App* app);
} // namespace StartSteps
