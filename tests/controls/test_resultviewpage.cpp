#include "dictionary/style/CStyleData.h"
#include "controls/ResultViewPage.h"
#include "dictionary/ResultPage.h"

#include <gtest/gtest.h>

namespace {
using Kind = ResultViewPage::LinkKind;

QByteArray runBlock(const QList<std::pair<int, QColor>>& starts)
{
    CStyleData d;
    for (int i = 0; i < starts.size(); ++i) {
        CStyleRun r(starts[i].first, 1);
        r.TextColor = starts[i].second;
        r.TextSize = 12 + i; // keeps neighbouring runs distinct
        d.append(r);
    }
    return d.BinaryData();
}

// A page of three entries whose second translation and third dictionary name hold "] G".
ResultPage threeEntryPage(const QString& imageWord = QStringLiteral("Images"))
{
    QList<ResultRow> rows = {
        {QStringLiteral("apple"), QStringLiteral("ringo; a fruit"), QStringLiteral("Main Dictionary"), QString()},
        {QStringLiteral("林檎"), QStringLiteral("apple [see] Good"), QStringLiteral("Phrase Book"), QStringLiteral("ringo")},
        {QStringLiteral("C++ & C#"), QStringLiteral("languages"), QStringLiteral("Slang [x] Guide"), QString()},
    };
    ResultPageTexts texts;
    texts.imageSearch = imageWord;
    return composeResultPage(rows, QStringLiteral("zzzz"), 3, texts, QStringLiteral("Sans"), 12);
}
} // namespace

TEST(ResultViewPage, ByteOffsetsMapToPositions)
{
    struct Case
    {
        QByteArray text;
        int byte;
        int pos;
    } cases[] = {
        {"abc", 0, 0},
        {"abc", 2, 2},
        {"abc", 3, 3},
        {"\xE6\x9E\x97x", 3, 1},          // kanji: 3 bytes, one position
        {"\xE6\x9E\x97x", 4, 2},
        {"\xE6\x9E\x97x", 1, 0},          // inside the kanji
        {"\xF0\x9F\x8D\x8Ex", 4, 2},      // emoji: 4 bytes, two positions
        {"\xF0\x9F\x8D\x8Ex", 5, 3},
        {"a\rb", 2, 2},                   // CR is one position
        {"\xFFz", 1, 1},                  // an invalid byte is one replacement character
        {"\xE6\x9Ez", 2, 2},              // a cut sequence: each byte stands alone
        {"ab", 99, 2},                    // past the end: the end
    };
    for (const Case& c : cases) {
        ResultViewPage page;
        page.setPage(c.text, QByteArray());
        EXPECT_EQ(page.positionForByte(c.byte), c.pos) << c.text.toHex().constData() << " byte " << c.byte;
    }
    QList<int> map;
    EXPECT_EQ(ResultViewPage::decodeUtf8("\xF0\x9F\x8D\x8E", &map), QString::fromUtf8("\xF0\x9F\x8D\x8E"));
    EXPECT_EQ(ResultViewPage::decodeUtf8("\xE6\x9Ez", nullptr), QStringLiteral("\uFFFD\uFFFDz"));
}

TEST(ResultViewPage, RunsFollowTheStyleBlock)
{
    // "  林檎\r\tX": run 1 from byte 2 (the kanji) in blue, run 2 from byte 8 (the CR) black.
    const QByteArray text = "  \xE6\x9E\x97\xE6\xAA\x8E\r\tX";
    ResultViewPage page;
    page.setPage(text, runBlock({{2, QColor(0, 0, 255)}, {8, QColor(0, 0, 0)}}));
    ASSERT_EQ(page.runs().size(), 2);
    EXPECT_EQ(page.runs()[0].start, 2);
    EXPECT_EQ(page.runs()[0].end, 4);
    EXPECT_EQ(page.runs()[0].color, QColor(0, 0, 255));
    EXPECT_EQ(page.runs()[1].start, 4);
    EXPECT_EQ(page.runs()[1].end, 7); // the last run reaches the end of the text
}

TEST(ResultViewPage, WordAtCaret)
{
    struct Case
    {
        const char* text;
        int caret;
        const char* word;
    } cases[] = {
        {"a well-known fact", 5, "well-known"},
        {"a well-known fact", 2, "well-known"},     // caret before the word
        {"a well-known fact", 12, "well-known"},    // caret after the word
        {"mail me@example now", 10, "me@example"},
        {"last word", 9, "word"},                   // the last word runs to the end
        {"last word", 7, "word"},
        {"x ; y", 3, ""},                           // both neighbours delimiters
        {"caf\xC3\xA9 au lait", 2, "caf\xC3\xA9"},  // accented letters are word characters
        {"stra\xC3\x9F" "e", 2, "stra"},            // sharp s is a delimiter
        {"\xE6\x9E\x97\xE6\xAA\x8E", 1, ""},        // Japanese script is no word
        {"ab\xEF\xAC\x81x", 1, "ab\xEF\xAC\x81x"},  // the fi ligature belongs to words
    };
    for (const Case& c : cases) {
        ResultViewPage page;
        page.setPage(QByteArray(c.text), QByteArray());
        const auto [s, e] = page.wordAt(c.caret);
        EXPECT_EQ(page.text().mid(s, e - s), QString::fromUtf8(c.word)) << c.text << " @" << c.caret;
    }
}

TEST(ResultViewPage, WordCharacterSetHas126Characters)
{
    EXPECT_EQ(ResultViewPage::wordCharacters().size(), 126);
    EXPECT_FALSE(ResultViewPage::isNotAletter(QLatin1Char('-')));
    EXPECT_FALSE(ResultViewPage::isNotAletter(QLatin1Char('@')));
    EXPECT_FALSE(ResultViewPage::isNotAletter(QChar(0x0178))); // Ÿ
    EXPECT_TRUE(ResultViewPage::isNotAletter(QChar(0x00F8)));  // ø
    EXPECT_TRUE(ResultViewPage::isNotAletter(QChar(0x00E6)));  // æ
    EXPECT_TRUE(ResultViewPage::isNotAletter(QLatin1Char('_')));
}

TEST(ResultViewPage, LinkClicksFindTheirEntryFromTheLinkRuns)
{
    const ResultPage composed = threeEntryPage();
    ResultViewPage page;
    page.setPage(composed.text, composed.styleBlock);
    const QString& t = page.text();
    ASSERT_GE(t.count(QLatin1String("] G")), 5); // markers in a translation and a dictionary name

    // Link lines in order.
    QList<int> linkStarts;
    for (int from = 0;;) {
        const int i = int(t.indexOf(QLatin1String("Google | Images"), from));
        if (i < 0)
            break;
        linkStarts.append(i);
        from = i + 1;
    }
    ASSERT_EQ(linkStarts.size(), 3);

    struct Case
    {
        int offset; // from the start of the link line
        Kind kind;
    } cases[] = {
        {0, Kind::WebSearch},   // "G"
        {5, Kind::WebSearch},   // "e", the last letter of the web word
        {6, Kind::WebSearch},   // blank before the bar
        {7, Kind::ImageSearch}, // the bar
        {8, Kind::ImageSearch}, // blank after the bar
        {9, Kind::ImageSearch}, // "I"
        {14, Kind::ImageSearch}, // "s", last letter
        {15, Kind::None},       // the line end
        {-2, Kind::None},       // "] " of the label
    };
    for (int entry = 1; entry <= 3; ++entry) {
        for (const Case& c : cases) {
            const ResultViewPage::LinkHit hit = page.linkAt(linkStarts[entry - 1] + c.offset);
            EXPECT_EQ(hit.kind, c.kind) << "entry " << entry << " offset " << c.offset;
            if (c.kind != Kind::None)
                EXPECT_EQ(hit.entry, entry) << "entry " << entry << " offset " << c.offset;
        }
    }
    // Headword, translation and label text are no links.
    EXPECT_EQ(page.linkAt(int(t.indexOf(QLatin1String("apple")))).kind, Kind::None);
    EXPECT_EQ(page.linkAt(int(t.indexOf(QLatin1String("Good")))).kind, Kind::None);
    EXPECT_EQ(page.linkAt(int(t.indexOf(QLatin1String("Slang")))).kind, Kind::None);
}

TEST(ResultViewPage, LongImageWordStaysAnImageLink)
{
    const ResultPage composed = threeEntryPage(QStringLiteral("Bildersuchmaschine"));
    ResultViewPage page;
    page.setPage(composed.text, composed.styleBlock);
    const int start = int(page.text().indexOf(QLatin1String("Google | Bildersuchmaschine")));
    ASSERT_GE(start, 0);
    for (int k = 9; k < 9 + 18; ++k)
        EXPECT_EQ(page.linkAt(start + k).kind, Kind::ImageSearch) << k;
    EXPECT_EQ(page.linkAt(start + 2).kind, Kind::WebSearch);
}

TEST(ResultViewPage, ModifyLinksAreCountedByTheirOwnRuns)
{
    // "x ] S Edit\r y ] S Edit\r": two modify links in RGB(147,147,147).
    const QByteArray text = "x ] S Edit\ry ] S Edit\r";
    const QColor m(147, 147, 147);
    ResultViewPage page;
    page.setPage(text, runBlock({{0, Qt::black}, {6, m}, {10, Qt::black}, {17, m}, {21, Qt::black}}));
    EXPECT_EQ(page.linkAt(7).kind, Kind::ModifyEntry);
    EXPECT_EQ(page.linkAt(7).entry, 1);
    EXPECT_EQ(page.linkAt(18).kind, Kind::ModifyEntry);
    EXPECT_EQ(page.linkAt(18).entry, 2);
    EXPECT_EQ(page.linkAt(2).kind, Kind::None);
}

TEST(ResultViewPage, SearchUrlsEncodeTheHeadword)
{
    struct Case
    {
        Kind kind;
        const char* word;
        const char* url;
    } cases[] = {
        {Kind::WebSearch, "apple", "http://www.google.com/search?hl=en&q=apple&btnG=Google+Search"},
        {Kind::ImageSearch, "apple", "http://images.google.com/images?hl=en&q=apple&btnG=Search+Images&gbv=2"},
        {Kind::WebSearch, "C++ & C#", "http://www.google.com/search?hl=en&q=C%2B%2B%20%26%20C%23&btnG=Google+Search"},
        {Kind::WebSearch, "a=b?c/d", "http://www.google.com/search?hl=en&q=a%3Db%3Fc%2Fd&btnG=Google+Search"},
        {Kind::WebSearch, "caf\xC3\xA9", "http://www.google.com/search?hl=en&q=caf%C3%A9&btnG=Google+Search"},
        {Kind::ImageSearch, "\xE6\x9E\x97\xE6\xAA\x8E",
         "http://images.google.com/images?hl=en&q=%E6%9E%97%E6%AA%8E&btnG=Search+Images&gbv=2"},
        {Kind::WebSearch, "well-known_x.y~", "http://www.google.com/search?hl=en&q=well-known_x.y~&btnG=Google+Search"},
    };
    for (const Case& c : cases) {
        const QString host = c.kind == Kind::ImageSearch ? QStringLiteral("images.google.com")
                                                         : QStringLiteral("www.google.com");
        const QUrl url = ResultViewPage::searchUrl(c.kind, host, QString::fromUtf8(c.word));
        EXPECT_TRUE(url.isValid()) << c.word;
        EXPECT_EQ(url.toEncoded(), QByteArray(c.url)) << c.word;
    }
}
