#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/SafeFile.h"

#include <functional>
#include <optional>

// One link page: the caption a link label shows, the address it opens, its help tag.
struct LinkPage
{
    bool exists = false;   // false: the label has no page and shows nothing
    QString caption;
    QString address;
    QString tooltip;

    // The label's text: caption, CR, CR, address; "" without a page.
    QString labelText() const;
};

// The link-page files in the per-edition support folder:
//   Links/<language>/01.txt .. 12.txt, three lines each (caption, address, tooltip), Mac OS Roman.
// The first start writes the edition's built-in pages; later starts only read.
class LinkPages
{
public:
    static constexpr int kLabels = 12;
    // Page files above this size are not read.
    static constexpr qint64 kMaxPageBytes = 64 * 1024;

    // Text page by resource id ("" when missing).
    using PageSource = std::function<QString(int id)>;

    // The open support folder: the tree is written and cleaned up in that very folder alone,
    // wherever its path leads meanwhile.
    LinkPages(FolderHandle supportFolder, QString editionCode, PageSource pages);

    // One built-in page: written into folder/file from the text page id.
    struct BuiltIn
    {
        QString folder;
        QString file;
        int id = 0;
        bool operator==(const BuiltIn&) const = default;
    };
    // The pages an edition writes, in writing order (by the edition code's first two letters).
    static QList<BuiltIn> builtInPages(const QString& editionCode);
    // The language folders made inside "Links", in order.
    static QStringList languageFolders();
    // "01.txt" .. "12.txt".
    static QString fileName(int label);

    // Makes the tree with the built-in pages when no item "Links" exists, whole or not at all
    // (SafeFile::writeFolder); does nothing when one does, so pages the user changed or removed
    // stay so. False when the tree could not be made (then nothing was). Once the support
    // folder's path no longer leads to the folder (moved, replaced by another or by a link,
    // deleted), nothing is written, error says so, and so does the terminal.
    bool ensureTree(QString* error = nullptr) const;

    // At start, while nothing else writes the tree: removes what a first run cut short left
    // (ensureTree's new folder beside "Links"). A tree that an earlier version left cut short
    // while it wrote the pages into "Links" itself (the cut page's new file is still there) gets
    // the pages from the cut one on that are missing, and the new files of its cut writes go.
    // Returns how many leftovers were removed.
    int finishCutWrites() const;

    // A name that stays one folder inside "Links": not empty, no "/" or "\", no "..".
    static bool isSafeFolderName(const QString& name);

    // Page of a label (1..12) in folder; a missing, special, unreadable or too large file gives
    // no page. Lines end in LF, CR LF or CR; lines the file lacks read as "".
    static LinkPage readPage(const FolderHandle& folder, int label);

    // Set-up, folder choice and the twelve pages, as the labels take them at start, read in the
    // support folder held (its "Links" and language folders the user's own, no links).
    QList<LinkPage> loadLabels(const QString& language) const;

    // Field 3 of a label text split at CR: the address a press opens ("" when missing).
    static QString addressOf(const QString& labelText);
    // The address to open for a label text: only http and https addresses with a host.
    static std::optional<QUrl> openableAddress(const QString& labelText);
    static bool isOpenableUrl(const QUrl& url);

private:
    QString linksFolder() const;
    // The name of the folder in "Links" the labels are read from: the language's folder when its
    // name is a plain folder name and it holds at least one item, otherwise "English".
    QString chosenFolderName(const QString& language) const;
    // Whether the support folder is where its path leads; otherwise says so (in error and on
    // the terminal) for the write of what.
    bool supportFolderInPlace(const QString& what, QString* error) const;
    QByteArray pageBytes(const BuiltIn& page) const;
    SafeFile::FolderTree builtInTree() const;

    FolderHandle m_folder;
    QString m_edition;
    PageSource m_pages;
};
