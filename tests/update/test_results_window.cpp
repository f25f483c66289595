/*
 * Tests the dialog that offers an update (VersionCheckResultsWD): its texts, layout, button
 * widths, the buttons and keys that close it, focus display and its alternating icon. Each test
 * installs a RecordingBrowser as the Browser instance, so any address Download opens is only
 * appended to browser.urls. TearDown puts the earlier instance back and clears the preferences
 * opener, so a test's opener never reaches the next test. Each dialog is built from an address, a
 * title and a text, then shown and driven by clicks or QTest key events.
 */
#include "platform/RecordingBrowser.h"
#include "tests/TabStops.h"
#include "update/UpdateNotice.h"
#include "update/window/VersionCheckResultsWD.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ResultsWindowButtons : public ::testing::Test
{
protected:
    // setInstance returns the instance it replaces; keeping it lets TearDown restore it.
    void SetUp() override { previous = Browser::setInstance(&browser); }
    void TearDown() override
    {
        Browser::setInstance(previous);
        // An empty function removes any opener a test set, so the Disable-button tests do not
        // depend on the order tests run in.
        VersionCheckResultsWD::setPreferencesOpener({});
    }
    RecordingBrowser browser;
    Browser* previous = nullptr;
};

TEST_F(ResultsWindowButtons, ShowsTitleAndTextAsPlainText)
{
    const QString previousName = QCoreApplication::applicationName();
    // The window title is taken from the application name while the dialog is built. The name is
    // set just before construction and restored just after, and the title check further down still
    // sees the set name.
    QCoreApplication::setApplicationName(QStringLiteral("Japanese-English Dictionary"));
    // Markup and an entity in the title, and an img tag in the text, prove nothing is read as rich
    // text. The lone carriage return in the text comes back as a line feed.
    VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), QStringLiteral("<b>New</b> &amp;"), QStringLiteral("<img src=x>\rline"));
    QCoreApplication::setApplicationName(previousName);
    EXPECT_EQ(w.UpdateLABEL->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.UpdateLABEL->text(), QStringLiteral("<b>New</b> &amp;"));
    EXPECT_EQ(w.UpdateTEXT->toPlainText(), QStringLiteral("<img src=x>\nline"));
    EXPECT_TRUE(w.UpdateTEXT->isReadOnly());
    EXPECT_EQ(w.size(), QSize(505, 348));
    // The design has no title: the window names the program.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Japanese-English Dictionary"));
    EXPECT_EQ(w.VersChecResWDdisableBTN->text(), QStringLiteral("Disable Checking"));
    EXPECT_EQ(w.VersChecResWDcancBTN->text(), QStringLiteral("Later"));
    EXPECT_EQ(w.VersChecResWDokBTN->text(), QStringLiteral("Download"));
    // 138 is the width disableButtonWidth gives for English.
    EXPECT_EQ(w.VersChecResWDdisableBTN->width(), 138);
    EXPECT_TRUE(w.VersChecResWDokBTN->isDefault());
}

// A version file's texts, however long, reach the window bounded (laying out a megabyte line
// held the program for many seconds), and an address longer than a browser takes is not opened.
TEST_F(ResultsWindowButtons, ShowsTextsBoundedAndNoOverlongAddress)
{
    const QString megabyteLine(1000000, u'x');
    // After the 15-character prefix come kMaxAddressChars more characters, so the address exceeds
    // the limit by 15.
    const QString tooLongAddress = QStringLiteral("https://x.test/") + QString(UpdateNotice::kMaxAddressChars, u'a');
    VersionCheckResultsWD w(tooLongAddress, megabyteLine, megabyteLine);
    // Compared with the same bounding functions the window is expected to use; the next two lines
    // check the bounds themselves.
    EXPECT_TRUE(w.UpdateLABEL->text() == UpdateNotice::title(megabyteLine));
    EXPECT_TRUE(w.UpdateTEXT->toPlainText() == UpdateNotice::text(megabyteLine));
    EXPECT_LE(w.UpdateLABEL->text().size(), UpdateNotice::kTitleChars);
    EXPECT_LE(w.UpdateTEXT->toPlainText().size(), UpdateNotice::kTextChars);
    w.show();
    // Download with a refused address opens nothing.
    w.VersChecResWDokBTN->click();
    EXPECT_TRUE(browser.urls.isEmpty());
}

// The longest title shown wraps, between words or inside a word wider than its label, and takes
// the lines it needs: the text field gives up lines and moves down, the window grows if it must,
// nothing overlaps.
TEST_F(ResultsWindowButtons, TheLongestTitleWrapsWhole)
{
    // Repeating a phrase until it reaches kTitleChars, then cutting it, gives a title of exactly
    // the largest length with breaks between words. The second case is one unbroken word of the
    // same length.
    QString words;
    while (words.size() < UpdateNotice::kTitleChars)
        words += QStringLiteral("Version 9.0.3 brings ");
    const struct
    {
        const char* what;
        QString title;
    } cases[] = {
        {"words", words.left(UpdateNotice::kTitleChars)},
        {"one word", QString(UpdateNotice::kTitleChars, u'W')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), c.title, QStringLiteral("News"));
        QLabel* label = w.UpdateLABEL;
        ASSERT_EQ(label->text(), c.title);
        // heightForWidth at the label's own width is the height its wrapped text needs. More than
        // two lines shows it wraps; no more than the label's height shows no line is clipped.
        const int oneLine = label->fontMetrics().height();
        EXPECT_GT(label->heightForWidth(label->width()), 2 * oneLine) << "the title wraps";
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "every line in the label";
        // The text field starts below the label's last pixel row.
        EXPECT_GT(w.UpdateTEXT->y(), label->geometry().bottom());
        for (QWidget* b : {static_cast<QWidget*>(w.VersChecResWDokBTN), static_cast<QWidget*>(w.UpdateTEXT)})
            EXPECT_TRUE(w.rect().contains(b->geometry()));
        EXPECT_FALSE(w.UpdateTEXT->geometry().intersects(w.VersChecResWDokBTN->geometry()));
        // At least three lines of the text stay visible however much room the title takes.
        EXPECT_GE(w.UpdateTEXT->height(), 3 * w.UpdateTEXT->fontMetrics().lineSpacing());
        EXPECT_LE(w.height(), 600);
    }
}

TEST_F(ResultsWindowButtons, DisableButtonWidthByLanguage)
{
    // German and Spanish get the wider 216-pixel button; the other languages tried get 138.
    for (const char* l : {"German", "Spanish"})
        EXPECT_EQ(VersionCheckResultsWD::disableButtonWidth(QString::fromLatin1(l)), 216) << l;
    for (const char* l : {"English", "Italian", "French", "Japanese"})
        EXPECT_EQ(VersionCheckResultsWD::disableButtonWidth(QString::fromLatin1(l)), 138) << l;
}

TEST_F(ResultsWindowButtons, DownloadOpensOnlyWebAddresses)
{
    struct C { const char* url; int opened; };
    // Only the web address is opened. In every case the dialog hides with Accepted, so Download
    // closes it even when nothing opens.
    const C cases[] = {{"https://x.test/d", 1}, {"file:///etc/passwd", 0}, {"", 0}};
    for (const C& c : cases) {
        browser.urls.clear();
        VersionCheckResultsWD w(QString::fromUtf8(c.url), QStringLiteral("t"), QStringLiteral("x"));
        w.show();
        w.VersChecResWDokBTN->click();
        EXPECT_EQ(browser.urls.size(), c.opened) << c.url;
        if (c.opened)
            EXPECT_EQ(browser.urls[0], QUrl(QString::fromUtf8(c.url)));
        EXPECT_FALSE(w.isVisible()) << c.url;
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
}

TEST_F(ResultsWindowButtons, KeysAndOtherButtons)
{
    {
        VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), QStringLiteral("t"), QStringLiteral("x"));
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(browser.urls.isEmpty());
    }
    {
        VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), QStringLiteral("t"), QStringLiteral("x"));
        w.show();
        // Return on the focused default button acts as Download and opens the address once.
        w.VersChecResWDokBTN->setFocus();
        QTest::keyClick(&w, Qt::Key_Return);
        EXPECT_EQ(browser.urls.size(), 1);
        EXPECT_FALSE(w.isVisible());
    }
    {
        VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), QStringLiteral("t"), QStringLiteral("x"));
        w.show();
        // browser.urls is not cleared between blocks, so the one address from the Return block is
        // still the only entry: Later opens nothing.
        w.VersChecResWDcancBTN->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(browser.urls.size(), 1);
    }
}

// The text box is a Tab stop whose frame shows that it has the keyboard (it is read-only: no
// text cursor shows it).
TEST_F(ResultsWindowButtons, TheTextBoxsFrameShowsTheFocus)
{
    VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), QStringLiteral("t"), QStringLiteral("x"));
    w.show();
    // The focus frame is checked only once the window is really active, hence the wait.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Tabbing from Download reaches the text box.
    EXPECT_TRUE(TabStops::cycle(w.VersChecResWDokBTN).contains(w.UpdateTEXT));
    EXPECT_TRUE(TabStops::frameShowsFocus(w.UpdateTEXT, w.VersChecResWDokBTN));
}

TEST_F(ResultsWindowButtons, DisableCheckingRunsTheOpenerAndCloses)
{
    {
        // No preferences window to open: closes all the same.
        VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), QStringLiteral("t"), QStringLiteral("x"));
        w.show();
        w.VersChecResWDdisableBTN->click();
        EXPECT_FALSE(w.isVisible());
    }
    int opened = 0;
    // The opener counts each run through the captured reference; one click runs it once and still
    // closes the dialog without opening an address.
    VersionCheckResultsWD::setPreferencesOpener([&] { ++opened; });
    VersionCheckResultsWD w(QStringLiteral("https://x.test/d"), QStringLiteral("t"), QStringLiteral("x"));
    w.show();
    w.VersChecResWDdisableBTN->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(ResultsWindowButtons, IconAlternatesBetweenTheUpdatePictures)
{
    VersionCheckResultsWD w(QStringLiteral("u"), QStringLiteral("t"), QStringLiteral("x"));
    // The icon timer runs from construction every 2500 ms.
    EXPECT_EQ(w.Timer1->interval(), 2500);
    EXPECT_TRUE(w.Timer1->isActive());
    const QImage first = w.Canvas1->pixmap().toImage();
    // Calling the slot directly steps the picture without waiting. The first two steps give
    // different pictures and a third step returns to the first of them, so the icon alternates
    // between two.
    w.Timer1_Action();
    const QImage one = w.Canvas1->pixmap().toImage();
    w.Timer1_Action();
    const QImage two = w.Canvas1->pixmap().toImage();
    w.Timer1_Action();
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(one.isNull());
    EXPECT_NE(one, two);
    EXPECT_EQ(w.Canvas1->pixmap().toImage(), one);
}

} // namespace
