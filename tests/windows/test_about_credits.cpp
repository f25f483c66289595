/*
 * Tests the About and Credits windows per edition, with the edition chosen through WindowServices.
 * Each window is reused while open and sized for its edition, closes on OK or Return but not on
 * Escape, and opens its site link only for web addresses; every text must read whole at larger
 * fonts. The fixture selects the je902 edition before each test. Afterwards it closes any window
 * left open, delivers the deferred deletions and restores default services, so each test starts
 * with no windows.
 */
#include "tests/WholeTexts.h"

#include "platform/Browser.h"
#include "platform/RecordingBrowser.h"
#include "settings/Locales.h"
#include "app/AppTypeConst.h"
#include "windows/AboutBox.h"
#include "windows/CreditsWindow.h"
#include "windows/EISplashScreenWD.h"
#include "windows/WindowServices.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class AboutWindows : public ::testing::Test
{
protected:
    void SetUp() override { useEdition(QStringLiteral("je902"), QStringLiteral("9.0.2")); }
    void TearDown() override
    {
        // The browser is cleared first, so a RecordingBrowser living on a test's stack is not left
        // registered after that test returns.
        Browser::setInstance(nullptr);
        if (CreditsWindow* c = CreditsWindow::existing())
            c->close();
        if (AboutBox* a = AboutBox::existing())
            a->close();
        // The tests expect existing() to be null only after this flush, so closed windows linger
        // until their deferred deletion is delivered.
        flush();
        WindowServices::set(WindowServices());
    }
    // Each test calls this before instance() or showAbout builds a window; editionCode picks the
    // window variant and shortVersion feeds the version line.
    static void useEdition(const QString& code, const QString& version)
    {
        WindowServices s;
        s.editionCode = code;
        s.applicationName = QStringLiteral("Japanese-English Dictionary");
        s.shortVersion = version;
        WindowServices::set(s);
    }
    // Delivers pending deleteLater requests right away instead of waiting for the event loop.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};
} // namespace

// The je edition gets the AboutBoxNOTourDict subclass with three text lines, 517 pixels wide and
// at least 393 high, its picture the size of the edition's splash image.
TEST_F(AboutWindows, TitleIsTheApplicationNameAndTheVersionLineFollows)
{
    AboutBox::showAbout();
    AboutBox* about = AboutBox::existing();
    ASSERT_NE(about, nullptr);

    EXPECT_NE(qobject_cast<AboutBoxNOTourDict*>(about), nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Japanese-English Dictionary"));
    ASSERT_EQ(about->text.size(), 3);
    EXPECT_EQ(about->text[1]->text(), QStringLiteral("Version 9.0.2"));
    EXPECT_EQ(about->text[2]->text(), Locales::kAboutBoxWDCopryrightTEXT());
    // As designed, or taller where the texts need it (EveryTextReadsWholeAtEveryInterfaceSize).
    EXPECT_EQ(about->width(), 517);
    EXPECT_GE(about->height(), 393);
    // This is an ASSERT, so a null splash is never dereferenced on the next line.
    ASSERT_NE(Edition::of(QStringLiteral("je")).splash(), nullptr);
    EXPECT_EQ(about->Canvas1->pixmap().size(), Edition::of(QStringLiteral("je")).splash()->size());
    EXPECT_TRUE(about->isVisible());
    // Choosing About again shows the same window.
    AboutBox::showAbout();
    EXPECT_EQ(AboutBox::existing(), about);
}

TEST_F(AboutWindows, VersionLineWithNothingAfterIt)
{
    // The text is only prefixed, so an empty version leaves the trailing space: "Version ".
    EXPECT_EQ(AboutBox::versionLine(QString()), QStringLiteral("Version "));
    EXPECT_EQ(AboutBox::versionLine(QStringLiteral("902")), QStringLiteral("Version 902"));
}

TEST_F(AboutWindows, TheAttributionNamesTheBundledDataAndItsLicence)
{
    const QString text = Locales::kAboutBoxWDCopryrightTEXT();
    for (const char* part : {"EDICT", "COMPDIC", "KANJIDIC", "Electronic Dictionary Research and Development Group",
                             "Creative Commons Attribution-ShareAlike 3.0"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
}

// ei902 gets the base class: two text lines, a height between 316 and 393, and the OK button at
// (430, 276), 68 by 20.
TEST_F(AboutWindows, OtherEditionsShowTheShorterWindowWithoutAttribution)
{
    useEdition(QStringLiteral("ei902"), QStringLiteral("1.0"));
    AboutBox* about = AboutBox::instance();
    EXPECT_EQ(qobject_cast<AboutBoxNOTourDict*>(about), nullptr);
    EXPECT_GE(about->height(), 316);
    EXPECT_LT(about->height(), 393);
    EXPECT_EQ(about->text.size(), 2);
    EXPECT_EQ(about->OKBTN->geometry(), QRect(430, 276, 68, 20));
}

// Escape leaves the window open and visible. OK is the default button, so Return presses it, and
// after the flush the window is gone.
TEST_F(AboutWindows, EscapePressesNothingReturnPressesOk)
{
    AboutBox* about = AboutBox::instance();
    QTest::keyClick(about, Qt::Key_Escape);
    flush();
    ASSERT_EQ(AboutBox::existing(), about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->OKBTN->isDefault());
    QTest::keyClick(about, Qt::Key_Return);
    flush();
    EXPECT_EQ(AboutBox::existing(), nullptr);
}

TEST_F(AboutWindows, TheSiteOpensOnlyAsAWebAddress)
{
    RecordingBrowser browser;
    Browser::setInstance(&browser);
    AboutBox* about = AboutBox::instance();
    // The link shows a pointing hand; a click sends OurSiteURL to the registered Browser and
    // leaves About open.
    EXPECT_EQ(about->UrlNuvrik->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(about->UrlNuvrik, Qt::LeftButton);
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0], QUrl(Locales::OurSiteURL()));
    EXPECT_EQ(AboutBox::existing(), about);   // the About window stays open

    struct Case
    {
        const char* text;
        bool opens;
    } cases[] = {
        {"http://www.nuvrik.com/", true},   {"https://www.nuvrik.com/a?b=c", true},
        {"HTTPS://example.org", true},      {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},     {"mailto:x@example.org", false},
        {"www.nuvrik.com", false},          {"", false},
        {"http://", false},
    };
    // siteAddress returns empty unless the text is an http or https address with a host. The
    // scheme's case does not matter, while file, javascript, mailto, schemeless, empty and
    // host-less texts all give empty.
    for (const Case& c : cases)
        EXPECT_EQ(!AboutBox::siteAddress(QLatin1String(c.text)).isEmpty(), c.opens) << c.text;
}

// For je the Credits window is 398 by 313, with the button top at 273 and the text 245 high: 50
// pixels less than eg's 363, 323 and 295 in the next test. The two rounds show that reopening it
// does not shrink it again. Escape leaves it open, its button closes it, and About stays.
TEST_F(AboutWindows, CreditsOpenOverAboutAndKeepTheirSize)
{
    AboutBox* about = AboutBox::instance();
    about->CreditsBTN->click();
    CreditsWindow* credits = CreditsWindow::existing();
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->isVisible());
    EXPECT_EQ(credits->windowTitle(), Locales::kCreditsWDtitle());
    // The Japanese-English credits: one block less, 50 pixels shorter, every time.
    for (int round = 0; round < 2; ++round) {
        credits = CreditsWindow::instance();
        EXPECT_EQ(credits->size(), QSize(398, 313));
        EXPECT_EQ(credits->PushButton1->geometry().top(), 273);
        EXPECT_EQ(credits->CreditsTEXT->height(), 245);
        EXPECT_FALSE(credits->CreditsTEXT->text().contains(QStringLiteral("Writ")));
        // A second call while open changes nothing.
        EXPECT_EQ(CreditsWindow::instance()->size(), QSize(398, 313));
        QTest::keyClick(credits, Qt::Key_Escape);
        flush();
        EXPECT_EQ(CreditsWindow::existing(), credits);
        credits->PushButton1->click();
        flush();
        EXPECT_EQ(CreditsWindow::existing(), nullptr);
        EXPECT_EQ(AboutBox::existing(), about);
    }
}

TEST_F(AboutWindows, OtherEditionsCreditsKeepTheDesignedSize)
{
    useEdition(QStringLiteral("eg902"), QString());
    CreditsWindow* credits = CreditsWindow::instance();
    EXPECT_EQ(credits->size(), QSize(398, 363));
    EXPECT_EQ(credits->PushButton1->geometry().top(), 323);
    EXPECT_EQ(credits->CreditsTEXT->height(), 295);
}

// Every line of both windows reads whole, at the standard interface font and at large ones.
TEST_F(AboutWindows, EveryTextReadsWholeAtEveryInterfaceSize)
{
    // The standard font is saved so it can be restored at the end; 0 points means the standard
    // size unchanged. cutTexts must report nothing for either window at any size.
    const QFont standard = QApplication::font();
    for (const char* edition : {"je902", "ei902"}) {
        for (double points : {0.0, 14.0, 20.0, 28.0}) {
            // The trace names the edition and font size of a failing round.
            SCOPED_TRACE(std::string(edition) + " " + std::to_string(points));
            QFont f = standard;
            if (points > 0)
                f.setPointSizeF(points);
            QApplication::setFont(f);
            useEdition(QLatin1String(edition), QStringLiteral("9.0.2"));
            AboutBox* about = AboutBox::instance();
            EXPECT_EQ(cutTexts(about).join(QLatin1Char('\n')).toStdString(), "");
            about->CreditsBTN->click();
            CreditsWindow* credits = CreditsWindow::existing();
            ASSERT_NE(credits, nullptr);
            EXPECT_EQ(cutTexts(credits).join(QLatin1Char('\n')).toStdString(), "");
            credits->close();
            about->close();
            flush();
        }
    }
    QApplication::setFont(standard);
}

// The publisher's notice reads on one line at the standard interface font.
TEST_F(AboutWindows, TheNoticeReadsOnOneLine)
{
    // Fitting the contents width, with a height for that width below two line spacings, means the
    // notice takes a single line.
    AboutBox* about = AboutBox::instance();
    QLabel* notice = about->text[0];
    EXPECT_TRUE(notice->text().endsWith(QStringLiteral("All rights reserved.")));
    EXPECT_LE(notice->fontMetrics().horizontalAdvance(notice->text()), notice->contentsRect().width());
    EXPECT_LT(notice->heightForWidth(notice->width()), 2 * notice->fontMetrics().lineSpacing());
}

// Each block is a heading, a line of names and a blank line, except the last, which has no blank,
// hence 3n - 1 lines. For je there are 4 headings and 11 lines, and index 11 fails the < 11 test,
// so no blank is checked after the last block. eg has one more block, "Written by".
TEST_F(AboutWindows, CreditsTextsRoleByRole)
{
    const QString thanks = QStringLiteral("and all our beta testers and users for their numerous suggestions and advice");
    const struct
    {
        const char* edition;
        QStringList headings; // every third line from the first
    } cases[] = {
        {"je902", {"Software Engineering", "Quality Engineering", "Software Design", "Special Thanks to:"}},
        {"eg902", {"Software Engineering", "Quality Engineering", "Software Design", "Written by", "Special Thanks to:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        useEdition(QLatin1String(c.edition), QString());
        CreditsWindow* credits = CreditsWindow::instance();
        const QStringList lines = credits->CreditsTEXT->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3 * c.headings.size() - 1);
        for (int i = 0; i < c.headings.size(); ++i) {
            EXPECT_EQ(lines[3 * i], c.headings[i]);
            EXPECT_FALSE(lines[3 * i + 1].isEmpty());
            if (3 * i + 2 < lines.size())
                EXPECT_TRUE(lines[3 * i + 2].isEmpty());
        }
        EXPECT_TRUE(lines.last().endsWith(thanks)) << lines.last().toStdString();
        credits->close();
        flush();
    }
}
