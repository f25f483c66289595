#include "links/LinkPages.h"
#include "platform/MacRoman.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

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
        LinkPages pages(support.path(), c.edition, fakePage);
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
    LinkPages pages(support.path(), "je902", fakePage);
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
    LinkPages pages(support.path(), "je902", fakePage);
    ASSERT_TRUE(pages.ensureTree());
    writeFile(support.filePath("Links/German/01.txt"), "Deutsch\nhttps://example.de/\nTipp\n");
    writeFile(support.filePath("Links/Japanese/readme"), "");   // any item makes the folder count
    writeFile(support.filePath("Links/English/../../evil/01.txt"), "x\n");
    const QString links = support.filePath("Links");
    struct Case { QString language; QString folder; };
    const Case cases[] = {
        {"English", "English"},
        {"German", "German"},            // one page: used, no fall-back file by file
        {"French", "English"},           // empty folder
        {"Japanese", "Japanese"},
        {"Klingon", "English"},          // no such folder
        {"../evil", "English"},          // a translation may not lead out of "Links"
        {"..", "English"},
        {"German/..", "English"},
        {"a\\b", "English"},
        {"", "English"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pages.chooseFolder(c.language), QDir(links).filePath(c.folder)) << qPrintable(c.language);

    const QList<LinkPage> german = pages.loadLabels("German");
    EXPECT_EQ(german.at(0).labelText(), QStringLiteral("Deutsch\r\rhttps://example.de/"));
    EXPECT_EQ(german.at(0).tooltip, QStringLiteral("Tipp"));
    for (int k = 1; k < 12; ++k)
        EXPECT_EQ(german.at(k).labelText(), QString()) << k;
    const QList<LinkPage> english = pages.loadLabels("English");
    EXPECT_EQ(english.at(11).labelText(), QStringLiteral("Caption 232 café\r\rhttps://example.org/232"));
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
        const LinkPage page = LinkPages::readPage(dir.path(), 1);
        EXPECT_EQ(page.exists, c.exists) << c.name;
        EXPECT_EQ(page.labelText(), c.text) << c.name;
        EXPECT_EQ(page.tooltip, c.tooltip) << c.name;
    }
    // Missing, special and oversized files give no page, and never block.
    EXPECT_FALSE(LinkPages::readPage(dir.path(), 2).exists);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("03.txt")).constData(), 0600), 0);
    EXPECT_FALSE(LinkPages::readPage(dir.path(), 3).exists);
    writeFile(dir.filePath("04.txt"), QByteArray(LinkPages::kMaxPageBytes + 1, 'a'));
    EXPECT_FALSE(LinkPages::readPage(dir.path(), 4).exists);
    EXPECT_FALSE(LinkPages::readPage(dir.path(), 13).exists);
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
