#pragma once

#include "platform/FolderHandle.h"
#include "platform/SafeFile.h"
#include "settings/PrefValue.h"
#include "settings/PrefsError.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <map>
#include <memory>

// How the constructor's read of the preference file ended.
enum class PrefsReadResult {
    NoFile,      // no file (first run): empty store, no backup made
    Loaded,      // the store's section was read; backup made
    NoSection,   // a sound file without this version's section: empty store; backup made
    Damaged,     // damaged file: deleted (set aside when it is no regular file, too large or
                 // unreadable: setAsidePath()), a sound backup restored in its place; the
                 // caller must show Locales::kErrorPref and quit. The store is empty and never
                 // writes.
    DamagedSetAside,  // damaged file and damaged backup: both renamed (setAsidePath(),
                      // backupSetAsidePath(); earlier damaged files are kept) and the
                      // store is empty and writable: the caller shows the message and starts
                      // as a first run.
    Unreplaceable,    // no preference file can be read nor put in the file's place: a folder
                      // stands there, or what is there is not to be deleted (it cannot be read,
                      // or its backup is damaged too) and cannot be set aside; it stays, and so
                      // does the backup. The store holds the sound backup's values, if any, and
                      // never writes; the caller tells the user that changes to the settings
                      // cannot be saved.
};

// The preference store: typed values by string key, kept in one section (named by the
// version string) of a file that may hold the sections of other versions too.
//
// File: sections of records back to back from offset 0, then a directory (per section: name
// length byte, name, Int32 end offset), the last 4 bytes being the directory's offset; all
// numbers big-endian. Keys, String values and section names are Mac OS Roman passed through
// the self-inverse byte transform scrambleKey; strings in string lists are plain UTF-8.
// The backup copy is the file's path + " 2", with the file's permissions.
//
// Thread-safe for single calls; the list objects handed out are shared, not locked.
class NuvrikPrefs
{
public:
    static constexpr int kMaxKeyBytes = 255;
    static constexpr int kMaxStringBytes = 32767;
    // Files beyond this size are not read (the store's values take a small part of it).
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The file fileName in the open folder: every read, write, backup, set-aside and removal of
    // the store goes into that very folder (the one the program locked), wherever its path
    // leads meanwhile.
    NuvrikPrefs(FolderHandle folder, const QString& fileName, const QString& version);
    // The file at filePath, in its folder as the path reaches it when the store is made.
    NuvrikPrefs(const QString& filePath, const QString& version);
    // Like the above; when this version has no values, takes those of olderVersion's section,
    // sets Imported() and writes them at once as this version's section.
    NuvrikPrefs(const QString& filePath, const QString& version, const QString& olderVersion);
    // Writes when values changed since the last write (never when the file was damaged);
    // never throws.
    ~NuvrikPrefs();

    NuvrikPrefs(const NuvrikPrefs&) = delete;
    NuvrikPrefs& operator=(const NuvrikPrefs&) = delete;

    // Rewrites this store's section (moved to the end), keeps other sections byte for byte,
    // drops empty ones; atomic replace in the store's folder. Returns false (see lastError()) on
    // failure, always for a store whose file was damaged, and once the folder at the file's
    // folder's path is no longer the store's folder (moved, replaced or deleted); a folder moved
    // or replaced while the write is under way takes nothing: the write stays in the store's.
    // A symbolic link in the file's place is written through only to a sound preference file;
    // any other link is itself replaced (likewise the backup's). A replaced file stays writable
    // by its owner.
    bool writeToFile();
    QString lastError() const;
    // Whether writeToFile() could replace the file now: a trial write of the store's bytes
    // beside it (false for a store that never writes, a folder that takes no new file, a full
    // disk or a file-size limit; see lastError()).
    bool canSave();

    // Typed getters; a missing key gives 0, 0.0, "", false. Int32 reads as String in decimal
    // digits and as Double exactly. A list value asked of a scalar getter throws PrefsError.
    qint32 getIntValue(const QString& key) const;
    double getDblValue(const QString& key) const;
    QString getStrValue(const QString& key) const;
    bool getBoolValue(const QString& key) const;
    // The stored date (local time); now, not stored, when missing; PrefsError for another kind.
    QDateTime getDateValue(const QString& key) const;
    PrefDate getPrefDateValue(const QString& key) const;
    // The stored list itself (changes to it reach the store without marking it changed);
    // a new empty list, not stored, when missing; PrefsError for another kind.
    std::shared_ptr<PrefsIntArray> getIntArrValue(const QString& key) const;
    std::shared_ptr<PrefStringArray> getStringArrValue(const QString& key) const;
    // The stored value of any kind; PrefsError when the key is missing.
    PrefValue getVariantValue(const QString& key) const;
    bool hasKey(const QString& key) const;

    // Stores a value, replacing any earlier one of any kind, and marks the store changed.
    // Returns false, storing nothing, for a key that is not Mac OS Roman or is longer than
    // 255 bytes. A String value is kept as it will be stored: characters outside Mac OS Roman
    // become '?', and it is cut to 32767 bytes.
    bool setValue(const QString& key, qint32 value);
    bool setValue(const QString& key, double value);
    bool setValue(const QString& key, bool value);
    bool setValue(const QString& key, const QString& value);
    bool setValue(const QString& key, const char* value) { return setValue(key, QString::fromUtf8(value)); }
    bool setValue(const QString& key, const QDateTime& value);
    bool setValue(const QString& key, PrefDate value);
    bool setValue(const QString& key, std::shared_ptr<PrefsIntArray> value);
    bool setValue(const QString& key, std::shared_ptr<PrefStringArray> value);
    bool setVariantValue(const QString& key, const PrefValue& value);

    void removeValue(const QString& key);
    void removeAllValues();
    bool isEmpty() const;  // no key: a first run
    QStringList keys() const;

    QString getFolderItem() const { return m_file; }  // the file's path
    // Whether a regular file (through a link) is at the file's name in the store's folder.
    bool hasFile() const;
    // Where the store's folder is now when its path no longer leads to it (moved while the
    // program ran); "" while it is in its place (or gone without a trace).
    QString folderMovedTo() const;
    QString version() const { return m_version; }
    bool changed() const;
    bool Imported() const { return m_imported; }

    PrefsReadResult readResult() const { return m_readResult; }
    bool isDamaged() const { return m_readResult == PrefsReadResult::Damaged; }
    // After a damaged read: whether a backup existed and was put in the file's place.
    bool backupRestored() const { return m_backupRestored; }
    QString backupPath() const { return backupPathOf(m_file); }
    static QString backupPathOf(const QString& filePath) { return filePath + QStringLiteral(" 2"); }
    // Where a damaged file is kept aside: one that is no regular file, too large or unreadable,
    // and any damaged file whose backup is damaged too. The first takes " (damaged)", later ones
    // " (damaged 2)", " (damaged 3)"... up to kMaxSetAside, so that none replaces an earlier one.
    static constexpr int kMaxSetAside = 100;
    static QString damagedPath(const QString& path, int n = 1);
    // After a damaged read: where the file was set aside ("" when it was deleted or left).
    QString setAsidePath() const { return m_setAside; }
    // After DamagedSetAside: where the backup was set aside.
    QString backupSetAsidePath() const { return m_backupSetAside; }

    // Removes the new files that writes cut short left beside the file fileName in folder and
    // its backup, and beside the files they end at when they are symbolic links that the store
    // writes through (SafeFile::removeLeftovers). Only while no store writes to them.
    static int removeLeftovers(const FolderHandle& folder, const QString& fileName, const QString& version);

    // The self-inverse byte map of keys, String values and section names.
    static quint8 transformByte(quint8 b);
    static QByteArray scrambleKey(const QByteArray& bytes);
    static QString scrambleKey(const QString& text);  // Mac OS Roman in and out

private:
    enum class ParseOutcome { Found, NoSection, Damaged };
    struct DirEntry {
        QByteArray storedName;  // as in the file (transformed)
        qint32 end = 0;
    };

    void readFromFile();
    bool readSection(const QString& section);  // false: damaged (already handled)
    // unreadable: the file could not be read at all (no regular file, too large, an error);
    // it is then set aside rather than deleted.
    void handleDamage(bool unreadable);
    // The first free damaged name of the file name in the store's folder; "" when every one is
    // taken.
    QString freeDamagedName(const QString& name) const;
    // Renames the file, and its backup when withBackup, to their first free damaged names;
    // false, with both left in place, when either cannot be.
    bool setAsideWithBackup(bool withBackup);
    static SafeFile::OwnFile ownFileOf(const QString& version);
    SafeFile::OwnFile ownFile() const;
    bool isSound(const QByteArray& bytes) const;
    static bool parseDirectory(const QByteArray& bytes, QList<DirEntry>* entries);
    static ParseOutcome parseSection(const QByteArray& bytes, const QByteArray& storedName,
                                     std::map<QString, PrefValue>* values);
    bool writeBackup(const QByteArray& bytes) const;
    QString backupName() const { return backupPathOf(m_name); }
    bool storeLocked(const QString& key, PrefValue value);
    const PrefValue* findLocked(const QString& key) const;
    bool writeLocked();
    bool composeLocked(QByteArray* out);

    QString m_version;
    // The store's folder: a write goes only into it, never into one that took its place since
    // (the program's lock stays on the first).
    FolderHandle m_folder;
    QString m_name;   // the file's name in it
    QString m_file;   // its path, for messages
    std::map<QString, PrefValue> m_read;
    bool m_changed = false;
    bool m_imported = false;
    bool m_backupRestored = false;
    QString m_setAside;
    QString m_backupSetAside;
    PrefsReadResult m_readResult = PrefsReadResult::NoFile;
    QString m_lastError;
    mutable QMutex m_mutex;
};
