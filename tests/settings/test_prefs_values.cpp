/*
 * Exercises the value side of NuvrikPrefs: defaults for missing keys, round trips of each
 * PrefValue kind through the file, conversions and errors between kinds, the changed flag, date
 * encoding, and the limits on keys and strings. Most tests open a store on a file in a fresh
 * temporary directory. They use reopen() to write it, destroy it and read the file into a new
 * store, so any value checked afterwards has passed through the file. The last two tests pin the
 * PrefKeys table and a first-run store that reaches the file through its destructor.
 */
#include "PrefsTestUtil.h"

#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"

#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
class PrefsValues : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Preferences_02")); }
    // Writes p and destroys it before a new store is opened on the same path, so anything the old
    // store's destructor writes lands before the new one reads. The new store reads section "685",
    // the section every test here writes.
    std::unique_ptr<NuvrikPrefs> reopen(std::unique_ptr<NuvrikPrefs> p)
    {
        EXPECT_TRUE(p->writeToFile());
        p.reset();
        return std::make_unique<NuvrikPrefs>(path(), QStringLiteral("685"));
    }
    QTemporaryDir dir;
};
} // namespace

// Each typed getter falls back to a default for an absent key: 0, 0.0, an empty string, false, the
// current time for dates, and a fresh empty list. getVariantValue throws instead.
TEST_F(PrefsValues, MissingKeysReadAsDefaults)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    const QString k = QStringLiteral("missing");
    EXPECT_EQ(p.getIntValue(k), 0);
    EXPECT_EQ(p.getDblValue(k), 0.0);
    EXPECT_EQ(p.getStrValue(k), QString());
    EXPECT_FALSE(p.getBoolValue(k));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QDateTime d = p.getDateValue(k);
    EXPECT_GE(d, before);
    EXPECT_LE(d, QDateTime::currentDateTime().addSecs(2));
    EXPECT_TRUE(p.getIntArrValue(k)->arr.isEmpty());
    EXPECT_TRUE(p.getStringArrValue(k)->arr.isEmpty());
    EXPECT_THROW(p.getVariantValue(k), PrefsError);
    // None of these stores anything.
    EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE(p.changed());
}

// Sets one key of every kind, including extremes and empty values, then writes and reopens. Each
// key must come back as the same alternative with the same value.
TEST_F(PrefsValues, EveryKindRoundTripsThroughTheFile)
{
    struct Case { const char* key; PrefValue value; };
    auto ints = std::make_shared<PrefsIntArray>();
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // int before negation.
    ints->arr = {0, 1, -1, 2147483647, -2147483647 - 1};
    auto emptyInts = std::make_shared<PrefsIntArray>();
    auto strs = std::make_shared<PrefStringArray>();
    strs->arr = {QStringLiteral("apple"), QString(), QString::fromUtf8("\xE3\x82\x8A\xE3\x82\x93\xE3\x81\x94"),
                 QString::fromUtf8("\xF0\x9F\x8D\x8E")};
    auto emptyStrs = std::make_shared<PrefStringArray>();
    const std::vector<Case> cases = {
        {"int0", qint32(0)},
        {"intMin", qint32(-2147483647 - 1)},
        {"intMax", qint32(2147483647)},
        {"dbl", -0.1},
        {"dblHuge", 1e300},
        {"dateNever", PrefDate(0.0)},
        {"dateReal", PrefDate(3786825600.25)},
        {"str", QStringLiteral("Baskerville")},
        {"strRoman", QString::fromUtf8("\xC3\x84\xE2\x80\xA0\xC3\x9F\xE2\x82\xAC\r\xEF\xA3\xBF")},
        {"strEmpty", QString()},
        {"boolT", true},
        {"boolF", false},
        {"ints", ints},
        {"intsEmpty", emptyInts},
        {"strs", strs},
        {"strsEmpty", emptyStrs},
    };
    auto p = std::make_unique<NuvrikPrefs>(path(), QStringLiteral("685"));
    for (const Case& c : cases)
        ASSERT_TRUE(p->setVariantValue(QString::fromLatin1(c.key), c.value)) << c.key;
    p = reopen(std::move(p));
    ASSERT_EQ(p->readResult(), PrefsReadResult::Loaded);
    EXPECT_EQ(p->keys().size(), qsizetype(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const PrefValue got = p->getVariantValue(QString::fromLatin1(c.key));
        // Comparing the alternative index first gives a clear failure when a value comes back as
        // another kind.
        ASSERT_EQ(got.index(), c.value.index());
        // List values hold shared_ptr, and comparing the variants would compare pointers, which
        // differ after a reopen. Lists are therefore compared by contents.
        if (const auto* l = std::get_if<std::shared_ptr<PrefsIntArray>>(&c.value))
            EXPECT_EQ(std::get<std::shared_ptr<PrefsIntArray>>(got)->arr, (*l)->arr);
        else if (const auto* s = std::get_if<std::shared_ptr<PrefStringArray>>(&c.value))
            EXPECT_EQ(std::get<std::shared_ptr<PrefStringArray>>(got)->arr, (*s)->arr);
        else
            EXPECT_TRUE(got == c.value);
    }
}

// Getters convert between scalar kinds. An int reads as its decimal string or as a double. A
// double reads as an int by dropping the fraction (175.5 gives 175). A string with surrounding
// spaces parses as an int, and true reads as 1. A double beyond the int range clamps, so 1e12
// gives 2147483647.
TEST_F(PrefsValues, Conversions)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    p.setValue(QStringLiteral("MainWDTextSize"), qint32(16));
    EXPECT_EQ(p.getStrValue(QStringLiteral("MainWDTextSize")), QStringLiteral("16"));
    p.setValue(QStringLiteral("MainWDTextFont"), qint32(13));
    EXPECT_EQ(p.getStrValue(QStringLiteral("MainWDTextFont")), QStringLiteral("13"));
    p.setValue(QStringLiteral("neg"), qint32(-42));
    EXPECT_EQ(p.getStrValue(QStringLiteral("neg")), QStringLiteral("-42"));
    p.setValue(QStringLiteral("VOICErate"), qint32(180));
    EXPECT_EQ(p.getDblValue(QStringLiteral("VOICErate")), 180.0);
    p.setValue(QStringLiteral("VOICErate"), 175.5);
    EXPECT_EQ(p.getDblValue(QStringLiteral("VOICErate")), 175.5);
    EXPECT_EQ(p.getIntValue(QStringLiteral("VOICErate")), 175);
    p.setValue(QStringLiteral("num"), QStringLiteral(" 12 "));
    EXPECT_EQ(p.getIntValue(QStringLiteral("num")), 12);
    p.setValue(QStringLiteral("flag"), true);
    EXPECT_EQ(p.getIntValue(QStringLiteral("flag")), 1);
    EXPECT_TRUE(p.getBoolValue(QStringLiteral("flag")));
    p.setValue(QStringLiteral("big"), 1e12);
    EXPECT_EQ(p.getIntValue(QStringLiteral("big")), 2147483647);
}

// A list getter throws on a scalar or on the other list kind, and scalar getters throw on lists. A
// date cannot be read from an int either, and only the matching list getter succeeds.
TEST_F(PrefsValues, KindErrors)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    p.setValue(QStringLiteral("i"), qint32(1));
    p.setValue(QStringLiteral("l"), std::make_shared<PrefsIntArray>());
    p.setValue(QStringLiteral("w"), std::make_shared<PrefStringArray>());
    EXPECT_THROW(p.getIntArrValue(QStringLiteral("i")), PrefsError);
    EXPECT_THROW(p.getIntArrValue(QStringLiteral("w")), PrefsError);
    EXPECT_THROW(p.getStringArrValue(QStringLiteral("l")), PrefsError);
    EXPECT_THROW(p.getDateValue(QStringLiteral("i")), PrefsError);
    EXPECT_THROW(p.getIntValue(QStringLiteral("l")), PrefsError);
    EXPECT_THROW(p.getStrValue(QStringLiteral("w")), PrefsError);
    EXPECT_NO_THROW(p.getIntArrValue(QStringLiteral("l")));
}

TEST_F(PrefsValues, ListGettersReturnTheStoredList)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    // For a missing key the getter returns a new empty list, which the store does not keep until
    // setValue is called with it.
    auto missing = p.getIntArrValue(QStringLiteral("selectedDictionaries"));
    missing->arr.append(3);
    EXPECT_TRUE(p.isEmpty());  // a missing list is not stored
    ASSERT_TRUE(p.setValue(QStringLiteral("selectedDictionaries"), missing));
    EXPECT_FALSE(p.isEmpty());
    ASSERT_TRUE(p.writeToFile());

    auto stored = p.getIntArrValue(QStringLiteral("selectedDictionaries"));
    // After setValue the store holds the very object passed in, so the getter returns the same
    // pointer, and editing it bypasses changed().
    EXPECT_EQ(stored.get(), missing.get());
    stored->arr.append(7);  // changes the stored value, without marking the store changed
    EXPECT_FALSE(p.changed());
    EXPECT_EQ(p.getIntArrValue(QStringLiteral("selectedDictionaries"))->arr, (QList<qint32>{3, 7}));

    // clone() gives an independent copy, which can be edited without touching the stored list.
    auto copy = stored->clone();
    copy->arr.clear();
    EXPECT_EQ(stored->arr.size(), 2);

    auto words = p.getStringArrValue(QStringLiteral("UnfoundedWords"));
    words->arr << QStringLiteral("x");
    p.setValue(QStringLiteral("UnfoundedWords"), words);
    EXPECT_EQ(p.getStringArrValue(QStringLiteral("UnfoundedWords")).get(), words.get());
}

// changed() turns true on any set or remove, including removeAllValues, and turns false again
// after a successful writeToFile.
TEST_F(PrefsValues, ChangedFlag)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    EXPECT_FALSE(p.changed());
    p.setValue(QStringLiteral("a"), qint32(1));
    EXPECT_TRUE(p.changed());
    ASSERT_TRUE(p.writeToFile());
    EXPECT_FALSE(p.changed());
    p.removeValue(QStringLiteral("a"));
    EXPECT_TRUE(p.changed());
    EXPECT_TRUE(p.isEmpty());
    ASSERT_TRUE(p.writeToFile());
    p.setValue(QStringLiteral("a"), qint32(1));
    p.setValue(QStringLiteral("b"), qint32(2));
    ASSERT_TRUE(p.writeToFile());
    p.removeAllValues();
    EXPECT_TRUE(p.changed());
    EXPECT_TRUE(p.isEmpty());
}

// setValue replaces a key of any kind, and the new value's kind wins: a double replaced by an int,
// then by a C string stored as String.
TEST_F(PrefsValues, SetValueReplacesAnyKind)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    p.setValue(QStringLiteral("VOICErate"), 1.5);
    p.setValue(QStringLiteral("VOICErate"), qint32(2));
    EXPECT_EQ(prefKindOf(p.getVariantValue(QStringLiteral("VOICErate"))), PrefKind::Int32);
    p.setValue(QStringLiteral("VOICErate"), "text");
    EXPECT_EQ(prefKindOf(p.getVariantValue(QStringLiteral("VOICErate"))), PrefKind::String);
    EXPECT_EQ(p.getStrValue(QStringLiteral("VOICErate")), QStringLiteral("text"));
}

TEST_F(PrefsValues, Dates)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    // Date 0 is the zero of the stored date scale and must lie more than a day in the past.
    p.setValue(QStringLiteral("LastUpdateCheck"), PrefDate(0.0));
    const QDateTime never = p.getDateValue(QStringLiteral("LastUpdateCheck"));
    EXPECT_EQ(never.toUTC(), QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_GT(never.secsTo(QDateTime::currentDateTime()), 86400);

    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9, 500), Qt::UTC);
    p.setValue(QStringLiteral("d"), when);
    EXPECT_EQ(p.getDateValue(QStringLiteral("d")), when);
    // totalSeconds counts from that 1904 zero. It equals the Unix seconds, plus the 0.5-second
    // fraction, plus the gap between the two zeros. The half second shows that fractions are kept.
    EXPECT_EQ(p.getPrefDateValue(QStringLiteral("d")).totalSeconds,
              double(when.toSecsSinceEpoch()) + 0.5 + 2082844800.0);
}

// A key may hold at most 255 bytes and must be expressible in MacRoman. Here 255 'k' characters
// are accepted and 256 refused, a character outside MacRoman is refused, and an accented one with
// a MacRoman form is accepted, so two keys remain.
TEST_F(PrefsValues, KeysOfMoreThan255BytesOrOutsideMacRomanAreRefused)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    const QString k255(255, QLatin1Char('k'));
    const QString k256(256, QLatin1Char('k'));
    EXPECT_TRUE(p.setValue(k255, qint32(1)));
    EXPECT_FALSE(p.setValue(k256, qint32(2)));
    EXPECT_FALSE(p.setValue(QString::fromUtf8("\xE6\x97\xA5"), qint32(3)));
    EXPECT_TRUE(p.setValue(QString::fromUtf8("cl\xC3\xA9"), qint32(4)));
    EXPECT_EQ(p.keys().size(), 2);
    ASSERT_TRUE(p.writeToFile());
    NuvrikPrefs again(path(), QStringLiteral("685"));
    EXPECT_EQ(again.getIntValue(k255), 1);
    EXPECT_EQ(again.getIntValue(QString::fromUtf8("cl\xC3\xA9")), 4);
    EXPECT_EQ(again.getIntValue(QString::fromUtf8("cle\xCC\x81")), 4);  // decomposed spelling
}

// String values are converted at set time, so the getter already returns what the file will hold.
// A character with no mapping becomes '?', and the ASCII case shows that longer strings are cut to
// 32767.
TEST_F(PrefsValues, StringValuesAreKeptAsStored)
{
    struct Case { const char* name; QString in; QString out; };
    const QString longAscii(40000, QLatin1Char('a'));
    const Case cases[] = {
        {"unmappable", QString::fromUtf8("\xE3\x83\x92\xE3\x83\xA9 Mincho"), QStringLiteral("?? Mincho")},
        {"over-long is cut", longAscii, longAscii.left(32767)},
        {"exactly 32767", longAscii.left(32767), longAscii.left(32767)},
        {"roman", QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
    };
    auto p = std::make_unique<NuvrikPrefs>(path(), QStringLiteral("685"));
    for (const Case& c : cases) {
        ASSERT_TRUE(p->setValue(QString::fromLatin1(c.name), c.in));
        EXPECT_EQ(p->getStrValue(QString::fromLatin1(c.name)), c.out) << c.name;
    }
    p = reopen(std::move(p));
    for (const Case& c : cases)
        EXPECT_EQ(p->getStrValue(QString::fromLatin1(c.name)), c.out) << c.name;
}

// Strings inside a string list are limited to 255 UTF-8 bytes and are cut only between whole
// characters. 100 three-byte kana keep 85 (255 bytes). An emoji after 253 bytes would end at 257,
// so it is dropped whole. One after 251 ends at exactly 255 and stays, while the trailing y goes.
TEST_F(PrefsValues, ListStringsAreCutAtCharacterBoundary)
{
    const QString kana = QString::fromUtf8("\xE3\x81\x82");   // 3 bytes
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\x8E");  // 4 bytes, two UTF-16 units
    struct Case { const char* name; QString in; QString out; };
    const Case cases[] = {
        {"ascii 255", QString(255, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
        {"ascii 300", QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
        {"kana 100", kana.repeated(100), kana.repeated(85)},
        {"emoji after 253", QString(253, QLatin1Char('x')) + emoji, QString(253, QLatin1Char('x'))},
        {"emoji after 251", QString(251, QLatin1Char('x')) + emoji + QStringLiteral("y"),
         QString(251, QLatin1Char('x')) + emoji},
    };
    auto list = std::make_shared<PrefStringArray>();
    for (const Case& c : cases)
        list->arr.append(c.in);
    auto p = std::make_unique<NuvrikPrefs>(path(), QStringLiteral("685"));
    p->setValue(QStringLiteral("UnfoundedWords"), list);
    p = reopen(std::move(p));
    const QStringList got = p->getStringArrValue(QStringLiteral("UnfoundedWords"))->arr;
    ASSERT_EQ(got.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(got.at(i), cases[i].out) << cases[i].name;
        EXPECT_LE(got.at(i).toUtf8().size(), 255) << cases[i].name;
    }
}

// Every key in the PrefKeys table must differ from the others even after lowercasing. The table
// size, version and file name are pinned too.
TEST(PrefKeysTable, KeysAreUniqueIgnoringCaseAndStorable)
{
    QSet<QString> seen;
    for (const PrefKeys::Info& k : PrefKeys::all()) {
        const QString key = QString::fromLatin1(k.key);
        EXPECT_FALSE(seen.contains(key.toLower())) << k.key;
        seen.insert(key.toLower());
    }
    EXPECT_EQ(PrefKeys::all().size(), 25);
    EXPECT_EQ(QString::fromLatin1(PrefKeys::kVersion), QStringLiteral("685"));
    EXPECT_EQ(QString::fromLatin1(PrefKeys::kFileName), QStringLiteral("Preferences_02"));
}

// Mirrors a first start. The empty store is written at once, then the first-run values are set
// without a write, and the destructor must carry them into the file for a new store to read.
TEST(PrefKeysTable, FirstRunStoreSurvivesTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(PrefKeys::kFileName));
    {
        NuvrikPrefs p(file, QString::fromLatin1(PrefKeys::kVersion));
        ASSERT_TRUE(p.isEmpty());
        ASSERT_TRUE(p.writeToFile());  // written at once at start
        p.setValue(PrefKeys::MainWDTextFont, QString::fromLatin1(PrefKeys::kFirstRunFont));
        p.setValue(PrefKeys::MainWDTextSize, PrefKeys::kFirstRunTextSize);
        p.setValue(PrefKeys::LastUpdateCheck, PrefDate(0.0));
        p.setValue(PrefKeys::AutoCheckForUpdates, true);
    }  // reaches the file through the destructor
    NuvrikPrefs p(file, QString::fromLatin1(PrefKeys::kVersion));
    EXPECT_FALSE(p.isEmpty());
    EXPECT_EQ(p.getStrValue(PrefKeys::MainWDTextFont), QStringLiteral("Baskerville"));
    EXPECT_EQ(p.getStrValue(PrefKeys::MainWDTextSize), QStringLiteral("16"));
    EXPECT_EQ(p.getPrefDateValue(PrefKeys::LastUpdateCheck).totalSeconds, 0.0);
    EXPECT_TRUE(p.getBoolValue(PrefKeys::AutoCheckForUpdates));
    EXPECT_EQ(p.getIntValue(PrefKeys::WINheight), 0);
}
