#include "dictionary/style/CStyleData.h"
#include "dictionary/EntryList.h"
#include "dictionary/PageHistory.h"
#include "dictionary/ResultPage.h"
#include "dictionary/SearchPattern.h"
#include "mainwindow/core/StartupPageFile.h"
#include "platform/SafeFile.h"
#include "tests/platform/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include <sys/stat.h>

namespace {

// A style block of runs at the given byte starts.
QByteArray styleText(const QList<int>& starts)
{
    CStyleData data;
    for (int i = 0; i < starts.size(); ++i) {
        CStyleRun run(starts.at(i), 1);
        run.TextSize = 16;
        run.TextColor = i % 2 ? QColor(146, 146, 147) : QColor(Qt::black);
        data.append(run);
    }
    return PageRecord::encodeStyleBlock(data.BinaryData());
}

StartupPage twoEntryPage()
{
    StartupPage page;
    page.hasCounts = true;
    page.displayed = 2;   // the two entries on the page, of more found
    page.total = 345;
    page.hasPage = true;
    page.text = "\r  " + QStringLiteral("日本\r\t    Japan\r\t    [Main Dictionary] Google | Images").toUtf8()
              + ResultPageText::divider()
              + QStringLiteral("  日本語\r\t    Japanese language\r\t    [Phrase Book] Google | Images\r").toUtf8();
    page.styleBase64 = styleText({1, 9, 20});
    EntryList list;
    list.addEntry("日本", "Japan", "にほん", "Main Dictionary");
    list.addEntry("日本語", "Japanese language", "", "Phrase Book");
    list.addQuery("日本");
    page.items = list.values();
    return page;
}

struct StoreFixture : ::testing::Test
{
    QTemporaryDir dir;
    QString saved() const { return dir.filePath("Application Startup Settings Intel"); }
    QString fallback() const { return dir.filePath("default"); }
    StartupPageFile store() const { return storeAt(saved()); }
    // The store of the file at path, in its folder as opened now.
    StartupPageFile storeAt(const QString& path) const
    {
        return StartupPageFile(FolderHandle::open(QFileInfo(path).path()), QFileInfo(path).fileName(), fallback(), 32);
    }
    void writeRaw(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(SafeFile::writeFile(path, bytes)); }
};

QByteArray entry(const QByteArray& name, const QByteArray& data)
{
    return StartupPageFormat::entryBytes(name, data);
}

} // namespace

// Two entries, Japanese text and every count come back byte for byte; the counts are stored
// big-endian.
TEST_F(StoreFixture, RoundTripOfAPage)
{
    const StartupPage page = twoEntryPage();
    ASSERT_TRUE(store().write(page));
    const std::optional<StartupPage> back = store().readSaved();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, page);
    EXPECT_EQ(back->items.size(), 9);
    EXPECT_EQ(back->items.last(), QStringLiteral("日本"));

    QFile f(saved());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(QByteArray::fromHex("0005") + "Found" + QByteArray::fromHex("000000080000000200000159")));

    const StartupPageFile::Loaded loaded = store().load();
    EXPECT_TRUE(loaded.fromSaved);
    EXPECT_EQ(loaded.displayed, 2);
    EXPECT_EQ(loaded.total, 345);
    ASSERT_TRUE(loaded.page);
    EXPECT_EQ(loaded.page->text, page.text);
    EXPECT_EQ(loaded.page->styleBase64, page.styleBase64);
}

// An item holding line breaks (and the escape character) stays one item.
TEST_F(StoreFixture, LineBreaksInsideItemsKeepTheListInStep)
{
    StartupPage page = twoEntryPage();
    page.items[1] = QStringLiteral("first line\nsecond\r\nthird\\n not an escape\\");
    page.text.replace("    Japan\r", "    " + page.items[1].toUtf8() + '\r');
    ASSERT_TRUE(store().write(page));
    const std::optional<StartupPage> back = store().readSaved();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->items, page.items);
    EXPECT_EQ(EntryList::fromValues(back->items).key(9), EntryList::fromValues(page.items).key(9));
}

// An empty result view saves the counts alone; loading it gives the counts and no page.
TEST_F(StoreFixture, EmptyViewSavesCountsOnly)
{
    StartupPage page;
    page.hasCounts = true;
    page.displayed = 3;
    ASSERT_TRUE(store().write(page));
    const StartupPageFile::Loaded loaded = store().load();
    EXPECT_TRUE(loaded.fromSaved);
    EXPECT_EQ(loaded.displayed, 3);
    EXPECT_EQ(loaded.total, 0);
    EXPECT_FALSE(loaded.page);
}

// The loader's cases: no file, a file without counts, counts only, and damaged files of many
// kinds, which count as no file (the default page with the edition's count).
TEST_F(StoreFixture, LoaderTable)
{
    StartupPage fallbackPage = twoEntryPage();
    fallbackPage.displayed = 77;   // the default copy's counts are never read
    writeRaw(fallback(), StartupPageFormat::encode(fallbackPage));
    const QByteArray good = StartupPageFormat::encode(twoEntryPage());
    StartupPage noCounts = twoEntryPage();
    noCounts.hasCounts = false;
    const QByteArray magic = good.left(good.indexOf(entry("Found", {}).left(7)));
    const QByteArray text = twoEntryPage().text;
    const QByteArray items = StartupPageFormat::encodeItems(twoEntryPage().items);

    struct Case { const char* name; std::optional<QByteArray> bytes; bool fromSaved; int displayed; int total; bool page; };
    const Case cases[] = {
        {"no file", std::nullopt, false, 32, 0, true},
        {"no counts", StartupPageFormat::encode(noCounts), true, 2, 0, true},
        {"counts only", magic + entry("Found", QByteArray::fromHex("0000000500000009")), true, 5, 0, false},
        {"whole page", good, true, 2, 345, true},
        {"garbage", QByteArray("\x00\x01garbage bytes\xff", 16), false, 32, 0, true},
        {"empty file", QByteArray(), false, 32, 0, true},
        {"truncated", good.left(good.size() - 3), false, 32, 0, true},
        {"trailing bytes", good + "x", false, 32, 0, true},
        {"length past the end", magic + entry("Found", QByteArray(8, 0)).left(9) + QByteArray::fromHex("7fffffff"), false, 32, 0, true},
        {"short counts", magic + entry("Found", QByteArray(7, 0)), false, 32, 0, true},
        {"unknown entry", good + entry("Other", "x"), false, 32, 0, true},
        {"repeated entry", good + entry("Found", QByteArray(8, 0)), false, 32, 0, true},
        {"page without style", magic + entry("MainFLD/text", text) + entry("MainFLD/stylecP", items), false, 32, 0, true},
        {"style not Base64", magic + entry("MainFLD/text", text) + entry("MainFLD/style", "@@@@") + entry("MainFLD/stylecP", items), false, 32, 0, true},
        {"style of wrong length", magic + entry("MainFLD/text", text) + entry("MainFLD/style", QByteArray::fromHex("0500616263").toBase64()) + entry("MainFLD/stylecP", items), false, 32, 0, true},
        {"style past the text", magic + entry("MainFLD/text", "ab") + entry("MainFLD/style", styleText({0, 40})) + entry("MainFLD/stylecP", items), false, 32, 0, true},
        {"style out of order", magic + entry("MainFLD/text", text) + entry("MainFLD/style", styleText({9, 1})) + entry("MainFLD/stylecP", items), false, 32, 0, true},
        {"text not UTF-8", magic + entry("MainFLD/text", "\xff\xfe") + entry("MainFLD/style", "") + entry("MainFLD/stylecP", items), false, 32, 0, true},
        {"bad escape", magic + entry("MainFLD/text", text) + entry("MainFLD/style", "") + entry("MainFLD/stylecP", "a\\x\n"), false, 32, 0, true},
    };
    for (const Case& c : cases) {
        QFile::remove(saved());
        if (c.bytes)
            writeRaw(saved(), *c.bytes);
        const StartupPageFile::Loaded loaded = store().load();
        EXPECT_EQ(loaded.fromSaved, c.fromSaved) << c.name;
        EXPECT_EQ(loaded.displayed, c.displayed) << c.name;
        EXPECT_EQ(loaded.total, c.total) << c.name;
        EXPECT_EQ(bool(loaded.page), c.page) << c.name;
        if (loaded.page)
            EXPECT_EQ(loaded.page->items.size(), 9) << c.name;
    }
}

// A style block with a size the lookup never composes at (the view would lay the page out for
// minutes) makes the saved page missing: the default page shows instead.
TEST_F(StoreFixture, StyleSizesOutsideTheSizeListMakeThePageMissing)
{
    writeRaw(fallback(), StartupPageFormat::encode(twoEntryPage()));
    struct Case { int size; bool read; };
    const Case cases[] = {{0, true}, {8, true}, {16, true}, {36, true}, {7, false}, {37, false},
                          {200, false}, {1500, false}, {4000, false}, {32767, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        StartupPage page = twoEntryPage();
        CStyleData data;
        for (const int start : {1, 9, 20}) {
            CStyleRun run(start, 1);
            run.TextSize = start == 9 ? c.size : 16;   // the middle run carries the size
            run.Bold = start == 9;
            data.append(run);
        }
        page.styleBase64 = PageRecord::encodeStyleBlock(data.BinaryData());
        ASSERT_EQ(CStyleData::parseBinaryData(PageRecord::decodeStyleBlock(page.styleBase64)).at(1).size, c.size);
        ASSERT_TRUE(store().write(page));
        EXPECT_EQ(bool(store().readSaved()), c.read);
        const StartupPageFile::Loaded loaded = store().load();
        EXPECT_EQ(loaded.fromSaved, c.read);
        EXPECT_EQ(loaded.displayed, c.read ? 2 : 32);
        ASSERT_TRUE(loaded.page);
    }
}

// A one-entry page of size bytes whose translation lines are lineBytes long each (the last
// one shorter), with its entry list.
StartupPage pageOfSize(qsizetype size, qsizetype lineBytes)
{
    const QByteArray head = "\r  x\r";
    const QByteArray tail = "\r\t    [Main Dictionary] Google | Images\r";
    QByteArray translation;
    while (head.size() + translation.size() + tail.size() < size) {
        if (!translation.isEmpty())
            translation.append('\r');
        translation.append(QByteArray(std::min(lineBytes, size - head.size() - tail.size() - translation.size()), 'a'));
    }
    translation.replace(0, 5, "\t    ");   // the translation line's indent
    StartupPage page;
    page.hasPage = true;
    page.text = head + translation + tail;
    page.items = {QStringLiteral("x"), QString::fromLatin1(translation.mid(5)), QString(), QStringLiteral("Main Dictionary"),
                  QStringLiteral("x")};
    return page;
}

// A page text longer than any page of 120 entries is not read, nor one with a line longer than
// any the lookup writes: at the limits it is read, one byte beyond them it counts as missing.
TEST_F(StoreFixture, PageTextBeyondTheLargestPageIsMissing)
{
    constexpr qsizetype kText = StartupPageFormat::kMaxTextBytes;
    constexpr qsizetype kLine = StartupPageFormat::kMaxLineBytes;
    struct Case { const char* name; qsizetype size; qsizetype line; bool read; };
    const Case cases[] = {
        {"largest page", kText, 400, true},
        {"one byte larger", kText + 1, 400, false},
        {"longest line", 3 * kLine, kLine, true},
        {"one byte longer", 3 * kLine, kLine + 1, false},
        {"the whole page one line", kText, kText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupPage page = pageOfSize(c.size, c.line);
        ASSERT_EQ(page.text.size(), c.size);
        ASSERT_TRUE(store().write(page));
        const std::optional<StartupPage> back = store().readSaved();
        EXPECT_EQ(bool(back), c.read);
        StartupPage counted = page;   // read back with the count of its entries
        counted.displayed = qint32((page.items.size() - 1) / 4);
        if (back)
            EXPECT_EQ(*back, counted);
        EXPECT_EQ(store().load().fromSaved, c.read);
    }
}

// The entry list must be the page's own: one item per entry line and the query, each entry's
// headword and translation where the page shows them. A list out of step would make "Suggest a
// correction" fill the wrong fields, so the saved page counts as missing.
TEST(StartupPageFormat, EntryListOutOfStepWithTheTextIsDamage)
{
    const StartupPage good = twoEntryPage();
    const QStringList items = good.items;
    struct Case { const char* name; QStringList items; bool read; };
    QStringList swapped = items;
    swapped.swapItemsAt(0, 4);
    QStringList otherTranslation = items;
    otherTranslation[5] = QStringLiteral("Japanese");
    QStringList threeEntries = items.mid(0, 8) + items.mid(0, 4) + items.mid(8);
    const Case cases[] = {
        {"as composed", items, true},
        {"shifted by one line", items.mid(1), false},
        {"a line before the first", QStringList{QString()} + items, false},
        {"query missing", items.mid(0, 8), false},
        {"one entry short", items.mid(4), false},
        {"one entry too many", threeEntries, false},
        {"headwords swapped", swapped, false},
        {"another translation", otherTranslation, false},
        {"query only", items.mid(8), false},
        {"no items", QStringList(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartupPageFormat::itemsMatchText(good.text, c.items), c.read);
        StartupPage page = good;
        page.items = c.items;
        EXPECT_EQ(bool(StartupPageFormat::decode(StartupPageFormat::encode(page))), c.read);
    }
}

// Counts come back as a lookup shows them: every entry found on the page (total 0), or 120 of
// more found, up to what a lookup counts; never more displayed than found. With a page, the
// count displayed is the entries on it, whatever counts were stored.
TEST(StartupPageFormat, CountsAreKeptToWhatALookupShows)
{
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    constexpr qint32 kFound = SearchPattern::kMaxFound;
    struct Case { qint32 displayed, total, wantDisplayed, wantTotal; bool page; };
    const Case cases[] = {
        {120, 345, 120, 345, false}, {32, 0, 32, 0, false}, {0, 0, 0, 0, false}, {kMax, kMin, 120, 0, false},
        {kMin, kMax, 0, kFound, false}, {121, 5, 5, 0, false}, {-1, -1, 0, 0, false},
        {120, kFound, 120, kFound, false}, {120, kFound + 1, 120, kFound, false}, {120, 121, 120, 121, false},
        {50, 120, 50, 0, false}, {120, 90, 90, 0, false},
        // A page of two entries.
        {120, 345, 2, 345, true}, {120, 0, 2, 0, true}, {1, 0, 2, 0, true}, {kMax, kMax, 2, kFound, true},
        {2, 1, 2, 0, true}, {kMin, kMin, 2, 0, true}, {0, 0, 2, 0, true}, {kMin, 345, 2, 345, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.displayed << " " << c.total << (c.page ? " page" : ""));
        StartupPage page = c.page ? twoEntryPage() : StartupPage();
        page.hasCounts = true;
        page.displayed = c.displayed;
        page.total = c.total;
        const std::optional<StartupPage> back = StartupPageFormat::decode(StartupPageFormat::encode(page));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->displayed, c.wantDisplayed);
        EXPECT_EQ(back->total, c.wantTotal);
    }
}

// A FIFO or an oversized file in place of the saved page is not read: no blocking, default page.
TEST_F(StoreFixture, SpecialAndHugeFilesCountAsMissing)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(saved()).constData(), 0600), 0);
    StartupPageFile::Loaded loaded = store().load();
    EXPECT_FALSE(loaded.fromSaved);
    EXPECT_EQ(loaded.displayed, 32);
    ASSERT_TRUE(QFile::remove(saved()));

    QFile huge(saved());
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(StartupPageFile::kMaxFileBytes + 1));
    huge.close();
    loaded = store().load();
    EXPECT_FALSE(loaded.fromSaved);
    EXPECT_FALSE(loaded.page);   // no default copy in this folder either
}

// A write that cannot happen leaves the previous page in place.
TEST_F(StoreFixture, FailedWriteKeepsTheOldPage)
{
    ASSERT_TRUE(store().write(twoEntryPage()));
    // The new file cannot replace a folder... nor can it be written where no folder exists.
    const StartupPageFile nowhere = storeAt(dir.filePath("missing/page"));
    EXPECT_FALSE(nowhere.write(twoEntryPage()));
    StartupPage other;
    other.hasCounts = true;
    {
        ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.active());
        EXPECT_FALSE(store().write(other));
    }
    const std::optional<StartupPage> back = store().readSaved();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, twoEntryPage());
}

TEST(StartupPageFile, EditionCounts)
{
    struct Case { const char* edition; int count; };
    const Case cases[] = {{"je902", 32}, {"eg100", 6}, {"es100", 6}, {"ei100", 8}, {"xx100", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(StartupPageFile::editionDefaultCount(c.edition), c.count) << c.edition;
}

// The bundled default page: 32 entries of the lookup's layout, each with a modify-entry link
// ("] S" marker, text in the modify-link colour), and a style block that fits the text.
TEST(StartupPageFile, BundledDefaultPageCarriesModifyLinks)
{
    const QString path = QStringLiteral(DICT_BUILD_DIR "/resources/Application Startup Settings Intel");
    const std::optional<StartupPage> page = StartupPageFile::readFile(path);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->hasCounts);
    ASSERT_TRUE(page->hasPage);
    ASSERT_EQ(page->items.size(), 4 * 32 + 1);
    EXPECT_EQ(page->text.count("] G"), 32);
    EXPECT_EQ(page->text.count("] S"), 32);

    const QList<CStyleData::Element> elements = CStyleData::parseBinaryData(PageRecord::decodeStyleBlock(page->styleBase64));
    // Each "] S" is followed by a run reading "&h929292" (147 * 256 per component / 257).
    int modifyRuns = 0;
    qsizetype from = 0;
    while ((from = page->text.indexOf("] S", from)) >= 0) {
        const int linkStart = int(from + 2);
        for (qsizetype i = 0; i < elements.size(); ++i) {
            const int end = i + 1 < elements.size() ? elements.at(i + 1).start : int(page->text.size());
            if (elements.at(i).start <= linkStart && linkStart < end && elements.at(i).color() == QColor(146, 146, 146))
                ++modifyRuns;
        }
        from += 3;
    }
    EXPECT_EQ(modifyRuns, 32);
    // Entry 1's headword is the first headword of the text.
    EXPECT_TRUE(page->text.startsWith("\r  " + page->items.at(0).toUtf8() + "\r"));
}

// The page written at quit goes through a symbolic link only to a saved page; a link to
// anything else (a FIFO, a file not ours, a damaged page, nothing) is replaced by the page, and
// what it pointed to stays as it was.
TEST_F(StoreFixture, WriteGoesThroughALinkOnlyToASavedPage)
{
    auto isFifo = [](const QString& p) {
        struct stat st {};
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    auto bytesOf = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QByteArray damagedPage = StartupPageFormat::encode(twoEntryPage()).chopped(1);
    StartupPage older;
    older.hasCounts = true;
    older.displayed = 7;
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        bool ours;
        std::function<bool(const QString&)> untouched;
    };
    const Case cases[] = {
        {"FIFO", [](const QString& t) { return ::mkfifo(QFile::encodeName(t).constData(), 0600) == 0; }, false, isFifo},
        {"a file not ours", [](const QString& t) { return SafeFile::writeFile(t, "user's notes"); }, false,
         [&](const QString& t) { return bytesOf(t) == "user's notes"; }},
        {"a damaged page", [&](const QString& t) { return SafeFile::writeFile(t, damagedPage); }, false,
         [&](const QString& t) { return bytesOf(t) == damagedPage; }},
        {"a missing file", [](const QString&) { return true; }, false,
         [](const QString& t) { return !QFileInfo::exists(t); }},
        {"a saved page", [&](const QString& t) { return SafeFile::writeFile(t, StartupPageFormat::encode(older)); }, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("target");
        QFile::remove(saved());
        ASSERT_TRUE(c.make(target));
        ASSERT_TRUE(QFile::link(target, saved()));
        ASSERT_TRUE(store().write(twoEntryPage()));
        const std::optional<StartupPage> back = store().readSaved();
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, twoEntryPage());
        EXPECT_EQ(QFileInfo(saved()).isSymLink(), c.ours);
        if (c.ours)
            EXPECT_EQ(StartupPageFile::readFile(target), twoEntryPage());
        else
            EXPECT_TRUE(c.untouched(target));
    }
}
