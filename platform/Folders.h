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

    // Makes the folder at path with every missing folder above it, each readable, writable
    // and searchable by the user alone (0700), as the base-directory rules ask; folders that
    // are there already stay as they are. Whether the folder is there now.
    static bool makeFolder(const QString& path);
    // Where a folder of another user's stands in the way of the folder at path (a run of the
    // program as that user, with sudo say, made it): this user may not enter it, or may not
    // make the next folder in it, or it is the folder at path and this user may not use it. Why,
    // naming that folder and its owner; what to do in whatToDo. A command is suggested only for
    // a folder of the program's own, one below ownFrom (the user's folder the program makes its
    // folders in); a folder at or above it is not the program's to change, and what to do says
    // so. Empty when no such folder is in the way.
    static QString othersFolderInTheWay(const QString& path, const QString& ownFrom, QString* whatToDo);
    // path quoted for a POSIX shell: one word whatever it holds.
    static QString shellQuoted(const QString& path);
};
