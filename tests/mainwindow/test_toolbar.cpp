#include "StartupFixture.h"

#include "program/StartupHooks.h"
#include "platform/RecordingSpeech.h"
#include "settings/Locales.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

using Toolbar = StartupFixture;

TEST_F(Toolbar, ItemsInOrderWithNamesCaptionsAndState)
{
    buildDatabase();
    StartupHooks::createSpeech() = [](QObject* parent) { return new RecordingSpeechSynthesizer({{"A", "a", "en"}}, parent); };
    ASSERT_TRUE(open());
    const QList<QAction*> items = window()->historyBar->ToolbarDict->actions();
    struct Row
    {
        const char* name;   // empty: separator
        QString caption;
        bool enabled;
    };
    // With a speech synthesiser the Speak item is enabled.
    const Row rows[] = {
        {"RecentSx", Locales::kMainWDBackRecent(), false},
        {"RecentDx", Locales::kMainWDForwardRecent(), false},
        {"", QString(), true},
        {"SpeakBTN", Locales::kMainWDSpeakHELPTAG(), true},
        {"", QString(), true},
        {"FindClipboardBTN", Locales::kMainWDFindClipboardHELPTAG(), true},
        {"", QString(), true},
        {"ExpandCollapseBTN", Locales::kMainWDCollapseHELPTAG(), true},
        {"iconizeBTN", Locales::kMainWDIconizeTAG(), true},
    };
    ASSERT_EQ(items.size(), int(std::size(rows)));
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        if (!*r.name) {
            EXPECT_TRUE(items[i]->isSeparator());
            continue;
        }
        EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(r.name));
        EXPECT_EQ(items[i]->text(), r.caption);
        EXPECT_EQ(items[i]->isEnabled(), r.enabled);
        EXPECT_FALSE(items[i]->icon().isNull());
    }
}

// MiniWindow twice: the short window (680 wide, the panel closed) in its place, then the
// window back as it was, place and size, whether at the design size or as the user had made it.
// A window short from the start (as the last run left it) comes to the design size, the
// triangle's move by the link rows adding nothing to it.
TEST_F(Toolbar, ExpandCollapseSwitchesBetweenShortAndFullWindow)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    QAction* item = w->historyBar->toolbarItem(QStringLiteral("ExpandCollapseBTN"));
    ASSERT_NE(item, nullptr);
    const int chrome = w->height() - w->contentArea()->height();
    const QRect design = w->geometry();
    ASSERT_EQ(design.size(), QSize(680, 520 + chrome));
    ASSERT_TRUE(w->linksPanel->isOpen());
    const auto fullWithThePanelOpen = [&] {
        EXPECT_TRUE(w->linksPanel->isOpen());
        EXPECT_TRUE(Globals::valueAbbrevation);
        EXPECT_FALSE(w->IsWindowToExpand);
        for (int k = 1; k <= 12; ++k)
            EXPECT_TRUE(w->linksPanel->member(k)->isVisible());
    };
    const struct
    {
        const char* name;
        QRect before;
    } cases[] = {
        {"at the design size", design},
        {"made shorter and wider and moved by the user", QRect(design.topLeft() + QPoint(-13, 7), QSize(700, 440 + chrome))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->setGeometry(c.before);
        QCoreApplication::processEvents();
        // Full window, panel open (as the last check found): the short window, panel closed.
        w->IsWindowToExpand = false;
        w->ToolbarDict_Action(item);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->linksPanel->isOpen());
        EXPECT_FALSE(Globals::valueAbbrevation);
        EXPECT_EQ(w->contentArea()->height(), 200);
        EXPECT_TRUE(w->IsWindowToExpand);
        EXPECT_EQ(w->width(), 680);
        EXPECT_EQ(w->geometry().topLeft(), c.before.topLeft());

        // And back.
        w->ToolbarDict_Action(item);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->geometry(), c.before);
        fullWithThePanelOpen();
    }

    SCOPED_TRACE("short from the start");
    quitApp();
    makeApp();
    const QRect shortWindow(design.topLeft(), QSize(680, 200 + chrome));
    writePrefs([&](NuvrikPrefs& p) {
        p.setValue(QString::fromLatin1(PrefKeys::WINleft), qint32(shortWindow.left()));
        p.setValue(QString::fromLatin1(PrefKeys::WINtop), qint32(shortWindow.top()));
        p.setValue(QString::fromLatin1(PrefKeys::WINwidth), qint32(shortWindow.width()));
        p.setValue(QString::fromLatin1(PrefKeys::WINheight), qint32(shortWindow.height()));
        p.setValue(QString::fromLatin1(PrefKeys::WINshowAbbr), false);
    });
    ASSERT_TRUE(open());
    w = window();
    item = w->historyBar->toolbarItem(QStringLiteral("ExpandCollapseBTN"));
    ASSERT_EQ(w->geometry(), shortWindow);
    ASSERT_FALSE(w->linksPanel->isOpen());
    w->IsWindowToExpand = true;
    w->ToolbarDict_Action(item);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->geometry(), QRect(shortWindow.topLeft(), design.size()));
    fullWithThePanelOpen();
}
