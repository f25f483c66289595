/*
 * Exercises the Globals helpers one by one through tables of inputs and expected results. These
 * cover placeholder substitution, regex matching over UTF-8 bytes with byte offsets, number
 * parsing, voice lookup, base colours, localisable constants, initial state, and searching and
 * inserting in sorted combo boxes or string lists. The Localizer table is shared state, so the
 * test that changes it clears it before and after.
 */
#include "TestApp.h"
#include "app/Globals.h"
#include "platform/Localizer.h"

#include <QComboBox>
#include <gtest/gtest.h>

TEST(Globals, FormatStringTable)
{
    struct Row
    {
        const char* templ;
        const char* key;
        const char* value;
        const char* expected;
    };
    // FormatString replaces only the first "%" plus key, compares case-sensitively, matches the
    // whole key as given, and does not search the inserted value again.
    const Row rows[] = {
        {"%l Dictionary", "l", "Japanese-English", "Japanese-English Dictionary"},
        {"No placeholder", "l", "x", "No placeholder"},
        {"%a and %a", "a", "X", "X and %a"},                 // first occurrence only
        {"%f of %d found", "d", "1,200", "%f of 1,200 found"},
        {"%f of %d found", "f", "120", "120 of %d found"},
        {"%abc-%a", "abc", "Z", "Z-%a"},                     // a longer key is taken whole
        {"100%", "a", "X", "100%"},
        {"%a", "a", "%a%a", "%a%a"},                         // the value is not searched again
        {"%A", "a", "X", "%A"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Globals::FormatString(QString::fromUtf8(r.templ), QString::fromUtf8(r.key), QString::fromUtf8(r.value)),
                  QString::fromUtf8(r.expected))
            << r.templ;
}

TEST(Globals, FindAllMatchesByteOffsets)
{
    QList<RegexMatch> matches;
    // Offsets count UTF-8 bytes: 犬 0, と 3, 猫 6, と 9, 犬 12, so the second match starts at 12 and is
    // 3 bytes long.
    const QByteArray text("犬と猫と犬"); // 3 bytes per character
    Globals::FindAllMatches(Regex(QStringLiteral("犬")), text, 0, matches);
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].start(), 0);
    EXPECT_EQ(matches[1].start(), 12);
    EXPECT_EQ(matches[1].length(), 3);

    // A start offset past the first match gives only the second.
    Globals::FindAllMatches(Regex(QStringLiteral("犬")), text, 3, matches);
    // A start offset of 3 begins the search after the first 犬, leaving only the one at 12.
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].start(), 12);

    // No match empties a list that held matches.
    Globals::FindAllMatches(Regex(QStringLiteral("鳥")), text, 0, matches);
    // The output list is cleared before each search, so matches from the previous call never
    // remain.
    EXPECT_TRUE(matches.isEmpty());
}

TEST(Globals, FindAllMatchesNonOverlappingInOrder)
{
    QList<RegexMatch> matches;
    // The search resumes at the end of each match: 0-1 and 2-3 match, the lone "a" at 4 does not,
    // and overlapping starts such as 1 are never reported.
    Globals::FindAllMatches(Regex(QStringLiteral("aa")), QByteArray("aaaaa"), 0, matches);
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].start(), 0);
    EXPECT_EQ(matches[1].start(), 2);
}

TEST(Globals, FindAllMatchesEndsOnZeroLengthMatches)
{
    QList<RegexMatch> matches;
    // "x*" matches empty at every character boundary: 0, 3, 6 (kanji) and the end 9.
    Globals::FindAllMatches(Regex(QStringLiteral("x*")), QByteArray("日本語"), 0, matches);
    // After an empty match the search moves on by a whole character of 3 bytes, never into the
    // middle of one, and the end of the text, 9, also yields a match.
    ASSERT_EQ(matches.size(), 4);
    EXPECT_EQ(matches[0].start(), 0);
    EXPECT_EQ(matches[1].start(), 3);
    EXPECT_EQ(matches[2].start(), 6);
    EXPECT_EQ(matches[3].start(), 9);

    // Mixed: empty and non-empty matches keep every match found.
    Globals::FindAllMatches(Regex(QStringLiteral("b*")), QByteArray("abba"), 0, matches);
    QList<QPair<qsizetype, QByteArray>> got;
    for (const RegexMatch& m : matches)
        got.append({m.start(), m.text()});
    // In "abba", an empty match at 0 comes before "bb" at 1. Empty matches at 3, where bb ended,
    // and at the end, 4, are kept too.
    const QList<QPair<qsizetype, QByteArray>> want = {{0, ""}, {1, "bb"}, {3, ""}, {4, ""}};
    EXPECT_EQ(got, want);

    // Empty text and start at the end.
    Globals::FindAllMatches(Regex(QStringLiteral("^")), QByteArray(), 0, matches);
    // An empty text still gives one empty match, while a start offset equal to the length of "aa"
    // gives none.
    EXPECT_EQ(matches.size(), 1);
    Globals::FindAllMatches(Regex(QStringLiteral("a")), QByteArray("aa"), 2, matches);
    EXPECT_TRUE(matches.isEmpty());
}

TEST(Globals, GetVoiceIndex)
{
    const QStringList voices = {QStringLiteral("Alex"), QStringLiteral("Kyoko"), QStringLiteral("Alex"), QStringLiteral("Fred")};
    // The index is 1-based and refers to the first equal entry, with 0 meaning absent; duplicates
    // and an empty list follow the same rule.
    EXPECT_EQ(Globals::getVoiceIndex(voices, QStringLiteral("Alex")), 1);  // first of two
    EXPECT_EQ(Globals::getVoiceIndex(voices, QStringLiteral("Kyoko")), 2);
    EXPECT_EQ(Globals::getVoiceIndex(voices, QStringLiteral("Fred")), 4);
    EXPECT_EQ(Globals::getVoiceIndex(voices, QStringLiteral("Nobody")), 0);
    EXPECT_EQ(Globals::getVoiceIndex({}, QStringLiteral("Alex")), 0);
}

TEST(Globals, CIntTable)
{
    struct Row
    {
        const char* text;
        qint32 expected;
    };
    // CInt skips leading spaces, accepts a sign, stops at the first character it cannot use, and
    // truncates toward zero ("-3.9" gives -3). It reads an exponent ("1e3" gives 1000), reads "&h"
    // as hex, and clamps to the qint32 range.
    const Row rows[] = {
        {"16", 16}, {" 16", 16}, {"16pt", 16}, {"-7", -7}, {"+3", 3}, {"3.9", 3}, {"-3.9", -3},
        {"1e3", 1000}, {"2E", 2}, {".5", 0}, {"", 0}, {"abc", 0}, {"-", 0}, {"&hFF", 255}, {"&h", 0},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}, {"０", 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Globals::CInt(QString::fromUtf8(r.text)), r.expected) << r.text;
}

TEST(Globals, SetBaseColors)
{
    Globals::setBaseColors();
    // setBaseColors fills the shared colour globals, here pure blue and a darker green of (0, 180,
    // 0).
    EXPECT_EQ(Globals::colBlue, QColor(0, 0, 255));
    EXPECT_EQ(Globals::colGreen, QColor(0, 180, 0));
}

TEST(Globals, LocalisableConstants)
{
    // Clearing the table makes the constants fall back to their built-in text; installing an entry
    // under "Globals.kLangVersion" overrides it. The table is cleared again at the end so other
    // tests see the defaults.
    Localizer::clearTable();
    EXPECT_EQ(Globals::kAppType2(), QStringLiteral(DICT_EDITION_CODE));
    EXPECT_EQ(Globals::kLangVersion(), QStringLiteral("English"));
    Localizer::installTable({{QStringLiteral("Globals.kLangVersion"), QStringLiteral("Italian")}});
    EXPECT_EQ(Globals::kLangVersion(), QStringLiteral("Italian"));
    Localizer::clearTable();
}

TEST(Globals, StateStartsEmpty)
{
    // These globals are expected to be empty or false until some code sets them, so this test
    // relies on no earlier test having set them.
    EXPECT_EQ(Globals::seldict2, nullptr);
    EXPECT_EQ(Globals::unfoundWord, nullptr);
    EXPECT_FALSE(Globals::valueAbbrevation);
    EXPECT_FALSE(Globals::ExampleVisible);
}

namespace {

// Copies the combo box's item texts in row order, so a whole box can be compared against one list.
QStringList rowsOf(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out.append(box.itemText(i));
    return out;
}

} // namespace

TEST(GlobalsPopup, SearchFindsFirstEqualRow)
{
    QComboBox box;
    box.addItems({QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("14")});
    // Search scans the rows in order and returns the first equal one, giving -1 when nothing
    // matches or when the box is null.
    EXPECT_EQ(Globals::Search(&box, QStringLiteral("12")), 1);
    EXPECT_EQ(Globals::Search(&box, QStringLiteral("14")), 3);
    EXPECT_EQ(Globals::Search(&box, QStringLiteral("9")), -1);
    EXPECT_EQ(Globals::Search(static_cast<QComboBox*>(nullptr), QStringLiteral("9")), -1);
}

TEST(GlobalsPopup, SearchWithListSortedTable)
{
    QComboBox empty;
    // An empty box gives -1 without comparing anything.
    EXPECT_EQ(Globals::SearchWithListSorted(&empty, QStringLiteral("a")), -1);

    QComboBox box;
    box.addItems({QStringLiteral("Baskerville"), QStringLiteral("Courier"), QStringLiteral("Times")});
    EXPECT_EQ(Globals::SearchWithListSorted(&box, QStringLiteral("Times")), 2);
    EXPECT_EQ(Globals::SearchWithListSorted(&box, QStringLiteral("Baskerville")), 0);
    EXPECT_EQ(Globals::SearchWithListSorted(&box, QStringLiteral("Courier")), 1);
    // The comparison is case-sensitive, so "times" does not find "Times".
    EXPECT_EQ(Globals::SearchWithListSorted(&box, QStringLiteral("times")), -1); // differs in case only
    EXPECT_EQ(Globals::SearchWithListSorted(&box, QStringLiteral("Helvetica")), -1);

    // Every odd-sized and even-sized list finds each of its rows.
    for (int n = 1; n <= 9; ++n) {
        // Lists of 1 to 9 letters, A up to I, exercise both odd and even sizes. "@" sorts before
        // "A" and "Z" after the last letter, so both must miss.
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows.append(QString(QChar(u'A' + i)));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Globals::SearchWithListSorted(&rows, rows[i]), i) << n;
        EXPECT_EQ(Globals::SearchWithListSorted(&rows, QStringLiteral("@")), -1);
        EXPECT_EQ(Globals::SearchWithListSorted(&rows, QStringLiteral("Z")), -1);
    }
}

TEST(GlobalsPopup, SortedInsertTable)
{
    QComboBox box;
    Globals::SortedInsert(&box, QStringLiteral("Monaco"));
    EXPECT_EQ(rowsOf(box), QStringList{QStringLiteral("Monaco")});

    Globals::SortedInsert(&box, QStringLiteral("Courier"));
    Globals::SortedInsert(&box, QStringLiteral("Times"));
    Globals::SortedInsert(&box, QStringLiteral("Geneva"));          // between two rows
    // Inserting a text that is already present adds nothing.
    Globals::SortedInsert(&box, QStringLiteral("Monaco"));          // equal: nothing
    // Ordering is by character code, so lower-case "arial" sorts after every capitalised name,
    // including "Zapfino".
    Globals::SortedInsert(&box, QStringLiteral("arial"));           // lower case after every upper case
    Globals::SortedInsert(&box, QStringLiteral("Zapfino"));
    Globals::SortedInsert(&box, QStringLiteral("Arial"));
    const QStringList want = {QStringLiteral("Arial"), QStringLiteral("Courier"), QStringLiteral("Geneva"),
                              QStringLiteral("Monaco"), QStringLiteral("Times"), QStringLiteral("Zapfino"),
                              QStringLiteral("arial")};
    EXPECT_EQ(rowsOf(box), want);
}

TEST(GlobalsPopup, SortedInsertKeepsAnyInputSortedAndUnique)
{
    const QStringList input = {QStringLiteral("delta"), QStringLiteral("Alpha"), QStringLiteral("charlie"),
                               QStringLiteral("Bravo"), QStringLiteral("delta"), QStringLiteral("Échelle"),
                               QStringLiteral("alpha"), QStringLiteral("Bravo"), QStringLiteral("明朝"),
                               QStringLiteral("Zulu"), QStringLiteral("0"), QStringLiteral("ゴシック")};
    QStringList rows;
    for (const QString& t : input)
        Globals::SortedInsert(&rows, t);
    QStringList expected = input;
    expected.removeDuplicates();
    // The expected order comes from comparing UTF-8 bytes, so SortedInsert must agree with byte
    // order for accented and Japanese text as well. Exact duplicates such as "delta" and "Bravo"
    // are kept once, while "alpha" stays apart from "Alpha".
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(rows, expected);
}
