#include "links/LinkPages.h"
#include "platform/MacRoman.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Built-in page texts for tests: the id in the caption, a Mac OS Roman character included.
QString fakePage(int id)
{
    return QStringLiteral("Caption %1 café\nhttps://example.org/%1\nTip %1").arg(id);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

const QStringList kTwelve{"01.txt", "02.txt", "03.txt", "04.txt", "05.txt", "06.txt",
                          "07.txt", "08.txt", "09.txt", "10.txt", "11.txt", "12.txt"};

// While alive, SafeFile makes its new files through create.
struct FileCallsScope
{
    explicit FileCallsScope(std::function<int(const char*, int, mode_t)> create)
    {
        SafeFile::setFileCallsForTests({std::move(create), {}});
    }
    ~FileCallsScope() { SafeFile::setFileCallsForTests({}); }
};

// The permissions of the entry at path.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Every built-in English page of je902 is in Links/English with its bytes.
void expectWholeEnglish(const QString& support)
{
    const QString english = QDir(support).filePath("Links/English");
    EXPECT_EQ(filesIn(english), kTwelve);
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(readAll(english + '/' + LinkPages::fileName(k)), MacRoman::encode(fakePage(220 + k)) + '\n') << k;
}

} // namespace

// First start of each edition: "Links" with six language folders, and the edition's pages
// written byte for byte (Mac OS Roman, one line end after each) into the right files.
TEST(LinkPages, FirstStartWritesTheEditionsPages)
{
    const QStringList twelve{"01.txt", "02.txt", "03.txt", "04.txt", "05.txt", "06.txt",
                             "07.txt", "08.txt", "09.txt", "10.txt", "11.txt", "12.txt"};
    const QStringList eight{"01.txt", "02.txt", "04.txt", "05.txt", "07.txt", "08.txt", "10.txt", "11.txt"};
    struct Case { const char* edition; QStringList english; QStringList second; const char* secondFolder; int firstId; int secondFirstId; };
    const Case cases[] = {
        {"je902", twelve, {}, "", 221, 0},
        {"es100", twelve, {}, "", 185, 0},
        {"ei100", twelve, twelve, "Italian", 197, 209},
        {"eg100", eight, eight, "German", 169, 169},
        {"xx100", {}, {}, "", 0, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir support;
        ASSERT_TRUE(support.isValid());
        LinkPages pages(FolderHandle::open(support.path()), c.edition, fakePage);
        ASSERT_TRUE(pages.ensureTree()) << c.edition;
        const QDir links(support.filePath("Links"));
        EXPECT_EQ(links.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"English", "French", "German", "Italian", "Japanese", "Spanish"}));
        EXPECT_EQ(filesIn(links.filePath("English")), c.english) << c.edition;
        for (const char* other : {"French", "German", "Italian", "Japanese", "Spanish"})
            EXPECT_EQ(filesIn(links.filePath(other)), QString(other) == c.secondFolder ? c.second : QStringList()) << c.edition << other;
        if (!c.english.isEmpty()) {
            EXPECT_EQ(readAll(links.filePath("English/" + c.english.first())), MacRoman::encode(fakePage(c.firstId)) + '\n');
            EXPECT_EQ(readAll(links.filePath("English/" + c.english.last())),
                      MacRoman::encode(fakePage(c.firstId + int(c.english.size()) - 1)) + '\n');
        }
        if (!c.second.isEmpty())
            EXPECT_EQ(readAll(links.filePath(QString(c.secondFolder) + "/01.txt")), MacRoman::encode(fakePage(c.secondFirstId)) + '\n');
    }
}

// An existing "Links" (folder or not) is never written again.
TEST(LinkPages, ExistingTreeIsLeftAlone)
{
    QTemporaryDir support;
    writeFile(support.filePath("Links/French/01.txt"), "mine\n");
    LinkPages pages(FolderHandle::open(support.path()), "je902", fakePage);
    ASSERT_TRUE(pages.ensureTree());
    EXPECT_FALSE(QFileInfo::exists(support.filePath("Links/English")));
    // English deleted by the user: every label is empty.
    const QList<LinkPage> labels = pages.loadLabels("English");
    ASSERT_EQ(labels.size(), 12);
    for (const LinkPage& p : labels)
        EXPECT_EQ(p.labelText(), QString());
}

// The folder the labels are read from.
TEST(LinkPages, FolderChoiceTable)
{
    QTemporaryDir support;
    LinkPages pages(FolderHandle::open(support.path()), "je902", fakePage);
    ASSERT_TRUE(pages.ensureTree());
    writeFile(support.filePath("Links/German/01.txt"), "Deutsch\nhttps://example.de/\nTipp\n");
    writeFile(support.filePath("Links/Japanese/readme"), "");   // any item makes the folder count
    writeFile(support.filePath("Links/English/../../evil/01.txt"), "x\n");
    writeFile(support.filePath("Links/Japanese/02.txt"), "Nihongo\nhttps://example.jp/\n\n");
    // Each folder told by the first two labels read from it.
    const QString english = QStringLiteral("Caption 221 café\r\rhttps://example.org/221");
    struct Case { QString language; QString first; QString second; };
    const Case cases[] = {
        {"English", english, "Caption 222 café\r\rhttps://example.org/222"},
        {"German", "Deutsch\r\rhttps://example.de/", ""},   // one page: used, no fall-back file by file
        {"French", english},                                // empty folder
        {"Japanese", "", "Nihongo\r\rhttps://example.jp/"},
        {"Klingon", english},                               // no such folder
        {"../evil", english},                               // a translation may not lead out of "Links"
        {"..", english},
        {"German/..", english},
        {"a\\b", english},
        {"", english},
    };
    for (const Case& c : cases) {
        const QList<LinkPage> labels = pages.loadLabels(c.language);
        ASSERT_EQ(labels.size(), 12) << qPrintable(c.language);
        EXPECT_EQ(labels.at(0).labelText(), c.first) << qPrintable(c.language);
        if (c.first != english)
            EXPECT_EQ(labels.at(1).labelText(), c.second) << qPrintable(c.language);
    }

    const QList<LinkPage> german = pages.loadLabels("German");
    EXPECT_EQ(german.at(0).labelText(), QStringLiteral("Deutsch\r\rhttps://example.de/"));
    EXPECT_EQ(german.at(0).tooltip, QStringLiteral("Tipp"));
    for (int k = 1; k < 12; ++k)
        EXPECT_EQ(german.at(k).labelText(), QString()) << k;
    const QList<LinkPage> englishLabels = pages.loadLabels("English");
    EXPECT_EQ(englishLabels.at(11).labelText(), QStringLiteral("Caption 232 café\r\rhttps://example.org/232"));
}

// How one page file reads.
TEST(LinkPages, PageFileTable)
{
    QTemporaryDir dir;
    struct Case { const char* name; QByteArray bytes; bool exists; QString text; QString tooltip; };
    const Case cases[] = {
        {"three lines", "Jisho\nhttps://jisho.org/\nOnline dictionary\n", true, "Jisho\r\rhttps://jisho.org/", "Online dictionary"},
        {"CR line ends", "A\rhttp://a.example/\rtip\r", true, "A\r\rhttp://a.example/", "tip"},
        {"CR LF line ends", "A\r\nhttp://a.example/\r\ntip", true, "A\r\rhttp://a.example/", "tip"},
        {"one line", "Only a caption", true, "Only a caption\r\r", ""},
        {"empty file", "", true, "\r\r", ""},
        {"five lines", "A\nhttp://a.example/\ntip\nfour\nfive\n", true, "A\r\rhttp://a.example/", "tip"},
        {"Mac OS Roman", "Caf\x8e\nhttp://a.example/\n\xa5 tip\n", true, "Café\r\rhttp://a.example/", "• tip"},
    };
    for (const Case& c : cases) {
        writeFile(dir.filePath("01.txt"), c.bytes);
        const LinkPage page = LinkPages::readPage(FolderHandle::open(dir.path()), 1);
        EXPECT_EQ(page.exists, c.exists) << c.name;
        EXPECT_EQ(page.labelText(), c.text) << c.name;
        EXPECT_EQ(page.tooltip, c.tooltip) << c.name;
    }
    // Missing, special and oversized files give no page, and never block.
    EXPECT_FALSE(LinkPages::readPage(FolderHandle::open(dir.path()), 2).exists);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("03.txt")).constData(), 0600), 0);
    EXPECT_FALSE(LinkPages::readPage(FolderHandle::open(dir.path()), 3).exists);
    writeFile(dir.filePath("04.txt"), QByteArray(LinkPages::kMaxPageBytes + 1, 'a'));
    EXPECT_FALSE(LinkPages::readPage(FolderHandle::open(dir.path()), 4).exists);
    EXPECT_FALSE(LinkPages::readPage(FolderHandle::open(dir.path()), 13).exists);
}

// Only http and https addresses with a host are opened; the address is field 3.
TEST(LinkPages, OpenableAddresses)
{
    struct Case { QString text; bool opens; };
    const Case cases[] = {
        {"Jisho\r\rhttps://jisho.org/search?q=x", true},
        {"A\r\rhttp://example.org", true},
        {"A\r\rHTTPS://EXAMPLE.ORG/", true},
        {"A\r\rfile:///etc/passwd", false},
        {"A\r\rjavascript:alert(1)", false},
        {"A\r\rmailto:a@example.org", false},
        {"A\r\rhttp:///nohost", false},
        {"A\r\r", false},
        {"A\r\rftp://example.org/", false},
        {"https://example.org\r\rfile:///tmp/x", false},   // the caption is never the address
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(LinkPages::openableAddress(c.text)), c.opens) << qPrintable(c.text);
    EXPECT_EQ(LinkPages::openableAddress("A\r\rhttps://jisho.org/")->toString(), QStringLiteral("https://jisho.org/"));
}

// A first run cut while it writes page k, by a failed write or by the process being killed,
// leaves no "Links"; the next start removes what the cut left and writes the whole tree, its
// folders the user's alone.
TEST(LinkPages, AFirstRunCutAtAnyPageLeavesNoTreeAndTheNextStartWritesItAll)
{
    struct Case { int page; bool killed; };
    const Case cases[] = {{1, false}, {2, false}, {7, false}, {12, false}, {1, true}, {3, true}, {12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << (c.killed ? ", killed" : ", failed"));
        QTemporaryDir support;
        ASSERT_TRUE(support.isValid());
        const LinkPages pages(FolderHandle::open(support.path()), "je902", fakePage);
        if (c.killed) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Killed once page k's file is made and part of it written.
                int made = 0;
                SafeFile::setFileCallsForTests({[&made, &c](const char* path, int flags, mode_t mode) {
                                                    const int fd = ::open(path, flags, mode);
                                                    if (++made == c.page) {
                                                        (void)!::write(fd, "Capt", 4);
                                                        ::raise(SIGKILL);
                                                    }
                                                    return fd;
                                                },
                                                {}});
                pages.ensureTree();
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            int made = 0;
            const FileCallsScope scope([&made, &c](const char* path, int flags, mode_t mode) {
                if (++made == c.page) {
                    errno = ENOSPC;
                    return -1;
                }
                return ::open(path, flags, mode);
            });
            EXPECT_FALSE(pages.ensureTree());
        }
        EXPECT_FALSE(QFileInfo::exists(support.filePath("Links")));
        // A failed write cleans up after itself; a killed one leaves its new folder to the next start.
        const QStringList left = entriesIn(support.path());
        ASSERT_EQ(left.size(), c.killed ? 1 : 0) << left.join(' ').toStdString();
        if (c.killed)
            EXPECT_TRUE(left.first().startsWith("Links.safefolder-")) << left.first().toStdString();

        EXPECT_EQ(pages.finishCutWrites(), c.killed ? 1 : 0);
        EXPECT_EQ(entriesIn(support.path()), QStringList());
        ASSERT_TRUE(pages.ensureTree());
        EXPECT_EQ(entriesIn(support.path()), QStringList{"Links"});
        expectWholeEnglish(support.path());
        for (const QString& folder : {QString("Links"), QString("Links/English"), QString("Links/Spanish")})
            EXPECT_EQ(modeOf(support.filePath(folder)), mode_t(0700)) << folder.toStdString();
    }
}

// Only new folders of the tree's write are removed, with what they hold: a name that is not
// exactly theirs, a link, and a new folder holding anything of the user's stay whole; inside an
// existing tree, only the new files of the built-in pages' writes go.
TEST(LinkPages, OnlyTheExactLeftoversOfCutWritesAreRemoved)
{
    QTemporaryDir support, elsewhere;
    const LinkPages pages(FolderHandle::open(support.path()), "je902", fakePage);
    ASSERT_TRUE(pages.ensureTree());
    auto cutTree = [](const QString& root) {
        QDir().mkpath(root + "/English");
        QDir().mkpath(root + "/French");
        writeFile(root + "/English/01.txt", "whole\n");
        writeFile(root + "/English/02.txt", "Capt");
    };
    const QString removed[] = {"Links.safefolder-a1B2c3", "Links.safefolder-ZZZZZZ", "Links.safefolder-000000",
                               "Links/English/03.txt.safefile-a1B2c3"};
    const QString kept[] = {"Links.safefolder-a1B2c", "Links.safefolder-a1B2c3d", "Links.safefolder-a1B2c-",
                            "Notes.safefolder-a1B2c3", "Links.safefile-a1B2c3", "links.safefolder-a1B2c3",
                            "Links.safefolder-user01", "Links.safefolder-user02", "Links.safefolder-link01",
                            "Links.safefolder-file01", "Links/English/03.txt.safefile-a1B2c",
                            "Links/English/notes.safefile-a1B2c3", "Links/English/notes.txt"};
    cutTree(support.filePath(removed[0]));
    cutTree(support.filePath(removed[1]));
    QDir().mkpath(support.filePath(removed[2]));   // cut before any folder was made
    writeFile(support.filePath(removed[3]), "Capt");
    for (int i = 0; i < 6; ++i)
        cutTree(support.filePath(kept[i]));
    cutTree(support.filePath("Links.safefolder-user01"));
    writeFile(support.filePath("Links.safefolder-user01/English/mine.txt"), "the user's\n");
    cutTree(support.filePath("Links.safefolder-user02"));
    cutTree(elsewhere.filePath("target"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("target"), support.filePath("Links.safefolder-user02/French/sub")));
    cutTree(elsewhere.filePath("linked"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("linked"), support.filePath("Links.safefolder-link01")));
    writeFile(support.filePath("Links.safefolder-file01"), "a file\n");
    for (int i = 10; i < 13; ++i)
        writeFile(support.filePath(kept[i]), "the user's\n");

    EXPECT_EQ(pages.finishCutWrites(), 4);
    for (const QString& name : removed)
        EXPECT_FALSE(QFileInfo::exists(support.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(support.filePath(name))) << name.toStdString();
    EXPECT_EQ(readAll(support.filePath("Links.safefolder-user01/English/02.txt")), QByteArray("Capt"));
    EXPECT_EQ(readAll(support.filePath("Links.safefolder-user02/English/01.txt")), QByteArray("whole\n"));
    EXPECT_EQ(readAll(elsewhere.filePath("linked/English/01.txt")), QByteArray("whole\n"));
    EXPECT_EQ(readAll(elsewhere.filePath("target/English/01.txt")), QByteArray("whole\n"));
    EXPECT_TRUE(QFileInfo(support.filePath("Links.safefolder-link01")).isSymLink());
    // The whole tree is untouched but for the leftover.
    for (int i = 10; i < 13; ++i)
        ASSERT_TRUE(QFile::remove(support.filePath(kept[i])));
    expectWholeEnglish(support.path());
}

// A tree that was once whole stays as the user left it. One that an earlier version left cut
// short in "Links" itself (the new file of the page it was writing still there) gets the pages
// from the cut one on that are missing; a page before the cut that is missing was removed by
// the user and stays so. Without that mark nothing tells a page never written from one removed,
// and the tree stays as it is.
TEST(LinkPages, ATreeStaysAsTheUserLeftItAndOneAnEarlierVersionCutIsCompleted)
{
    struct Case
    {
        const char* name;
        QStringList pagesBefore;   // built-in pages in Links/English before the start
        QString mark;              // the cut write's new file, if any
        QStringList pagesAfter;    // what the start leaves
    };
    const QStringList firstFive{"01.txt", "02.txt", "03.txt", "04.txt", "05.txt"};
    const Case cases[] = {
        {"once whole", kTwelve, "", kTwelve},
        {"cut at 06 by an earlier version", firstFive, "06.txt.safefile-a1B2c3", kTwelve},
        {"cut at 01 by an earlier version", {}, "01.txt.safefile-Zz09aB", kTwelve},
        {"cut between pages by an earlier version", firstFive, "", firstFive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir support;
        const LinkPages pages(FolderHandle::open(support.path()), "je902", fakePage);
        ASSERT_TRUE(pages.ensureTree());
        const QDir english(support.filePath("Links/English"));
        for (const QString& page : kTwelve)
            if (!c.pagesBefore.contains(page))
                ASSERT_TRUE(QFile::remove(english.filePath(page)));
        if (!c.mark.isEmpty())
            writeFile(english.filePath(c.mark), "Capt");
        // The user's changes: an edited page, a removed one (both before any cut).
        QStringList expected = c.pagesAfter;
        if (c.pagesBefore.contains("03.txt")) {
            writeFile(english.filePath("03.txt"), "Mine\nhttps://example.net/\nmy tip\n");
            ASSERT_TRUE(QFile::remove(english.filePath("02.txt")));
            expected.removeOne("02.txt");
        }

        pages.finishCutWrites();
        ASSERT_TRUE(pages.ensureTree());
        EXPECT_EQ(filesIn(english.path()), expected);
        const QList<LinkPage> labels = pages.loadLabels("English");
        for (int k = 1; k <= 12; ++k) {
            const QString file = LinkPages::fileName(k);
            if (!expected.contains(file))
                EXPECT_FALSE(labels.at(k - 1).exists) << k;
            else if (k == 3 && c.pagesBefore.contains(file))
                EXPECT_EQ(labels.at(2).labelText(), QStringLiteral("Mine\r\rhttps://example.net/"));
            else
                EXPECT_EQ(readAll(english.filePath(file)), MacRoman::encode(fakePage(220 + k)) + '\n') << k;
        }
        for (const QString& other : {"French", "German", "Italian", "Japanese", "Spanish"})
            EXPECT_EQ(entriesIn(support.filePath("Links/" + other)), QStringList()) << other.toStdString();
    }
}

// A symbolic link in the tree leads out of the program's folders: the start neither removes
// nor writes anything through it, whichever folder of the tree it stands for, even where the
// folder it ends at looks like a tree an earlier version cut.
TEST(LinkPages, NothingIsRemovedNorWrittenThroughALinkInTheTree)
{
    const struct
    {
        const char* name;
        const char* link;      // the link in the support folder
        const char* target;    // the user's folder it ends at, below elsewhere
        const char* english;   // the folder holding the user's files, below elsewhere
    } cases[] = {
        {"Links/English a link", "Links/English", "mine", "mine"},
        {"Links a link", "Links", "mine", "mine/English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir support, elsewhere;
        const LinkPages pages(FolderHandle::open(support.path()), "je902", fakePage);
        ASSERT_TRUE(pages.ensureTree());
        const QString english = elsewhere.filePath(c.english);
        QDir().mkpath(english);
        const QStringList mine{"01.txt", "02.txt", "03.txt", "04.txt", "05.txt", "06.txt.safefile-L1aaaa"};
        for (const QString& file : mine)
            writeFile(english + '/' + file, "the user's " + file.toUtf8() + '\n');
        const QString link = support.filePath(c.link);
        ASSERT_TRUE(QDir(link).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere.filePath(c.target), link));

        EXPECT_EQ(pages.finishCutWrites(), 0);
        EXPECT_EQ(filesIn(english), mine);
        for (const QString& file : mine)
            EXPECT_EQ(readAll(english + '/' + file), "the user's " + file.toUtf8() + '\n') << file.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

// The labels are read in the support folder held from the start: once its path leads elsewhere
// (the folder moved and a link to another folder's pages, or a folder, put in its place), they
// still come from the held folder. A language folder that is a symbolic link is passed over.
TEST(LinkPages, TheLabelsAreReadInTheSupportFolderHeld)
{
    enum class Then { Moved, LinkInItsPlace, FolderInItsPlace, LanguageFolderALink };
    const struct Row { const char* what; Then then; } rows[] = {
        {"the folder moved", Then::Moved},
        {"a link to another folder in its place", Then::LinkInItsPlace},
        {"another folder in its place", Then::FolderInItsPlace},
        {"the French folder a link to another folder's pages", Then::LanguageFolderALink},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        const QString support = base.filePath("support");
        const QString other = base.filePath("other");
        writeFile(support + "/Links/English/01.txt", "Held\nhttps://held.example/\nTip\n");
        writeFile(other + "/Links/English/01.txt", "Other\nhttps://other.example/\nTip\n");
        writeFile(other + "/Links/French/01.txt", "Autre\nhttps://other.example/fr\nTip\n");
        LinkPages pages(FolderHandle::open(support), "je902", fakePage);
        switch (r.then) {
        case Then::Moved:
            ASSERT_TRUE(QDir().rename(support, base.filePath("moved")));
            break;
        case Then::LinkInItsPlace:
            ASSERT_TRUE(QDir().rename(support, base.filePath("moved")));
            ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(support).constData()), 0);
            break;
        case Then::FolderInItsPlace:
            ASSERT_TRUE(QDir().rename(support, base.filePath("moved")));
            ASSERT_TRUE(QDir().rename(other, support));
            break;
        case Then::LanguageFolderALink:
            ASSERT_EQ(::symlink(QFile::encodeName(other + "/Links/French").constData(),
                                QFile::encodeName(support + "/Links/French").constData()), 0);
            break;
        }
        const QList<LinkPage> labels = pages.loadLabels("French");
        ASSERT_EQ(labels.size(), 12);
        EXPECT_EQ(labels.at(0).caption, "Held");
        EXPECT_EQ(labels.at(0).address, "https://held.example/");
        for (int k = 1; k < 12; ++k)
            EXPECT_FALSE(labels.at(k).exists) << k + 1;
    }
}
