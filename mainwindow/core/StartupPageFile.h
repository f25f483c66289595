#pragma once
#include "platform/FolderHandle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The page shown at start: the result page of the last close request, kept in one container
// file of named entries:
//   "Found"            8 bytes, displayed and total count (signed 32-bit, big-endian)
//   "MainFLD/text"     the result text, UTF-8
//   "MainFLD/style"    the style block as the history keeps it (Base64 in lines)
//   "MainFLD/stylecP"  the entry list, one item per line, line breaks inside items escaped
// The three "MainFLD" entries are there together, or none of them (empty result view).
struct StartupPage
{
    bool hasCounts = false;
    qint32 displayed = 0;
    qint32 total = 0;

    bool hasPage = false;
    QByteArray text;          // UTF-8
    QByteArray styleBase64;   // kept as stored; decode with PageRecord::decodeStyleBlock
    QStringList items;        // the entry list's texts in order

    bool operator==(const StartupPage&) const = default;
};

namespace StartupPageFormat {
// The container begins with a header line and its version; then each entry: the name's
// length (16-bit), the name, the data's length (32-bit), the data, lengths big-endian.
QByteArray entryBytes(const QByteArray& name, const QByteArray& data);
// Container bytes of a page.
QByteArray encode(const StartupPage& page);
// The page of container bytes; nothing when they are not a well-formed container: wrong
// lengths, unknown or repeated entries, an incomplete "MainFLD", text that is not UTF-8, longer
// than kMaxTextBytes or with a line longer than kMaxLineBytes, a style block that is not Base64
// of a style block fitting the text or with sizes the lookup never composes, a bad escape, an
// entry list out of step with the text. The counts come back as a lookup shows them: displayed
// 0 to 120 with total 0, or total above 120 up to SearchPattern::kMaxFound; displayed never
// above the total found, and with a page the number of entries on it.
std::optional<StartupPage> decode(const QByteArray& bytes);
// The largest page text read back. Of the bundled dictionary, the largest page a lookup was
// found to compose has 47,037 bytes ("9", equal) and no page of 120 entries can exceed 65,371
// bytes (its 120 largest entries together): twice that, rounded up.
inline constexpr qsizetype kMaxTextBytes = 128 * 1024;
// The longest line of a page text read back (a long line takes long to lay out): the longest
// line of a page of the bundled dictionary has 415 bytes; about ten times that.
inline constexpr qsizetype kMaxLineBytes = 4 * 1024;
// Whether items is the entry list of text as the lookup composes both: four items per entry
// (headword, translation, further search words, dictionary) and the query last, and each entry
// of the text beginning with its headword line and translation line.
bool itemsMatchText(const QByteArray& text, const QStringList& items);
// Items to "stylecP" lines and back ("\" "\\", LF "\n", CR "\r").
QByteArray encodeItems(const QStringList& items);
std::optional<QStringList> decodeItems(const QByteArray& bytes);
// Whether a Base64 style text decodes to a style block whose runs lie inside a text of
// textBytes bytes, in order, at sizes a page is composed at ("" is a page without runs).
bool isValidStyleText(const QByteArray& styleBase64, qsizetype textBytes);
}

// The saved page file and the edition's default copy among the resources.
class StartupPageFile
{
public:
    // Larger files are not read (a page of 120 entries stays far below).
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The container name in the open support folder: it is read, written and cleaned up in that
    // very folder alone, wherever its path leads meanwhile. defaultFile: the default copy;
    // defaultCount: the edition's displayed count shown with the default page.
    StartupPageFile(FolderHandle folder, const QString& name, QString defaultFile, int defaultCount);

    // Replaces the saved file atomically; on failure the old file stays and false is returned.
    // A symbolic link in its place is written through only to a saved page; any other link is
    // itself replaced. Once the folder's path no longer leads to the folder (moved, replaced by
    // another or by a link, deleted), nothing is written and error says so.
    bool write(const StartupPage& page, QString* error = nullptr) const;

    // Where the folder is now when it was moved (or replaced) once write() found it in its place:
    // the page was written into it there. Empty while its path leads to it.
    QString folderMovedTo() const { return m_folder.movedTo(); }

    // The saved page; nothing when the file is missing, not a regular file, too large or damaged.
    std::optional<StartupPage> readSaved() const;

    // What the window shows at open and at Undo. Without a readable saved file: the
    // edition's count (total 0) and the default copy's page (its counts are not read).
    // With one: its counts (0 and 0 when it has none) and its page, if it holds one; with a page
    // the count displayed is the entries on it.
    struct Loaded
    {
        qint32 displayed = 0;
        qint32 total = 0;
        std::optional<StartupPage> page;   // hasPage set
        bool fromSaved = false;
    };
    Loaded load() const;

    // The edition's displayed count of the default page, by the edition code's first two
    // letters: "je" 32, "ei" 8, "eg" and "es" 6; 0 for any other.
    static int editionDefaultCount(const QString& editionCode);

    static std::optional<StartupPage> readFile(const QString& path);

    // Removes the new files that writes cut short left beside the saved file, and beside the
    // saved page it ends at when it is a symbolic link that write() goes through. Only while
    // nothing writes to it.
    int removeLeftovers() const;

    // The saved file's path, for messages.
    QString path() const { return m_saved; }

private:
    FolderHandle m_folder;
    QString m_name;
    QString m_saved;
    QString m_default;
    int m_defaultCount;
};
