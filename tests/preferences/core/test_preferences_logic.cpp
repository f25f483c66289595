/*
 * Tests the preferences logic, which turns stored values into what the panes show: the page, the
 * size and font rows, family names, the slider rate, the try sentence and status lines. It also
 * tests PL::store, which writes the user's choices into a NuvrikPrefs store. The store tests share
 * a fixture that opens the store on a file in a fresh temporary folder. Some of them write that
 * file and read it back through a second store. Parameterised cases are tables that give the
 * inputs and the expected result.
 */
#include "preferences/PreferencesLogic.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefDate.h"
#include "settings/PrefKeys.h"
#include "tests/CaseName.h"

#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace PL = PreferencesLogic;

namespace {
// Turns a Latin-1 key constant into the QString the store's calls take.
QString k(const char* key)
{
    return QString::fromLatin1(key);
}
} // namespace

TEST(PreferencesPages, StoredPageOutsideTheThreePanesOpensGeneral)
{
    // Pages 0 to 2 are shown as stored; -1, 3 and 1000 all fall back to page 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 0}, {3, 0}, {1000, 0}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(PL::pageToShow(stored), shown) << stored;
}

TEST(PreferencesGeneral, EverySizeIsFoundWhereItStands)
{
    // The list is in numeric order; a search that assumes string order loses some rows.
    const QStringList& rows = PL::sizeRows();
    ASSERT_EQ(rows, (QStringList{"8", "9", "10", "12", "13", "14", "16", "18", "24", "36"}));
    // Each listed size must map to its own index; sizes not listed, such as 11 or 0, and the empty
    // string give -1.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(PL::sizeRow(rows[i]), i) << rows[i].toStdString();
    EXPECT_EQ(PL::sizeRow(QStringLiteral("11")), -1);
    EXPECT_EQ(PL::sizeRow(QStringLiteral("0")), -1);
    EXPECT_EQ(PL::sizeRow(QString()), -1);
}

TEST(PreferencesGeneral, FontListIsInByteOrderWithEachNameOnce)
{
    // The repeated "Zed" and the empty name drop out. Byte order puts capitals before lower case
    // and the non-ASCII "Ärger" last, so "abc" comes after "Zed".
    const QStringList installed = {QStringLiteral("b"), QStringLiteral("Zed"), QStringLiteral("\u00c4rger"), QStringLiteral("Abc"),
                                   QStringLiteral("Zed"), QStringLiteral("abc"), QString()};
    EXPECT_EQ(PL::fontRows(installed),
              (QStringList{QStringLiteral("Abc"), QStringLiteral("Zed"), QStringLiteral("abc"), QStringLiteral("b"), QStringLiteral("\u00c4rger")}));
}

TEST(PreferencesGeneral, FontListShowsOneRowPerFamilyWhateverItsFoundries)
{
    // Three foundries of Nimbus Sans make one row, and Nimbus Mono PS appears once whether or not
    // its name carries a foundry.
    const QStringList installed = {QStringLiteral("Nimbus Sans [UKWN]"), QStringLiteral("Nimbus Sans [URW ]"), QStringLiteral("Nimbus Sans [urw]"),
                                   QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Mono PS [URW]"), QStringLiteral("Nimbus Mono PS")};
    EXPECT_EQ(PL::fontRows(installed),
              (QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Mono PS"), QStringLiteral("Nimbus Sans")}));
}

TEST(PreferencesGeneral, FamilyNameDropsOnlyATrailingFoundry)
{
    // Only a last bracketed group is cut: a name that is only a bracket stays whole, "Odd]" has no
    // opening bracket, and "Name [x] tail" does not end in one.
    const std::pair<const char*, const char*> cases[] = {
        {"Nimbus Sans [URW ]", "Nimbus Sans"}, {"Nimbus Sans [UKWN]", "Nimbus Sans"}, {"Nimbus Sans", "Nimbus Sans"},
        {"Font [A] [B]", "Font [A]"},          {"[urw]", "[urw]"},                    {"Odd]", "Odd]"},
        {"Name [x] tail", "Name [x] tail"},    {"", ""}};
    for (const auto& [name, family] : cases)
        EXPECT_EQ(PL::familyName(QString::fromUtf8(name)), QString::fromUtf8(family)) << name;
}

// One fontRow case: the stored font, the fallback family, the family actually drawn, and the row
// expected in a three-row list.
struct FontCase
{
    const char* name;
    const char* wanted;
    const char* fallback;
    const char* resolved;
    int row;
};

class PreferencesFontRow : public ::testing::TestWithParam<FontCase>
{
};

TEST_P(PreferencesFontRow, PicksTheFirstListedOfStoredFallbackAndDrawnFamily)
{
    const QStringList rows = {QStringLiteral("Baskerville"), QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif CJK JP")};
    const FontCase& c = GetParam();
    // For example, "Times" is not listed but the fallback "Baskerville" is, so row 0. When neither
    // is listed, the drawn "Noto Serif CJK JP" gives row 2.
    EXPECT_EQ(PL::fontRow(rows, QString::fromUtf8(c.wanted), QString::fromUtf8(c.fallback), QString::fromUtf8(c.resolved)), c.row);
}

// An empty stored name falls through to the drawn family. Foundry suffixes on the stored or the
// drawn name still find their family's row.
INSTANTIATE_TEST_SUITE_P(Cases, PreferencesFontRow,
                         ::testing::Values(FontCase{"stored_installed", "DejaVu Serif", "Baskerville", "Noto Serif CJK JP", 1},
                                           FontCase{"stored_missing_fallback_installed", "Times", "Baskerville", "Noto Serif CJK JP", 0},
                                           FontCase{"neither_installed_takes_drawn_family", "Times", "Palatino", "Noto Serif CJK JP", 2},
                                           FontCase{"nothing_listed", "Times", "Palatino", "Courier", -1},
                                           FontCase{"empty_stored_name", "", "Palatino", "DejaVu Serif", 1},
                                           FontCase{"stored_with_foundry_selects_its_family", "DejaVu Serif [UKWN]", "Baskerville", "", 1},
                                           FontCase{"drawn_family_with_foundry", "Times", "Palatino", "Noto Serif CJK JP [GOOG]", 2}),
                         CaseName());

TEST(PreferencesSpeech, SliderRateIsTheChannelRateWithinTheSliderRange)
{
    // Rates are truncated (180.9 to 180) and clamped to 1..350, so 0, -20 and 900 move to the
    // nearest end. NaN shows 175.
    const std::pair<double, int> cases[] = {{175.0, 175}, {180.9, 180}, {1.0, 1}, {0.0, 1}, {-20.0, 1}, {350.0, 350}, {900.0, 350},
                                            {std::nan(""), 175}};
    for (const auto& [rate, shown] : cases)
        EXPECT_EQ(PL::sliderRate(rate), shown) << rate;
}

TEST(PreferencesSpeech, TrySentenceIsFixedEnglish)
{
    // The voice name is set into the sentence just as given.
    EXPECT_EQ(PL::tryText(QStringLiteral("English (America)")), QStringLiteral("Hello, I'm English (America), your english assistant"));
}

class PreferencesStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own store on a file in a new temporary folder, so no test sees
        // another's values.
        prefs = std::make_unique<NuvrikPrefs>(path(), k(PrefKeys::kVersion));
    }
    QString path() const { return dir.filePath(k(PrefKeys::kFileName)); }
    // The store as a fresh run reads it from the file.
    std::unique_ptr<NuvrikPrefs> reread() const { return std::make_unique<NuvrikPrefs>(path(), k(PrefKeys::kVersion)); }

    QTemporaryDir dir;
    std::unique_ptr<NuvrikPrefs> prefs;
};

TEST_F(PreferencesStoreTest, StoresEveryKeyWithItsType)
{
    // Every choice is set, so store has a value for each of the six keys.
    PL::Choices c;
    c.autoCheck = false;
    c.voiceRow = 2;
    c.rate = 210;
    c.fontListFilled = true;
    c.fontChosen = true;
    c.font = QStringLiteral("DejaVu Serif");
    c.sizeText = QStringLiteral("24");
    c.page = PL::Speech;
    PL::store(*prefs, c);
    ASSERT_TRUE(prefs->writeToFile());

    // A store read fresh from the file shows the values survived writing, not only that they sit
    // in memory.
    const auto back = reread();
    QStringList keys = back->keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{k(PrefKeys::AutoCheckForUpdates), k(PrefKeys::LastPanel), k(PrefKeys::MainWDTextFont),
                                 k(PrefKeys::MainWDTextSize), k(PrefKeys::VOICEindex), k(PrefKeys::VOICErate)}));
    // Values are compared as PrefValue, so the type must match as well: bool, qint32 or QString.
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::AutoCheckForUpdates)), PrefValue(false));
    // Voice row 2 is stored as 3, so the stored index is the row plus one.
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::VOICEindex)), PrefValue(qint32(3)));
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::VOICErate)), PrefValue(qint32(210)));
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::MainWDTextFont)), PrefValue(QStringLiteral("DejaVu Serif")));
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::MainWDTextSize)), PrefValue(qint32(24)));
    // The Speech page is stored as 1.
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::LastPanel)), PrefValue(qint32(1)));
}

struct KeepCase
{
    const char* name;
    bool filled;
    bool chosen;
    const char* font;
    const char* size;
    const char* fontAfter;
    int sizeAfter;
};

class PreferencesStoreKeeps : public PreferencesStoreTest, public ::testing::WithParamInterface<KeepCase>
{
};

// The font only when the user chose it: the row the list opens on may merely be the family
// drawn in place of a font that is not installed.
TEST_P(PreferencesStoreKeeps, NeverAnUnchosenOrEmptyFontOrASizeOfZero)
{
    const KeepCase& kc = GetParam();
    // A font and size are stored first, so each case shows whether store keeps or replaces them.
    prefs->setValue(k(PrefKeys::MainWDTextFont), QStringLiteral("Stored Font"));
    prefs->setValue(k(PrefKeys::MainWDTextSize), qint32(18));
    PL::Choices c;
    c.fontListFilled = kc.filled;
    c.fontChosen = kc.chosen;
    c.font = QString::fromUtf8(kc.font);
    c.sizeText = QString::fromUtf8(kc.size);
    PL::store(*prefs, c);
    EXPECT_EQ(prefs->getStrValue(k(PrefKeys::MainWDTextFont)), QString::fromUtf8(kc.fontAfter));
    EXPECT_EQ(prefs->getIntValue(k(PrefKeys::MainWDTextSize)), kc.sizeAfter);
    // The other keys are written all the same; no voice selected stores voice number 0.
    EXPECT_EQ(prefs->getVariantValue(k(PrefKeys::VOICEindex)), PrefValue(qint32(0)));
    EXPECT_TRUE(prefs->hasKey(k(PrefKeys::LastPanel)));
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferencesStoreKeeps,
                         ::testing::Values(KeepCase{"list_not_filled", false, true, "Other", "12", "Stored Font", 18},
                                           KeepCase{"font_shown_not_chosen", true, false, "Other", "12", "Stored Font", 12},
                                           KeepCase{"no_font_selected", true, true, "", "12", "Stored Font", 12},
                                           KeepCase{"blank_font", true, true, "  ", "12", "Stored Font", 12},
                                           KeepCase{"no_size_selected", true, true, "Other", "", "Other", 18},
                                           KeepCase{"size_zero", true, true, "Other", "0", "Other", 18},
                                           KeepCase{"both_chosen", true, true, "Other", "9", "Other", 9}),
                         CaseName());

TEST_F(PreferencesStoreTest, StatusLineNamesTheLastCheckOrNeverRun)
{
    // A check time of 0.0 counts as never having run.
    prefs->setValue(k(PrefKeys::LastUpdateCheck), PrefDate(0.0));
    EXPECT_EQ(PL::lastCheckLine(*prefs), QStringLiteral("Status: never run."));

    const QDateTime at(QDate(2026, 3, 4), QTime(9, 41));
    prefs->setValue(k(PrefKeys::LastUpdateCheck), PrefDate::fromDateTime(at));
    const QLocale locale;
    // The expected line uses the current locale's short time and date formats, so it holds under
    // any locale.
    EXPECT_EQ(PL::lastCheckLine(*prefs), QStringLiteral("Status: version checking was last run at ") + locale.toString(at.time(), QLocale::ShortFormat) +
                                             QStringLiteral(" on ") + locale.toString(at.date(), QLocale::ShortFormat));
}

TEST_F(PreferencesStoreTest, CheckBoxIsOnWhileNoPreferenceFileExists)
{
    prefs->setValue(k(PrefKeys::AutoCheckForUpdates), false);
    // While no preference file exists (second argument false), the box is shown on even though
    // false is stored. Once a file exists, the stored value is shown.
    EXPECT_TRUE(PL::autoCheckShown(*prefs, false));
    EXPECT_FALSE(PL::autoCheckShown(*prefs, true));
    prefs->setValue(k(PrefKeys::AutoCheckForUpdates), true);
    EXPECT_TRUE(PL::autoCheckShown(*prefs, true));
}

TEST(PreferencesUpdate, ResultLinePerCode)
{
    const std::pair<int, const char*> cases[] = {{-1, "Status: error during connection."},   {0, "Status: no updates available."},
                                                 {1, "Status: version file error."},          {101, "Status: error opening connection."},
                                                 {103, "Status: site address not found."},    {104, "Status: connection dropped."},
                                                 {105, "Status: unknown error. (105)"}};
    // Codes without a line of their own, such as 105, get the unknown-error line with the code in
    // brackets.
    for (const auto& [code, line] : cases)
        EXPECT_EQ(PL::resultLine(code), QString::fromUtf8(line)) << code;
    // timerMode gives 2 when automatic checking is on and 0 when it is off.
    EXPECT_EQ(PL::timerMode(true), 2);
    EXPECT_EQ(PL::timerMode(false), 0);
}
