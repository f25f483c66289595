#pragma once
#include <QString>

// The system folders the program uses. Each can be overridden by an environment variable:
// DICT_PREFS_DIR, DICT_SUPPORT_DIR, DICT_RESOURCES_DIR.
class Folders
{
public:
    // The user's preferences folder (XDG config home, e.g. ~/.config).
    static QString preferencesFolder();
    // The user's application-support folder (XDG data home, e.g. ~/.local/share).
    static QString applicationSupportFolder();
    // The program's resources folder: "resources" beside the executable's folder, else the
    // build tree's resources folder.
    static QString resourcesFolder();
    // The user's private folder for run-time files such as locks and sockets: the XDG runtime
    // folder when it is a folder of the user's own that nobody else may enter (mode 0700),
    // else "dictionary_app-<uid>" in the temporary folder, made so or found so. Empty when
    // neither can be trusted.
    static QString runtimeFolder();
    // True when `path` itself (not a link to it) is a folder owned by this user with no access
    // for anyone else.
    static bool isPrivateFolder(const QString& path);
};
