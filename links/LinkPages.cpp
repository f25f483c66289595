/*
 * Writes the edition's built-in link pages into Links under the support folder, cleans up writes
 * cut short, and reads the twelve pages the labels show. ensureTree writes the whole tree once
 * when no Links item exists. finishCutWrites removes leftovers at start. loadLabels calls
 * ensureTree, then reads the pages from the chosen language folder with readPage. File access goes
 * through the held FolderHandle and SafeFile, and writes first check with supportFolderInPlace
 * that the folder is still where its path leads.
 */
#include "links/LinkPages.h"

#include "platform/EndWrites.h"
#include "platform/MacRoman.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kLinksFolder = "Links";
const char* const kEnglish = "English";


QList<LinkPages::BuiltIn> pagesFor(const QString& folder, const QList<int>& files, int firstId)
{
    QList<LinkPages::BuiltIn> out;
    // Ids are consecutive from firstId, in the order of files. For "ei", English takes 197..208,
    // so Italian starts at 209.
    int id = firstId;
    for (int f : files)
        out.append({folder, LinkPages::fileName(f), id++});
    return out;
}

// A page's path inside "Links".
QString pathInLinks(const LinkPages::BuiltIn& page)
{
    return page.folder + QLatin1Char('/') + page.file;
}

} // namespace

QString LinkPage::labelText() const
{
    if (!exists)
        return QString();
    return caption + QLatin1Char('\r') + QLatin1Char('\r') + address;
}

LinkPages::LinkPages(FolderHandle supportFolder, QString editionCode, PageSource pages)
    : m_folder(std::move(supportFolder)), m_edition(std::move(editionCode)),
      m_pages(std::move(pages))
{
}

QString LinkPages::fileName(int label)
{
    // Two digits, zero-padded: 3 gives "03.txt" and 12 gives "12.txt".
    return QStringLiteral("%1.txt").arg(label, 2, 10, QLatin1Char('0'));
}

QStringList LinkPages::languageFolders()
{
    return {QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("German"),
            QStringLiteral("Italian"), QStringLiteral("Japanese"), QStringLiteral("Spanish")};
}

QList<LinkPages::BuiltIn> LinkPages::builtInPages(const QString& editionCode)
{
    // Only the first two letters count, compared without regard to case. An unknown edition gets
    // no pages, only the empty language folders.
    const QString pair = editionCode.left(2).toLower();
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const QList<int> eight{1, 2, 4, 5, 7, 8, 10, 11};
    if (pair == QLatin1String("je"))
        return pagesFor(QStringLiteral("English"), all, 221);
    if (pair == QLatin1String("es"))
        return pagesFor(QStringLiteral("English"), all, 185);
    if (pair == QLatin1String("ei"))
        return pagesFor(QStringLiteral("English"), all, 197) + pagesFor(QStringLiteral("Italian"), all, 209);
    // Both language folders take the same ids, 169 upward, so the German files are written from
    // the same text pages as the English ones.
    if (pair == QLatin1String("eg"))
        return pagesFor(QStringLiteral("English"), eight, 169) + pagesFor(QStringLiteral("German"), eight, 169);
    return {};
}

SafeFile::FolderTree LinkPages::builtInTree() const
{
    SafeFile::FolderTree tree;
    // All six language folders are made whatever the edition; files are added only for its
    // built-in pages.
    tree.folders = languageFolders();
    for (const BuiltIn& page : builtInPages(m_edition))
        tree.files.append({pathInLinks(page), pageBytes(page)});
    return tree;
}

QByteArray LinkPages::pageBytes(const BuiltIn& page) const
{
    // A missing source or an empty text page still writes a file holding one LF.
    return MacRoman::encode(m_pages ? m_pages(page.id) : QString()) + '\n';
}

QString LinkPages::linksFolder() const
{
    return m_folder.filePath(QString::fromLatin1(kLinksFolder));
}

bool LinkPages::supportFolderInPlace(const QString& what, QString* error) const
{
    // An invalid handle passes this check: ensureTree reports that case itself, and
    // finishCutWrites returns before reaching here.
    if (!m_folder.isValid() || m_folder.isAtItsPath())
        return true;
    const QString reason = m_folder.notAtItsPathReason();
    EndWrites::sayNow(what, reason);
    if (error)
        *error = reason;
    return false;
}

bool LinkPages::ensureTree(QString* error) const
{
    if (!m_folder.isValid()) {
        if (error)
            *error = QStringLiteral("no support folder");
        return false;
    }
    const QString links = QString::fromLatin1(kLinksFolder);
    // Any item named Links, folder or not, counts as present, so a tree the user changed is never
    // rewritten.
    if (SafeFile::entryKind(m_folder, links) != SafeFile::EntryKind::None)
        return true;
    // The in-place check comes before the write, so nothing is written once the path leads
    // elsewhere.
    if (!supportFolderInPlace(linksFolder(), error))
        return false;
    if (!SafeFile::writeFolder(m_folder, links, builtInTree(), error))
        return false;
    // Moved once found in its place: the tree is in it, wherever it went.
    if (const QString now = m_folder.movedTo(); !now.isEmpty())
        EndWrites::noteNow(QStringLiteral("The support folder was moved while the link pages were written: they were "
                                          "saved in it, now \"%1\".")
                               .arg(QDir::toNativeSeparators(now)));
    return true;
}

int LinkPages::finishCutWrites() const
{
    // Everything below the support folder is reached from it without following a symbolic link:
    // a link in the tree leads to folders that are not the program's, and nothing there goes.
    const FolderHandle& support = m_folder;
    if (!support.isValid())
        return 0;
    // First go the leftovers beside Links from ensureTree's whole-tree write.
    int removed = SafeFile::removeFolderLeftovers(support, QString::fromLatin1(kLinksFolder), builtInTree());
    const FolderHandle links = support.subfolder(QString::fromLatin1(kLinksFolder));
    if (!links.isValid())
        return removed;
    // Earlier versions wrote the pages one by one into "Links", in writing order: a new file of
    // the page that was being written marks where that first run was cut, and no later page was
    // ever written. Those the user has not put there since are written now, then the marks go.
    const QList<BuiltIn> pages = builtInPages(m_edition);
    for (qsizetype cut = 0; cut < pages.size(); ++cut) {
        // Pages are checked in writing order. The first one with leftovers is the cut page, and
        // only that one cut is finished (the break below).
        if (!SafeFile::hasLeftovers(links.subfolder(pages[cut].folder), pages[cut].file))
            continue;
        bool written = supportFolderInPlace(linksFolder(), nullptr);
        for (qsizetype k = cut; k < pages.size() && written; ++k) {
            const FolderHandle folder = links.subfolder(pages[k].folder);
            if (folder.isValid() && SafeFile::entryKind(folder, pages[k].file) == SafeFile::EntryKind::None)
                written = SafeFile::writeFile(folder, pages[k].file, pageBytes(pages[k]));
        }
        if (!written)
            return removed;   // the mark stays for the next start
        break;
    }
    // Reached whether or not a cut was found, this removes the marks of every built-in page.
    for (const BuiltIn& page : pages)
        removed += SafeFile::removeLeftovers(links.subfolder(page.folder), page.file);
    return removed;
}

bool LinkPages::isSafeFolderName(const QString& name)
{
    // Also rejects NUL, and any name that contains two dots anywhere, such as a..b.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

QString LinkPages::chosenFolderName(const QString& language) const
{
    if (isSafeFolderName(language)) {
        bool read = false;
        const QList<QByteArray> names = m_folder.subfolder(QString::fromLatin1(kLinksFolder) + u'/' + language).entryNames(&read);
        // A language folder that cannot be read or is empty falls back to English.
        if (read && !names.isEmpty())
            return language;
    }
    return QString::fromLatin1(kEnglish);
}

LinkPage LinkPages::readPage(const FolderHandle& folder, int label)
{
    LinkPage page;
    if (!folder.isValid() || label < 1 || label > kLabels)
        return page;
    QByteArray bytes;
    if (SafeFile::readRegularFile(folder, fileName(label), kMaxPageBytes, &bytes) != SafeFile::ReadStatus::Ok)
        return page;
    // CR LF is replaced before a lone CR; otherwise each CR LF would become two line ends and
    // shift the lines.
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    const QList<QByteArray> lines = bytes.split('\n');
    // Lines past the third are ignored. An empty file still gives a page with exists set and empty
    // fields.
    auto line = [&lines](int i) { return i < lines.size() ? MacRoman::decode(lines.at(i)) : QString(); };
    page.exists = true;
    page.caption = line(0);
    page.address = line(1);
    page.tooltip = line(2);
    return page;
}

QList<LinkPage> LinkPages::loadLabels(const QString& language) const
{
    // The result is not checked: pages are read whether or not the tree could be made. A folder
    // handle that is not valid gives twelve pages without exists.
    ensureTree();
    // Read in the support folder held, wherever its path leads now.
    const FolderHandle folder = m_folder.subfolder(QString::fromLatin1(kLinksFolder) + u'/' + chosenFolderName(language));
    QList<LinkPage> out;
    for (int k = 1; k <= kLabels; ++k)
        out.append(readPage(folder, k));
    return out;
}

QString LinkPages::addressOf(const QString& labelText)
{
    // Field 2, counting from 0: in "caption\r\raddress" the fields are caption, an empty one, and
    // the address.
    return labelText.section(QLatin1Char('\r'), 2, 2);
}

bool LinkPages::isOpenableUrl(const QUrl& url)
{
    // The scheme is compared lower-cased, so HTTP counts. An address without a host, such as
    // http:foo, is refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<QUrl> LinkPages::openableAddress(const QString& labelText)
{
    // Parsed after trimming, in strict mode, so an address with invalid characters is not valid
    // and gives no URL.
    const QUrl url(addressOf(labelText).trimmed(), QUrl::StrictMode);
    if (!isOpenableUrl(url))
        return std::nullopt;
    return url;
}
