/*
 * Checks how the dictionary builder turns EDICT and KANJIDIC lines into rows and how it writes
 * them into a database. A table of cases feeds each line through a parse function and compares the
 * four parsed fields. Later tests build fixture databases with FixtureDb::fromLines or fromRows,
 * open them, and read the Dictionary and books tables back with plain SQL. Together they pin down
 * several behaviours: over-long fields are cut at whole characters, search text is lower-cased,
 * the schema is fixed, added books are numbered after the two built-in ones, an unknown book id is
 * an error, and BooksTable::getList filters its list.
 */
#include "FixtureDb.h"
#include "dictionary/BooksTable.h"
#include "dictionary/DicTable.h"
#include "dictionary/TextFolding.h"
#include "dictionary/TextLimits.h"

#include <gtest/gtest.h>

namespace {

// One expected parse: the input line and the original, translated, searchAlt and expression values
// the resulting entry must carry. The name only labels failures.
struct MappingCase {
    const char* name;
    const char* line;
    const char* original;
    const char* translated;
    // Readings and any further headwords, separated by single blanks, or empty when the line has
    // none.
    const char* searchAlt;
    bool expression;
};

// In the kanji case with several headwords, the first headword becomes original and the (P) tags
// and the EntL1234X field are dropped. searchAlt lists the readings first, then the remaining
// headword 漢じ. An entry counts as an expression only when (exp) tags its first sense, as the case
// of 上 shows.
const MappingCase kMapping[] = {
    {"single sense", "犬 [いぬ] /(n) dog/(P)/", "犬", "[いぬ] dog", "いぬ", false},
    {"several glosses one sense", "ＤＯＳ [ドス] /(n) (comp) disk operating system/DOS/(P)/", "ＤＯＳ",
     "[ドス] disk operating system; DOS", "ドス", false},
    {"several senses numbered",
     "〆 [しめ] /(n) (1) tie up/bind/(n) (2) sum/total amount/(n) (3) (MA) judo choking/", "〆",
     "[しめ] 1. tie up; bind; 2. sum; total amount; 3. judo choking", "しめ", false},
    {"no reading", "ディストーション /(n) distortion/(P)/", "ディストーション", "distortion", "", false},
    {"multiple readings and headwords", "漢字(P);漢じ [かんじ(P);かんし] /(n) kanji/EntL1234X/", "漢字", "[かんじ;かんし] kanji",
     "かんじ かんし 漢じ", false},
    {"expression", "１から [いちから] /(exp) from the beginning/from scratch/", "１から",
     "[いちから] from the beginning; from scratch", "いちから", true},
    {"expression among codes", "こどもの日 [こどものひ] /(exp,n) Children's Day (national holiday; May 5)/",
     "こどもの日", "[こどものひ] Children's Day (national holiday; May 5)", "こどものひ", true},
    {"exp only in a later sense is no expression", "上 [うえ] /(n) (1) above/(exp) (2) on top/", "上",
     "[うえ] 1. above; 2. on top", "うえ", false},
    {"parenthesised text with blanks is kept", "如是 [にょぜ] /(n) (1) (Buddh) (\"like this\"; sutra)/(n) (2) ten/",
     "如是", "[にょぜ] 1. (\"like this\"; sutra); 2. ten", "にょぜ", false},
    {"annotated readings shown without their tags", "明白 [めいはく(P);あからさま(ok)] /(adj-na) obvious/",
     "明白", "[めいはく;あからさま] obvious", "めいはく あからさま", false},
    {"headword without glosses keeps its row", "４° [しど] /", "４°", "[しど]", "しど", false},
};

// ASSERT_TRUE returns from this helper only, so the calling loop still runs the remaining cases
// after a line that fails to parse.
void expectMapping(const MappingCase& c, std::optional<EdictEntry> (*parse)(const QString&))
{
    SCOPED_TRACE(c.name);
    const std::optional<EdictEntry> e = parse(QString::fromUtf8(c.line));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->original, QString::fromUtf8(c.original));
    EXPECT_EQ(e->translated, QString::fromUtf8(c.translated));
    EXPECT_EQ(e->searchAlt, QString::fromUtf8(c.searchAlt));
    EXPECT_EQ(e->expression, c.expression);
}

// Runs every EDICT case through parseEdictLine.
TEST(DatabaseBuilder, EdictLineMapping)
{
    for (const MappingCase& c : kMapping)
        expectMapping(c, &DictionaryBuilder::parseEdictLine);
}

// For KANJIDIC lines, readings are shown in brackets joined by ';' and meanings come from the
// braces, joined by '; '. Everything after T1 (つぎ つぐ in the first case) is left out. searchAlt
// removes the dot (つ.ぐ becomes つぐ) and skips forms already listed: in 水, みず- reduces to みず, so
// searchAlt stays "スイ みず".
TEST(DatabaseBuilder, KanjidicLineMapping)
{
    const MappingCase cases[] = {
        {"on and kun readings, name readings left out",
         "亜 3021 U4e9c B1 C7 G8 S7 XJ05033 F1509 Yya4 Wa ア つ.ぐ T1 や つぎ つぐ {Asia} {rank next} {come after} {-ous} ",
         "亜", "[ア;つ.ぐ] Asia; rank next; come after; -ous", "ア つぐ", false},
        {"affix hyphens and repeated bare forms", "水 3F65 U6c34 B85 G1 S4 スイ みず みず- {water}", "水",
         "[スイ;みず;みず-] water", "スイ みず", false},
        {"meanings with blanks and parentheses", "々 2159 U3005 S3 ノマ {repetition of kanji (sometimes voiced)}", "々",
         "[ノマ] repetition of kanji (sometimes voiced)", "ノマ", false},
        {"no readings", "丶 5C21 U4e36 B3 S1 {dot}", "丶", "dot", "", false},
        {"no meanings", "乂 5C27 U4e42 B4 S2 ガイ ゲ か.る", "乂", "[ガイ;ゲ;か.る]", "ガイ ゲ かる", false},
    };
    for (const MappingCase& c : cases)
        expectMapping(c, &DictionaryBuilder::parseKanjidicLine);
    // A '#' comment line, an empty line and a blank-only line each yield no entry.
    for (const char* l : {"# KANJIDIC JIS X 0208 Kanji Information File/Copyright/", "", "  "})
        EXPECT_FALSE(DictionaryBuilder::parseKanjidicLine(QString::fromUtf8(l)).has_value()) << l;
}

// The cases are the file header, empty and blank lines, a line without '/', and a gloss with no
// headword before it.
TEST(DatabaseBuilder, HeaderBlankAndMalformedLinesGiveNoEntry)
{
    const char* lines[] = {
        "　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary Files/Copyright/",
        "", "   ", "no gloss separator here", "/(n) no headword/"};
    for (const char* l : lines) {
        SCOPED_TRACE(l);
        EXPECT_FALSE(DictionaryBuilder::parseEdictLine(QString::fromUtf8(l)).has_value());
    }
    // The header that parseEdictLine rejects is still recognised as a header by isEdictHeader,
    // while an ordinary entry is not.
    EXPECT_TRUE(DictionaryBuilder::isEdictHeader(QString::fromUtf8(lines[0])));
    EXPECT_FALSE(DictionaryBuilder::isEdictHeader(QStringLiteral("犬 [いぬ] /(n) dog/")));
}

// cutToCharacters counts code points, not UTF-16 units. The text has 6 characters in 11 units, so
// a limit of 3 keeps "a" plus two whole surrogate pairs (5 units). A limit above the length
// returns the text unchanged, and 0 returns an empty string.
TEST(DatabaseBuilder, CutsAtCharacterBoundary)
{
    const QString wide = QString::fromUcs4(U"𠀋");  // outside the BMP: two UTF-16 units
    ASSERT_EQ(wide.size(), 2);
    const QString text = QStringLiteral("a") + wide.repeated(5);
    EXPECT_EQ(cutToCharacters(text, 3), QStringLiteral("a") + wide + wide);
    EXPECT_EQ(characterCount(cutToCharacters(text, 3)), 3);
    EXPECT_EQ(cutToCharacters(text, 100), text);
    EXPECT_EQ(cutToCharacters(text, 0), QString());
}

// Reads the single entry of a fixture.
Database::Row onlyEntry(EIdb& db)
{
    const Database::Rows rows =
        db.database().select(QStringLiteral("SELECT original, translated, searchAlt, searchIn, myBook FROM Dictionary"));
    EXPECT_EQ(rows.size(), 1u);
    // Returns a row of five empty values when the count is wrong, so callers that index r[0] to
    // r[4] stay in range after the failed expectation.
    return rows.empty() ? Database::Row(5) : rows.front();
}

TEST(DatabaseBuilder, OverLongFieldsAreCutAtCharacterBoundaries)
{
    const QString wide = QString::fromUcs4(U"𠀋");
    DictionaryBuilder::Row row;
    row.original = QStringLiteral("x") + wide.repeated(150);  // 151 characters
    row.translated = QStringLiteral("t").repeated(399) + wide + QStringLiteral("zz");
    row.searchAlt = QStringLiteral("ア").repeated(300);
    auto fixture = FixtureDb::fromRows({row});
    auto db = fixture->open();
    const Database::Row r = onlyEntry(*db);
    EXPECT_EQ(characterCount(r[0]), DicTable::kOriginalMax);
    EXPECT_TRUE(r[0].endsWith(wide));  // the last kept character is whole
    EXPECT_EQ(r[0], cutToCharacters(row.original, 100));
    EXPECT_EQ(characterCount(r[1]), DicTable::kTranslatedMax);
    EXPECT_TRUE(r[1].endsWith(wide));
    EXPECT_EQ(characterCount(r[2]), DicTable::kSearchAltMax);
    // searchIn is expected to be built from the already cut fields, not from the input row.
    EXPECT_EQ(r[3], searchTextOf(r[0], r[1], r[2]));
    EXPECT_LE(characterCount(r[3]), DicTable::kSearchInMax);
    // isValidUtf16 is false for a lone surrogate, so this catches a cut through the middle of a
    // pair in any column.
    for (const QString& s : r) EXPECT_TRUE(s.isValidUtf16());
}

// searchIn joins original, translated and searchAlt with blanks and lower-cases them with Unicode
// rules; ß stays ß. An empty searchAlt still leaves the joining blank at the end. ORDER BY
// original compares bytes, so "Red" (R is 0x52) sorts before "ÉCOLE", whose UTF-8 starts with
// 0xC3.
TEST(DatabaseBuilder, SearchInIsUnicodeLowerCaseWithTrailingBlankForEmptySearchAlt)
{
    // Each row gives original, translated, searchAlt and the book id.
    auto fixture = FixtureDb::fromRows({{QStringLiteral("ÉCOLE"), QStringLiteral("Straße ÅNGSTRÖM"), QString(), 1},
                                        {QStringLiteral("Red"), QStringLiteral("Rosso"), QStringLiteral("ROSE"), 1}});
    auto db = fixture->open();
    const Database::Rows rows = db->database().select(
        QStringLiteral("SELECT searchIn, searchAlt FROM Dictionary ORDER BY original"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], QStringLiteral("red rosso rose"));
    EXPECT_EQ(rows[1][0], QStringLiteral("école straße ångström "));
    EXPECT_EQ(rows[1][1], QString());
    EXPECT_EQ(foldForSearch(QStringLiteral("ÉCOLE")), QStringLiteral("école"));
}

TEST(DatabaseBuilder, SchemaHasBothTablesWithTheirFields)
{
    auto fixture = FixtureDb::fromLines({QStringLiteral("犬 [いぬ] /(n) dog/")});
    auto db = fixture->open();
    auto columns = [&](const QString& table) {
        QStringList names;
        for (const Database::Row& r : db->database().select(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table}))
            names.append(r[0]);
        return names;
    };
    EXPECT_EQ(columns(QStringLiteral("Dictionary")),
              QStringList({"RecID", "original", "translated", "searchAlt", "searchIn", "myBook"}));
    EXPECT_EQ(columns(QStringLiteral("books")), QStringList({"RecID", "bookName", "fileName", "modifyDate"}));
    EXPECT_EQ(db->dic->Name(), QStringLiteral("Dictionary"));
    EXPECT_EQ(db->booksT->Name(), QStringLiteral("books"));
}

// Each Book gives a display name, a file name and its lines, and the kanji book also gives its
// format. Main lines go to book 1, except expressions, which go to book 2. Added books get ids 3
// and 4 in the order they are passed.
TEST(DatabaseBuilder, BuildWritesBooksHeaderSkippedAndExpressionsToPhraseBook)
{
    DictionaryBuilder::Book computing{QStringLiteral("Computing Dictionary"), QStringLiteral("compdic"),
                                      {QStringLiteral("１０進演算 [じっしんえんざん] /(n) decimal arithmetic/")}, {}};
    DictionaryBuilder::Book kanji{QStringLiteral("Kanji Dictionary"), QStringLiteral("kanjidic"),
                                  {QStringLiteral("# KANJIDIC JIS X 0208 Kanji Information File/"),
                                   QStringLiteral("犬 3824 U72ac B94 G1 S4 ケン いぬ いぬ- {dog}")},
                                  {}, DictionaryBuilder::Format::Kanjidic};
    auto fixture = FixtureDb::fromLines(
        {QString::fromUtf8("　？？？ /EDICT, EDICT_SUB(P)/Copyright/"), QStringLiteral("犬 [いぬ] /(n) dog/(P)/"),
         QStringLiteral("１から [いちから] /(exp) from the beginning/"), QStringLiteral("猫 [ねこ] /(n) cat/")},
        {computing, kanji});
    // The 5 entries are 3 main lines (犬, １から, 猫) plus one line from each added book. The 2 skipped
    // lines are the EDICT header and the '#' line. The 1 phrase is １から.
    EXPECT_EQ(fixture->stats().entries, 5);
    EXPECT_EQ(fixture->stats().skipped, 2);
    EXPECT_EQ(fixture->stats().phrases, 1);
    auto db = fixture->open();
    EXPECT_EQ(db->dic->count(), 5);

    const Database::Rows books =
        db->database().select(QStringLiteral("SELECT RecID, bookName, fileName FROM books ORDER BY RecID"));
    ASSERT_EQ(books.size(), 4u);
    // The built-in books store their name in both bookName and fileName.
    EXPECT_EQ(books[0], Database::Row({"1", "Main Dictionary", "Main Dictionary"}));
    EXPECT_EQ(books[1], Database::Row({"2", "Phrase Book", "Phrase Book"}));
    EXPECT_EQ(books[2], Database::Row({"3", "Computing Dictionary", "compdic"}));
    EXPECT_EQ(books[3], Database::Row({"4", "Kanji Dictionary", "kanjidic"}));

    // RecID follows build order: the main file's lines first, then each added book in turn.
    const Database::Rows entries = db->database().select(
        QStringLiteral("SELECT d.original, b.bookName, d.translated, d.searchAlt FROM Dictionary d, books b "
                       "WHERE d.myBook=b.RecID ORDER BY d.RecID"));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0], Database::Row({"犬", "Main Dictionary", "[いぬ] dog", "いぬ"}));
    EXPECT_EQ(entries[1], Database::Row({"１から", "Phrase Book", "[いちから] from the beginning", "いちから"}));
    EXPECT_EQ(entries[2], Database::Row({"猫", "Main Dictionary", "[ねこ] cat", "ねこ"}));
    EXPECT_EQ(entries[3], Database::Row({"１０進演算", "Computing Dictionary", "[じっしんえんざん] decimal arithmetic",
                                         "じっしんえんざん"}));
    // The display keeps the affix form いぬ-, and searchAlt lists いぬ only once.
    EXPECT_EQ(entries[4], Database::Row({"犬", "Kanji Dictionary", "[ケン;いぬ;いぬ-] dog", "ケン いぬ"}));

    // The chooser's list: the added books, not the two built-in ones.
    QStringList names;
    QList<int> ids;
    db->booksT->getList(names, ids);
    EXPECT_EQ(names, QStringList({"Computing Dictionary", "Kanji Dictionary"}));
    EXPECT_EQ(ids, QList<int>({3, 4}));
}

TEST(DatabaseBuilder, AddRejectsAnUnknownBook)
{
    EXPECT_THROW(FixtureDb::fromRows({{QStringLiteral("x"), QStringLiteral("y"), QString(), 9}}), DatabaseError);
}

// The build throws on the unknown book 9, and the directory is left with no file at all, not a
// partial database.
TEST(DatabaseBuilder, FailedBuildLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("db.vdb"));
    EXPECT_THROW(DictionaryBuilder::buildRows(path, {{QStringLiteral("x"), QStringLiteral("y"), QString(), 9}}),
                 DatabaseError);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// add(path) stores the file's name in both bookName and fileName, and its modification time as
// text. A database made by EIdb(path) starts with no books, so the first add gets id 1 and the
// table ends with one row. dic->add returns successive RecIDs.
TEST(DatabaseBuilder, BooksAddFromFileUsesItsNameTwice)
{
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("enamdict"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("db.vdb"));
    {
        // The braces destroy this writable EIdb before the file is reopened for reading.
        EIdb db(path);
        EXPECT_EQ(db.booksT->add(source), 1);
        EXPECT_EQ(db.dic->add(QStringLiteral("a"), QStringLiteral("b"), QString(), 1), 1);
        EXPECT_EQ(db.dic->add(QStringLiteral("c"), QStringLiteral("d"), QString(), 1), 2);
    }
    EIdb db;
    db.Open(path);
    const Database::Rows rows = db.database().select(QStringLiteral("SELECT bookName, fileName, modifyDate FROM books"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], QStringLiteral("enamdict"));
    EXPECT_EQ(rows[0][1], QStringLiteral("enamdict"));
    EXPECT_EQ(rows[0][2], QFileInfo(source).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// --- BooksTable.getList -----------------------------------------------------------------------

TEST(DatabaseBooks, GetListWithOnlyBuiltInBooksAppendsNothing)
{
    // A fixture built from lines holds only books 1 and 2, so nothing is appended.
    auto fixture = FixtureDb::fromLines({QStringLiteral("犬 [いぬ] /(n) dog/")});
    auto db = fixture->open();
    QStringList names;
    QList<int> ids;
    db->booksT->getList(names, ids);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(ids.isEmpty());
}

// Books are excluded by fileName, not bookName, and listed in RecID order, not by name: Zeta (3)
// comes before Alpha (6).
TEST(DatabaseBooks, GetListOrderAndExclusionsByFileName)
{
    const QList<DictionaryBuilder::Book> books = {
        {QStringLiteral("Zeta"), QStringLiteral("zeta.txt"), {}, {}},                      // 3
        {QStringLiteral("Hidden"), QStringLiteral("Phrase Book"), {}, {}},                 // 4: excluded
        {QStringLiteral("Main Dictionary"), QStringLiteral("copy-of-main"), {}, {}},       // 5: listed
        {QStringLiteral("Alpha"), QStringLiteral("alpha.txt"), {}, {}},                    // 6
        {QStringLiteral("Also hidden"), QStringLiteral("Main Dictionary"), {}, {}},        // 7: excluded
    };
    // No entry rows; the five books get ids 3 to 7 after the two built-in ones.
    auto fixture = FixtureDb::fromRows({}, books);
    auto db = fixture->open();
    // getList appends, so these existing values must stay at the front.
    QStringList names{QStringLiteral("kept")};
    QList<int> ids{42};
    db->booksT->getList(names, ids);
    EXPECT_EQ(names, QStringList({"kept", "Zeta", "Main Dictionary", "Alpha"}));
    EXPECT_EQ(ids, QList<int>({42, 3, 5, 6}));
}

// booksT can be reached before Open, but getList throws instead of returning an empty list.
TEST(DatabaseBooks, GetListOnAnUnopenedDatabaseThrows)
{
    EIdb db;
    QStringList names;
    QList<int> ids;
    EXPECT_THROW(db.booksT->getList(names, ids), DatabaseError);
}

} // namespace
