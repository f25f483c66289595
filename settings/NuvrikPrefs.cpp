/*
 * Keeps one version's preferences in a file that several versions share: each version owns one
 * named section of typed records, and a directory at the end of the file lists the sections. The
 * constructors read the file through readFromFile, which parses this version's section into the
 * m_read map and copies a sound file to the backup; on damage, handleDamage sets the file aside,
 * deletes it or restores the backup. Getters and setters work on m_read under m_mutex and convert
 * between the stored kinds, and setters that succeed mark the store changed. composeLocked
 * rebuilds the whole file from the other sections on disk plus m_read, and writeToFile, canSave
 * and the destructor all go through it.
 */
#include "settings/NuvrikPrefs.h"

#include "platform/MacRoman.h"
#include "platform/SafeFile.h"
#include "settings/PrefsByteReader.h"
#include "settings/PrefsByteWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <cmath>
#include <limits>

namespace {
// Section names and keys as stored: Mac OS Roman through the transform. Empty when the text
// cannot be stored (not Mac OS Roman, or too long).
QByteArray storedName(const QString& text)
{
    // An empty result is how callers learn a name is unstorable: parseSection matches no section
    // for an empty name, and composeLocked refuses a non-empty version whose name comes back
    // empty.
    bool lost = false;
    const QByteArray bytes = MacRoman::encode(text, &lost);
    if (lost || bytes.size() > NuvrikPrefs::kMaxKeyBytes)
        return {};
    return NuvrikPrefs::scrambleKey(bytes);
}

// Applies the same test as storedName without the transform; storeLocked uses it so composeLocked
// never meets a stored key that storedName rejects.
bool validKey(const QString& key)
{
    bool lost = false;
    const QByteArray bytes = MacRoman::encode(key, &lost);
    return !lost && bytes.size() <= NuvrikPrefs::kMaxKeyBytes;
}

// The key as the store holds it (keys read from the file are decoded from Mac OS Roman).
QString canonicalKey(const QString& key)
{
    // ASCII-only keys are returned as they are, since NFC leaves them unchanged; any other key is
    // normalized so that a composed and a decomposed spelling (é as one code point, or e plus an
    // accent) reach the same entry in m_read.
    for (const QChar c : key)
        if (c.unicode() >= 0x80)
            return key.normalized(QString::NormalizationForm_C);
    return key;
}

// Mac OS Roman bytes of a String value, cut to what a record can hold.
QByteArray storedStringBytes(const QString& value)
{
    // Unlike storedName, there is no check for lost characters here: the value is kept as encode
    // returns it, and only its length is limited.
    QByteArray bytes = MacRoman::encode(value);
    if (bytes.size() > NuvrikPrefs::kMaxStringBytes)
        bytes.truncate(NuvrikPrefs::kMaxStringBytes);
    return bytes;
}

// Converts a Double or Date to Int32. NaN gives 0, values past either limit give that limit (3e9
// gives 2147483647), and the rest drop their fraction (-2.7 gives -2).
qint32 clampToInt32(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (d <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(d);  // toward zero
}

// Throws rather than returns, so the getters that call it need no return statement after the call.
[[noreturn]] void typeError(const QString& key, const char* wanted)
{
    throw PrefsError(QStringLiteral("preference \"%1\" is not %2").arg(key, QLatin1String(wanted)).toStdString());
}

// Lists are the only kinds that getIntValue, getDblValue, getStrValue and getBoolValue refuse;
// every other kind converts.
bool isList(const PrefValue& v)
{
    return std::holds_alternative<std::shared_ptr<PrefsIntArray>>(v)
        || std::holds_alternative<std::shared_ptr<PrefStringArray>>(v);
}
} // namespace

// ---- byte transform ----------------------------------------------------------------------

quint8 NuvrikPrefs::transformByte(quint8 b)
{
    // Swap the nibbles, then flip the bits of 0x66 (nibble-symmetric, so the map is an involution).
    return quint8(((b << 4) | (b >> 4)) ^ 0x66);
}

// Applies transformByte to each byte. Because the map is its own inverse, the same call both
// scrambles and unscrambles: 0x41 becomes 0x72 (nibbles give 0x14, XOR 0x66 gives 0x72), and 0x72
// becomes 0x41 again.
QByteArray NuvrikPrefs::scrambleKey(const QByteArray& bytes)
{
    QByteArray out = bytes;
    for (char& c : out)
        c = char(transformByte(quint8(c)));
    return out;
}

// Text form of the transform: the text is encoded to Mac OS Roman, transformed and decoded back.
// Empty text is returned unchanged without the round trip.
QString NuvrikPrefs::scrambleKey(const QString& text)
{
    if (text.isEmpty())
        return text;
    return MacRoman::decode(scrambleKey(MacRoman::encode(text)));
}

// ---- construction and reading ------------------------------------------------------------

NuvrikPrefs::NuvrikPrefs(FolderHandle folder, const QString& fileName, const QString& version)
    : m_version(version), m_folder(std::move(folder)), m_name(fileName), m_file(m_folder.filePath(fileName))
{
    // Reading happens here, so m_readResult, m_read and the backup are settled before any getter
    // is called.
    readFromFile();
}

// Splits the path into its folder and file name for the main constructor, then keeps the path
// exactly as given in m_file, which messages such as composeLocked's Unreplaceable error show.
NuvrikPrefs::NuvrikPrefs(const QString& filePath, const QString& version)
    : NuvrikPrefs(FolderHandle::open(QFileInfo(filePath).path()), QFileInfo(filePath).fileName(), version)
{
    m_file = filePath;
}

// Carries settings over from an older version. When the file reads soundly but holds nothing for
// version, olderVersion's section is read instead; if it has values, they are saved at once as
// version's section and m_imported is set.
NuvrikPrefs::NuvrikPrefs(const QString& filePath, const QString& version, const QString& olderVersion)
    : NuvrikPrefs(filePath, version)
{
    // Only a sound file, with or without this version's section, qualifies. A missing or damaged
    // file, or one already holding values for version, is left as read.
    const bool readable = m_readResult == PrefsReadResult::Loaded || m_readResult == PrefsReadResult::NoSection;
    if (!readable || !m_read.empty())
        return;
    // readFromFile and composeLocked take the section name from m_version, so it is switched for
    // the read and restored before writing; writing with it unchanged would put the values back
    // under olderVersion.
    m_version = olderVersion;
    readFromFile();
    m_version = version;
    // The older section can be damaged even where this version's section read soundly, since
    // parseSection checks only the section it looks for; in that case handleDamage has already
    // dealt with the file.
    if (isDamaged())
        return;
    if (!m_read.empty()) {
        m_imported = true;
        // composeLocked keeps the older version's section among the other sections, so versions
        // that still read it find it unchanged.
        writeToFile();
    }
}

// Saves unsaved changes on destruction unless the file was found damaged. The catch keeps any
// exception from leaving the destructor, where it would end the program.
NuvrikPrefs::~NuvrikPrefs()
{
    try {
        if (changed() && !isDamaged())
            writeToFile();
    } catch (...) {
        // A failed write at exit is dropped: the previous file stays as it was.
    }
}

void NuvrikPrefs::readFromFile()
{
    QMutexLocker locker(&m_mutex);
    m_read.clear();
    m_backupRestored = false;
    m_setAside.clear();
    m_backupSetAside.clear();

    QByteArray bytes;
    switch (SafeFile::readRegularFile(m_folder, m_name, kMaxFileBytes, &bytes, &m_lastError)) {
    case SafeFile::ReadStatus::Ok:
        break;
    case SafeFile::ReadStatus::Missing:
        m_readResult = PrefsReadResult::NoFile;
        return;
    default:
        // A folder, a FIFO, a device, a file far too large or one that cannot be read holds no
        // settings: damage, not a first run that would drop the backup's settings unnoticed.
        handleDamage(true);
        return;
    }

    // Parsed into a local map, so a damaged section leaves no half-read values in m_read.
    std::map<QString, PrefValue> values;
    switch (parseSection(bytes, storedName(m_version), &values)) {
    case ParseOutcome::Damaged:
        handleDamage(false);
        return;
    case ParseOutcome::Found:
        m_read = std::move(values);
        m_readResult = PrefsReadResult::Loaded;
        break;
    case ParseOutcome::NoSection:
        m_readResult = PrefsReadResult::NoSection;
        break;
    }
    // Only a sound file reaches the backup, so the backup holds a file that parsed without damage;
    // a file without this version's section is copied as well.
    writeBackup(bytes);
}

// Describes this format to SafeFile: files up to kMaxFileBytes whose directory parses and whose
// section for version, if present, parses. A file with no such section still counts.
SafeFile::OwnFile NuvrikPrefs::ownFileOf(const QString& version)
{
    // A sound preference file: its directory and this version's section can be read.
    return {kMaxFileBytes, [name = storedName(version)](const QByteArray& bytes) {
        std::map<QString, PrefValue> values;
        return parseSection(bytes, name, &values) != ParseOutcome::Damaged;
    }};
}

// Built from the current m_version, so it follows the switch the migrating constructor makes.
SafeFile::OwnFile NuvrikPrefs::ownFile() const
{
    return ownFileOf(m_version);
}

// Recognises bytes by parsing them, using a fresh OwnFile on each call.
bool NuvrikPrefs::isSound(const QByteArray& bytes) const
{
    return ownFile().recognise(bytes);
}

// Uses no member state: clears leftovers of both the file and its backup in folder for the given
// version, and returns the sum of the two counts.
int NuvrikPrefs::removeLeftovers(const FolderHandle& folder, const QString& fileName, const QString& version)
{
    const SafeFile::OwnFile own = ownFileOf(version);
    return SafeFile::removeLeftovers(folder, fileName, own) + SafeFile::removeLeftovers(folder, backupPathOf(fileName), own);
}

// Builds a set-aside name: n of 1 or less gives "prefs (damaged)", and n of 3 gives "prefs
// (damaged 3)".
QString NuvrikPrefs::damagedPath(const QString& path, int n)
{
    return n <= 1 ? path + QStringLiteral(" (damaged)") : path + QStringLiteral(" (damaged %1)").arg(n);
}

// Tries n from 1 upward. It returns an empty string when all kMaxSetAside names are taken, which
// setAsideWithBackup treats as failure.
QString NuvrikPrefs::freeDamagedName(const QString& name) const
{
    // Earlier damaged files stay: the first free name takes this one.
    for (int n = 1; n <= kMaxSetAside; ++n) {
        const QString aside = damagedPath(name, n);
        if (SafeFile::entryKind(m_folder, aside) == SafeFile::EntryKind::None)
            return aside;
    }
    return QString();
}

// unreadable is true when the file could not be read at all and false when it read but did not
// parse. The method chooses between deleting the file, setting it aside or leaving it, then may
// restore the backup. m_read stays empty except in the Unreplaceable case.
void NuvrikPrefs::handleDamage(bool unreadable)
{
    m_read.clear();
    QByteArray saved;
    const SafeFile::ReadStatus backupRead = SafeFile::readRegularFile(m_folder, backupName(), kMaxFileBytes, &saved);
    // A backup is sound only if it reads as a regular file and parses; any backup that exists but
    // fails either test counts as damaged.
    const bool backupSound = backupRead == SafeFile::ReadStatus::Ok && isSound(saved);
    // A damaged backup goes aside with the file: putting it back would stop every start.
    const bool backupDamaged = backupRead != SafeFile::ReadStatus::Missing && !backupSound;

    // A file that read but did not parse, with a sound or missing backup, is deleted rather than
    // kept; the backup, if any, takes its place below.
    if (!unreadable && !backupDamaged) {
        SafeFile::removeFile(m_folder, m_name);
    } else if (!setAsideWithBackup(backupDamaged)) {
        // What is not ours to delete (what cannot be read, a damaged file whose backup is
        // damaged as well) and cannot be set aside (a folder, every name taken) stays where it is,
        // as does its backup. No file can take its place: the run goes on with the backup's
        // settings, if sound, which cannot be saved.
        m_readResult = PrefsReadResult::Unreplaceable;
        // The values are loaded from the saved bytes without any rename, so the backup stays where
        // it is and the values live only in memory.
        if (backupSound)
            parseSection(saved, storedName(m_version), &m_read);
        return;
    }

    if (backupDamaged) {
        // Both are kept aside for a look and the store starts empty, as on a first run.
        m_readResult = PrefsReadResult::DamagedSetAside;
        return;
    }
    // Damaged blocks every write in composeLocked, so the empty store cannot overwrite the backup
    // just moved into the file's place; its values can be read on the next start.
    m_readResult = PrefsReadResult::Damaged;
    if (backupSound && SafeFile::renameEntry(m_folder, backupName(), m_name)) {
        m_backupRestored = true;
        // The rename moved the backup away, so the same bytes are written back as a new backup.
        writeBackup(saved);
    }
}

// Moves the file, and when withBackup also the backup, to free damaged names and records their
// full paths. It returns false with both left in place if any name or rename fails.
bool NuvrikPrefs::setAsideWithBackup(bool withBackup)
{
    if (SafeFile::entryKind(m_folder, m_name) == SafeFile::EntryKind::Folder)
        return false;   // a folder is not moved
    const QString backup = backupName();
    // Both names are found before anything is renamed, so a lack of free names moves nothing.
    const QString fileAside = freeDamagedName(m_name);
    const QString backupAside = withBackup ? freeDamagedName(backup) : QString();
    if (fileAside.isEmpty() || (withBackup && backupAside.isEmpty()) || !SafeFile::renameEntry(m_folder, m_name, fileAside))
        return false;
    if (withBackup && !SafeFile::renameEntry(m_folder, backup, backupAside)) {
        // Back in its place: with the file aside alone, the damaged backup would be replaced by
        // the next start's copy.
        SafeFile::renameEntry(m_folder, fileAside, m_name);
        return false;
    }
    // Their paths: the file's and the backup's with the same ending.
    m_setAside = m_file + fileAside.mid(m_name.size());
    m_backupSetAside = withBackup ? backupPath() + backupAside.mid(backup.size()) : QString();
    return true;
}

bool NuvrikPrefs::writeBackup(const QByteArray& bytes) const
{
    // The copy grants no more than the file: a backup of a private file stays private.
    return SafeFile::writeFile(m_folder, backupName(), bytes, nullptr, ownFile(), m_name);
}

// The file's last four bytes are the last directory entry's end, which equals the directory's
// start d. Each entry from d onward is a length byte, that many name bytes and a 32-bit end. For
// example, a 20-byte file with d of 11 holds one entry of 1 + 4 + 4 bytes for a 4-byte name,
// ending in 11.
bool NuvrikPrefs::parseDirectory(const QByteArray& bytes, QList<DirEntry>* entries)
{
    entries->clear();
    const qint64 length = bytes.size();
    if (length < 4)
        return false;
    PrefsByteReader tail(bytes, length - 4, length);
    const qint32 d = tail.readI32();
    // A directory entry takes at least 5 bytes. A directory at 0 (every section empty) is
    // sound; 1 and 2 cannot end a section of records.
    if (d < 0 || d > length - 5 || d == 1 || d == 2)
        return false;

    PrefsByteReader in(bytes, d, length);
    qint32 previousEnd = 0;
    while (in.remaining() > 0) {
        DirEntry e;
        const quint8 n = in.readU8();
        e.storedName = in.readBytes(n);
        e.end = in.readI32();
        // Ends may repeat, which is an empty section, but may never go back or pass the directory;
        // a failed read inside an entry fails the parse.
        if (in.failed() || e.end < previousEnd || e.end > d)
            return false;
        previousEnd = e.end;
        entries->append(e);
    }
    // The last entry's end is the directory's start, and sections leave no gap before it.
    return !entries->isEmpty() && entries->last().end == d;
}

// Finds the first directory entry named name; its section runs from the previous entry's end, or
// 0, to its own end. Each record is a length byte and a transformed key, a kind byte, and a value
// in that kind's layout. Any unknown kind, negative string length or failed read makes the whole
// file Damaged.
NuvrikPrefs::ParseOutcome NuvrikPrefs::parseSection(const QByteArray& bytes, const QByteArray& name,
                                                    std::map<QString, PrefValue>* values)
{
    QList<DirEntry> dir;
    if (!parseDirectory(bytes, &dir))
        return ParseOutcome::Damaged;

    qint32 start = 0;
    const DirEntry* own = nullptr;
    for (const DirEntry& e : dir) {
        if (!name.isEmpty() && e.storedName == name) {
            own = &e;
            break;
        }
        // start follows the entries, so when the loop stops it holds the end of the entry before
        // the matched one.
        start = e.end;
    }
    if (!own)
        return ParseOutcome::NoSection;

    PrefsByteReader in(bytes, start, own->end);
    while (in.remaining() > 0) {
        const quint8 keyLength = in.readU8();
        // Keys are transformed bytes decoded from Mac OS Roman, the same form storedName writes.
        const QString key = MacRoman::decode(scrambleKey(in.readBytes(keyLength)));
        const quint8 type = in.readU8();
        if (in.failed())
            return ParseOutcome::Damaged;
        PrefValue value;
        switch (type) {
        case quint8(PrefKind::Int32):
            value = in.readI32();
            break;
        case quint8(PrefKind::Double):
            value = in.readF64();
            break;
        case quint8(PrefKind::Date):
            value = PrefDate(in.readF64());
            break;
        case quint8(PrefKind::String): {
            const qint16 len = in.readI16();
            if (len < 0)
                return ParseOutcome::Damaged;
            // String values are transformed like keys, and their length must fit the signed 16-bit
            // field.
            value = MacRoman::decode(scrambleKey(in.readBytes(len)));
            break;
        }
        case quint8(PrefKind::Boolean):
            // Any nonzero byte reads as true, though composeLocked writes only 0 or 1.
            value = in.readU8() != 0;
            break;
        case quint8(PrefKind::IntList): {
            auto list = std::make_shared<PrefsIntArray>();
            if (!list->read(in))
                return ParseOutcome::Damaged;
            value = list;
            break;
        }
        case quint8(PrefKind::StringList): {
            auto list = std::make_shared<PrefStringArray>();
            if (!list->read(in))
                return ParseOutcome::Damaged;
            value = list;
            break;
        }
        default:
            return ParseOutcome::Damaged;
        }
        if (in.failed())
            return ParseOutcome::Damaged;
        (*values)[key] = std::move(value);  // a later record wins
    }
    return ParseOutcome::Found;
}

// ---- writing -----------------------------------------------------------------------------

bool NuvrikPrefs::writeToFile()
{
    // Composing and writing happen under one lock, so no setter can change m_read between them.
    QMutexLocker locker(&m_mutex);
    return writeLocked();
}

// The caller holds m_mutex. m_changed and m_lastError are cleared only after the file is written;
// on failure, m_lastError keeps what composeLocked or SafeFile::writeFile left there.
bool NuvrikPrefs::writeLocked()
{
    QByteArray out;
    if (!composeLocked(&out))
        return false;
    if (!SafeFile::writeFile(m_folder, m_name, out, &m_lastError, ownFile()))
        return false;
    m_changed = false;
    m_lastError.clear();
    return true;
}

// Runs the whole compose, including the reread of the file on disk, and asks SafeFile whether the
// result could be written, without writing it.
bool NuvrikPrefs::canSave()
{
    QMutexLocker locker(&m_mutex);
    QByteArray out;
    return composeLocked(&out) && SafeFile::canWrite(m_folder, m_name, out, &m_lastError, ownFile());
}

// Builds the complete new file in composed. It refuses, setting m_lastError, when the folder has
// moved, when this run's read was Damaged or Unreplaceable, or when the version name cannot be
// stored. The file on disk is read again here, so sections written by other versions since this
// one started are kept.
bool NuvrikPrefs::composeLocked(QByteArray* composed)
{
    if (m_folder.isValid() && !m_folder.isAtItsPath()) {
        m_lastError = m_folder.notAtItsPathReason(QStringLiteral("preference folder"));
        return false;
    }
    if (m_readResult == PrefsReadResult::Damaged) {
        m_lastError = QStringLiteral("the preference file was damaged; nothing is written");
        return false;
    }
    if (m_readResult == PrefsReadResult::Unreplaceable) {
        m_lastError = QStringLiteral("\"%1\" cannot be read or replaced").arg(m_file);
        return false;
    }
    const QByteArray ownName = storedName(m_version);
    if (ownName.isEmpty() && !m_version.isEmpty()) {
        m_lastError = QStringLiteral("the version name cannot be stored");
        return false;
    }

    // Other sections keep their bytes and order; every section named for this version is
    // dropped (the reader reads only the first) and the store's values go last.
    QList<DirEntry> others;
    QByteArray& out = *composed;
    out.clear();
    QByteArray old;
    const SafeFile::ReadStatus status = SafeFile::readRegularFile(m_folder, m_name, kMaxFileBytes, &old, &m_lastError);
    // A file that exists but cannot be read fails the compose; only a missing file lets it start
    // from nothing.
    if (status != SafeFile::ReadStatus::Ok && status != SafeFile::ReadStatus::Missing)
        return false;
    if (status == SafeFile::ReadStatus::Ok) {
        QList<DirEntry> dir;
        // A file whose directory no longer parses is not overwritten, since its other sections
        // could not be carried over.
        if (!parseDirectory(old, &dir)) {
            m_lastError = QStringLiteral("the existing preference file is damaged");
            return false;
        }
        qint32 start = 0;
        for (const DirEntry& e : dir) {
            // Sections of zero length are dropped along with this version's own. Each kept section
            // is copied whole, and its entry gets its end in the new layout.
            if (e.storedName != ownName && e.end > start) {
                out.append(old.constData() + start, e.end - start);
                others.append({e.storedName, qint32(out.size())});
            }
            start = e.end;
        }
    }

    PrefsByteWriter w(out);
    // m_read is a std::map, so records go out in key order, each key once.
    for (const auto& [key, value] : m_read) {
        const QByteArray k = storedName(key);
        w.writeU8(quint8(k.size()));
        w.writeBytes(k);
        w.writeU8(quint8(prefKindOf(value)));
        std::visit([&w](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, qint32>) {
                w.writeI32(v);
            } else if constexpr (std::is_same_v<T, double>) {
                w.writeF64(v);
            } else if constexpr (std::is_same_v<T, PrefDate>) {
                w.writeF64(v.totalSeconds);
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray bytes = scrambleKey(storedStringBytes(v));
                w.writeI16(qint16(bytes.size()));
                w.writeBytes(bytes);
            } else if constexpr (std::is_same_v<T, bool>) {
                w.writeU8(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::shared_ptr<PrefsIntArray>>) {
                // A null list pointer is written as an empty list, just as storeLocked would have
                // replaced it.
                PrefsIntArray empty;
                (v ? *v : empty).write(w);
            } else {
                PrefStringArray empty;
                (v ? *v : empty).write(w);
            }
        }, value);
    }

    // Keeps dirStart and the section ends representable as qint32 values.
    if (out.size() > std::numeric_limits<qint32>::max() - 300) {
        m_lastError = QStringLiteral("the preference file would be too large");
        return false;
    }
    // The new directory starts right after this version's records.
    const qint32 dirStart = qint32(out.size());
    for (const DirEntry& e : others) {
        w.writeU8(quint8(e.storedName.size()));
        w.writeBytes(e.storedName);
        w.writeI32(e.end);
    }
    // This version's entry is left out when its section is empty and other sections exist, because
    // the last other entry then already ends at dirStart. For example, others ending at 10 and 25
    // with no own records give dirStart 25 and a file ending in 25; own records reaching 40 add an
    // own entry ending at 40. An empty store with no other sections gives a single entry ending at
    // 0.
    if (others.isEmpty() || dirStart != others.last().end) {
        w.writeU8(quint8(ownName.size()));
        w.writeBytes(ownName);
        w.writeI32(dirStart);
    }
    return true;
}

// Asks the folder whether a regular file stands under m_name now, whatever the constructor read.
bool NuvrikPrefs::hasFile() const
{
    return SafeFile::isRegularFile(m_folder, m_name);
}

QString NuvrikPrefs::folderMovedTo() const
{
    return m_folder.movedTo();
}

// Locked because writes and canSave update m_lastError.
QString NuvrikPrefs::lastError() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastError;
}

// ---- values ------------------------------------------------------------------------------

const PrefValue* NuvrikPrefs::findLocked(const QString& key) const
{
    // The caller holds m_mutex. The key is looked up in the same canonical form that storeLocked
    // stores it under.
    const auto it = m_read.find(canonicalKey(key));
    return it == m_read.end() ? nullptr : &it->second;
}

bool NuvrikPrefs::hasKey(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return findLocked(key) != nullptr;
}

// A missing key gives 0 and lists throw. Text is trimmed and parsed, so " 42 " gives 42 and "4.5"
// gives 0; Double and Date values clamp through clampToInt32.
qint32 NuvrikPrefs::getIntValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        return 0;
    if (isList(*v))
        typeError(key, "a number");
    return std::visit([](const auto& x) -> qint32 {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, qint32>) return x;
        else if constexpr (std::is_same_v<T, double>) return clampToInt32(x);
        else if constexpr (std::is_same_v<T, PrefDate>) return clampToInt32(x.totalSeconds);
        else if constexpr (std::is_same_v<T, QString>) return x.trimmed().toInt();
        else if constexpr (std::is_same_v<T, bool>) return x ? 1 : 0;
        else return 0;
    }, *v);
}

// A missing key gives 0.0 and lists throw. Int32 and Boolean values widen, a Date gives its
// seconds, and text is trimmed and parsed, giving 0.0 when it is not a number.
double NuvrikPrefs::getDblValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        return 0.0;
    if (isList(*v))
        typeError(key, "a number");
    return std::visit([](const auto& x) -> double {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, qint32>) return double(x);
        else if constexpr (std::is_same_v<T, double>) return x;
        else if constexpr (std::is_same_v<T, PrefDate>) return x.totalSeconds;
        else if constexpr (std::is_same_v<T, QString>) return x.trimmed().toDouble();
        else if constexpr (std::is_same_v<T, bool>) return x ? 1.0 : 0.0;
        else return 0.0;
    }, *v);
}

// A missing key gives an empty string and lists throw. A Double uses up to 15 significant digits,
// so 0.1 gives "0.1"; a Date gives ISO text, and a Boolean gives "True" or "False".
QString NuvrikPrefs::getStrValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        return QString();
    if (isList(*v))
        typeError(key, "a text");
    return std::visit([](const auto& x) -> QString {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, qint32>) return QString::number(x);
        else if constexpr (std::is_same_v<T, double>) return QString::number(x, 'g', 15);
        else if constexpr (std::is_same_v<T, PrefDate>) return x.toDateTime().toString(Qt::ISODate);
        else if constexpr (std::is_same_v<T, QString>) return x;
        else if constexpr (std::is_same_v<T, bool>) return x ? QStringLiteral("True") : QStringLiteral("False");
        else return QString();
    }, *v);
}

// A missing key gives false and lists throw. Numbers and dates are true when nonzero, and text
// only when it reads "true" in any case after trimming, so "1" gives false.
bool NuvrikPrefs::getBoolValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        return false;
    if (isList(*v))
        typeError(key, "a Boolean");
    return std::visit([](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, qint32>) return x != 0;
        else if constexpr (std::is_same_v<T, double>) return x != 0.0;
        else if constexpr (std::is_same_v<T, PrefDate>) return x.totalSeconds != 0.0;
        else if constexpr (std::is_same_v<T, QString>)
            return x.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        else if constexpr (std::is_same_v<T, bool>) return x;
        else return false;
    }, *v);
}

// Unlike the scalar getters, a missing key gives the current time, and any kind but Date throws.
PrefDate NuvrikPrefs::getPrefDateValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        return PrefDate::now();
    if (const PrefDate* d = std::get_if<PrefDate>(v))
        return *d;
    typeError(key, "a date");
}

// Follows the same rules as getPrefDateValue, converted to QDateTime.
QDateTime NuvrikPrefs::getDateValue(const QString& key) const
{
    return getPrefDateValue(key).toDateTime();
}

// A missing key or a null pointer gives a new empty list that the store does not hold; otherwise
// the returned pointer shares the stored list.
std::shared_ptr<PrefsIntArray> NuvrikPrefs::getIntArrValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        return std::make_shared<PrefsIntArray>();
    if (const auto* p = std::get_if<std::shared_ptr<PrefsIntArray>>(v))
        return *p ? *p : std::make_shared<PrefsIntArray>();
    typeError(key, "a list of numbers");
}

// Follows the same rules as getIntArrValue, for lists of texts.
std::shared_ptr<PrefStringArray> NuvrikPrefs::getStringArrValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        return std::make_shared<PrefStringArray>();
    if (const auto* p = std::get_if<std::shared_ptr<PrefStringArray>>(v))
        return *p ? *p : std::make_shared<PrefStringArray>();
    typeError(key, "a list of texts");
}

// The only getter that throws for a missing key; it returns any kind unconverted.
PrefValue NuvrikPrefs::getVariantValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const PrefValue* v = findLocked(key);
    if (!v)
        throw PrefsError(QStringLiteral("no preference \"%1\"").arg(key).toStdString());
    return *v;
}

// The caller holds m_mutex. Keys that validKey refuses are rejected without marking a change. Text
// goes through Mac OS Roman and is cut to kMaxStringBytes, so the store holds what a later read of
// the file would give; null list pointers become empty lists.
bool NuvrikPrefs::storeLocked(const QString& key, PrefValue value)
{
    if (!validKey(key))
        return false;
    if (QString* s = std::get_if<QString>(&value))
        *s = MacRoman::decode(storedStringBytes(*s));
    if (auto* p = std::get_if<std::shared_ptr<PrefsIntArray>>(&value); p && !*p)
        *p = std::make_shared<PrefsIntArray>();
    if (auto* p = std::get_if<std::shared_ptr<PrefStringArray>>(&value); p && !*p)
        *p = std::make_shared<PrefStringArray>();
    // With the canonical key, a differently composed spelling replaces the existing entry instead
    // of adding a second one.
    m_read[canonicalKey(key)] = std::move(value);
    m_changed = true;
    return true;
}

// Every setValue overload ends here; it returns false only for a key that cannot be stored.
bool NuvrikPrefs::setVariantValue(const QString& key, const PrefValue& value)
{
    QMutexLocker locker(&m_mutex);
    return storeLocked(key, value);
}

// Each overload wraps its value in PrefValue, and the parameter type chooses which alternative is
// stored.
bool NuvrikPrefs::setValue(const QString& key, qint32 value) { return setVariantValue(key, PrefValue(value)); }
bool NuvrikPrefs::setValue(const QString& key, double value) { return setVariantValue(key, PrefValue(value)); }
bool NuvrikPrefs::setValue(const QString& key, bool value) { return setVariantValue(key, PrefValue(value)); }
bool NuvrikPrefs::setValue(const QString& key, const QString& value) { return setVariantValue(key, PrefValue(value)); }
bool NuvrikPrefs::setValue(const QString& key, const QDateTime& value)
{
    // A QDateTime is kept as a PrefDate, the form that is written.
    return setVariantValue(key, PrefValue(PrefDate::fromDateTime(value)));
}
bool NuvrikPrefs::setValue(const QString& key, PrefDate value) { return setVariantValue(key, PrefValue(value)); }
bool NuvrikPrefs::setValue(const QString& key, std::shared_ptr<PrefsIntArray> value)
{
    return setVariantValue(key, PrefValue(std::move(value)));
}
bool NuvrikPrefs::setValue(const QString& key, std::shared_ptr<PrefStringArray> value)
{
    return setVariantValue(key, PrefValue(std::move(value)));
}

// Marks a change even when the key was not present, so the destructor will rewrite the file.
void NuvrikPrefs::removeValue(const QString& key)
{
    QMutexLocker locker(&m_mutex);
    m_read.erase(canonicalKey(key));
    m_changed = true;
}

// Empties only this version's store; composeLocked keeps the other sections in the file on the
// next write.
void NuvrikPrefs::removeAllValues()
{
    QMutexLocker locker(&m_mutex);
    m_read.clear();
    m_changed = true;
}

bool NuvrikPrefs::isEmpty() const
{
    QMutexLocker locker(&m_mutex);
    return m_read.empty();
}

// Keys come out in the map's order and in their canonical form.
QStringList NuvrikPrefs::keys() const
{
    QMutexLocker locker(&m_mutex);
    QStringList out;
    for (const auto& kv : m_read)
        out.append(kv.first);
    return out;
}

// The destructor checks this to decide whether to save.
bool NuvrikPrefs::changed() const
{
    QMutexLocker locker(&m_mutex);
    return m_changed;
}
