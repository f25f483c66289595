/*
 * Checks how AppearanceModule::SetThemeProperties fills the module's static font names, font sizes
 * and text colours from the installed ThemeSource, using a fake source whose answers each test
 * sets. The fixture installs the fake before each test and restores the earlier source afterwards.
 * It also resets every static to a sentinel, so a test can see which groups a four-letter code
 * refreshed. The cases cover an unavailable theme, refreshes per code, fallbacks for missing
 * values and the reduction of text colours to 8 bits.
 */
#include "controls/AppearanceModule.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {
// Answers from hash tables the test fills; an id missing from fonts gives an empty string, from
// sizes 0 and from colors black.
class FakeTheme : public AppearanceModule::ThemeSource
{
public:
    bool isAvailable = true;
    QHash<int, QString> fonts;
    QHash<int, int> sizes;
    QHash<int, QColor> colors;
    // Mutable so the const lookups can log requests: font ids go in as they are and size ids are
    // offset by 1000, so size(3) logs 1003.
    mutable QList<int> asked;
    bool available() const override { return isAvailable; }
    QString font(int id) const override
    {
        asked.append(id);
        return fonts.value(id);
    }
    int size(int id) const override
    {
        asked.append(1000 + id);
        return sizes.value(id);
    }
    QColor textColor(int id) const override { return colors.value(id, QColor(0, 0, 0)); }
};

class AppearanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setThemeSource returns the source it replaces, which is kept for TearDown; reset runs
        // after the swap so every test starts from the sentinels.
        previous = AppearanceModule::setThemeSource(&theme);
        reset();
    }
    void TearDown() override { AppearanceModule::setThemeSource(previous); }
    // Sentinel values: a field that still holds one after SetThemeProperties was left alone by
    // that call.
    static void reset()
    {
        AppearanceModule::ThemeSystemFont = AppearanceModule::ThemeSmallSystemFont =
            AppearanceModule::ThemeSmallEmphasizedSystemFont = AppearanceModule::ThemeViewsFont = QStringLiteral("-");
        AppearanceModule::ThemeSystemFontSize = AppearanceModule::ThemeSmallSystemFontSize =
            AppearanceModule::ThemeSmallEmphasizedSystemFontSize = AppearanceModule::ThemeViewsFontSize =
                AppearanceModule::ThemeMenuItemFontSize = -1;
        AppearanceModule::ThemeTextColorActive = AppearanceModule::ThemeTextColorInactive =
            AppearanceModule::ThemeTextColorPressed = QColor(1, 2, 3);
    }
    FakeTheme theme;
    AppearanceModule::ThemeSource* previous = nullptr;
};
} // namespace

TEST_F(AppearanceTest, WithoutThemeEveryFallback)
{
    // The source reports itself unavailable, so its font 0 ("X") is not used; every name and size
    // takes its fallback instead.
    theme.isAvailable = false;
    theme.fonts = {{0, QStringLiteral("X")}};
    AppearanceModule::SetThemeProperties(QString());
    EXPECT_EQ(AppearanceModule::ThemeSystemFont, QStringLiteral("Baskerville"));
    EXPECT_EQ(AppearanceModule::ThemeSmallSystemFont, QStringLiteral("Baskerville"));
    EXPECT_EQ(AppearanceModule::ThemeSmallEmphasizedSystemFont, QStringLiteral("Baskerville"));
    EXPECT_EQ(AppearanceModule::ThemeViewsFont, QStringLiteral("Baskerville"));
    EXPECT_EQ(AppearanceModule::ThemeSystemFontSize, 0);
    EXPECT_EQ(AppearanceModule::ThemeSmallSystemFontSize, 16);
    EXPECT_EQ(AppearanceModule::ThemeSmallEmphasizedSystemFontSize, 16);
    EXPECT_EQ(AppearanceModule::ThemeViewsFontSize, 16);
    EXPECT_EQ(AppearanceModule::ThemeMenuItemFontSize, 0);
}

TEST_F(AppearanceTest, CodesRefreshTheirGroupOnly)
{
    theme.fonts = {{0, QStringLiteral("Sys")}, {1, QStringLiteral("Small")}, {2, QStringLiteral("SmallB")},
                   {3, QStringLiteral("Views")}};
    theme.sizes = {{0, 13}, {1, 11}, {2, 11}, {3, 12}, {101, 14}};

    // "sysf" refreshes the system font, its size and the menu item size (id 101 answers 14); the
    // small, views and colour fields keep their sentinels.
    AppearanceModule::SetThemeProperties(QStringLiteral("sysf"));
    EXPECT_EQ(AppearanceModule::ThemeSystemFont, QStringLiteral("Sys"));
    EXPECT_EQ(AppearanceModule::ThemeSystemFontSize, 13);
    EXPECT_EQ(AppearanceModule::ThemeMenuItemFontSize, 14);
    EXPECT_EQ(AppearanceModule::ThemeSmallSystemFont, QStringLiteral("-"));
    EXPECT_EQ(AppearanceModule::ThemeViewsFontSize, -1);
    EXPECT_EQ(AppearanceModule::ThemeTextColorActive, QColor(1, 2, 3));

    reset();
    // An unknown code still refreshes the menu item size but no font group.
    AppearanceModule::SetThemeProperties(QStringLiteral("zzzz"));
    EXPECT_EQ(AppearanceModule::ThemeMenuItemFontSize, 14);
    EXPECT_EQ(AppearanceModule::ThemeSystemFont, QStringLiteral("-"));
    EXPECT_EQ(AppearanceModule::ThemeViewsFont, QStringLiteral("-"));

    reset();
    // An empty code refreshes every group; colors is empty, so the fake's black default reaches
    // ThemeTextColorActive.
    AppearanceModule::SetThemeProperties(QString());
    EXPECT_EQ(AppearanceModule::ThemeSmallSystemFont, QStringLiteral("Small"));
    EXPECT_EQ(AppearanceModule::ThemeSmallEmphasizedSystemFont, QStringLiteral("SmallB"));
    EXPECT_EQ(AppearanceModule::ThemeViewsFont, QStringLiteral("Views"));
    EXPECT_EQ(AppearanceModule::ThemeViewsFontSize, 12);
    EXPECT_EQ(AppearanceModule::ThemeTextColorActive, QColor(0, 0, 0));
}

TEST_F(AppearanceTest, MissingValuesFallBack)
{
    // Only the system font is known: the small font name comes back empty and falls back to
    // Baskerville, and both small sizes come back 0 and fall back to 16.
    theme.fonts = {{0, QStringLiteral("Sys")}};
    theme.sizes = {};
    AppearanceModule::SetThemeProperties(QStringLiteral("ssfn"));
    EXPECT_EQ(AppearanceModule::ThemeSmallSystemFont, QStringLiteral("Baskerville"));
    EXPECT_EQ(AppearanceModule::ThemeSmallSystemFontSize, 16);
    EXPECT_EQ(AppearanceModule::ThemeSmallEmphasizedSystemFontSize, 16);
}

TEST_F(AppearanceTest, WhiteThemeColourIsKeptOffWhite)
{
    // Active reads id 1 and inactive id 2; pure white comes out as (255,255,254) while other
    // colours pass through unchanged.
    theme.colors = {{1, QColor(255, 255, 255)}, {2, QColor(128, 0, 255)}, {17, QColor(255, 255, 254)}};
    AppearanceModule::SetThemeProperties(QStringLiteral("thme"));
    EXPECT_EQ(AppearanceModule::ThemeTextColorActive, QColor(255, 255, 254));
    EXPECT_EQ(AppearanceModule::ThemeTextColorInactive, QColor(128, 0, 255));
    EXPECT_EQ(AppearanceModule::ThemeTextColorPressed, QColor(255, 255, 254));
}

TEST_F(AppearanceTest, SixteenBitComponentsKeepTheirHighByte)
{
    // Each 16-bit component keeps only its high byte, with no rounding: 0x80FF gives 128 rather
    // than 129, 0x01FF gives 1, and 65280 (0xFF00) gives 255, so that row is white and becomes
    // (255,255,254).
    struct Case
    {
        quint16 r, g, b;
        QColor expected;
    } cases[] = {
        {32768, 0, 65535, QColor(128, 0, 255)},
        {65535, 65535, 65535, QColor(255, 255, 254)},
        {65535, 65535, 65280, QColor(255, 255, 254)}, // white once reduced to 8 bits
        {0x80FF, 0x01FF, 0x00FF, QColor(128, 1, 0)},
    };
    for (const Case& c : cases) {
        theme.colors = {{2, QColor::fromRgba64(c.r, c.g, c.b)}};
        AppearanceModule::SetThemeProperties(QStringLiteral("thme"));
        EXPECT_EQ(AppearanceModule::ThemeTextColorInactive, c.expected) << c.r << "," << c.g << "," << c.b;
    }
}

// A plain TEST without the fixture, so the source installed outside the fixture answers; it
// requires only a non-empty system font name and positive sizes.
TEST(AppearanceDefaults, SystemThemeGivesNamesAndSizes)
{
    AppearanceModule::SetThemeProperties(QString());
    EXPECT_FALSE(AppearanceModule::ThemeSystemFont.isEmpty());
    EXPECT_GT(AppearanceModule::ThemeSmallSystemFontSize, 0);
    EXPECT_GT(AppearanceModule::ThemeViewsFontSize, 0);
}
