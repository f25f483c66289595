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

TEST_F(Toolbar, ExpandCollapseSwitchesBetweenShortAndFullWindow)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    QAction* item = w->historyBar->toolbarItem(QStringLiteral("ExpandCollapseBTN"));
    ASSERT_NE(item, nullptr);
    const int chrome = w->height() - w->contentArea()->height();
    const int full = w->height();
    ASSERT_EQ(full, 520 + chrome);
    ASSERT_TRUE(w->linksPanel->isOpen());

    // Full window, panel open: the short window with the panel closed.
    w->IsWindowToExpand = false;
    w->ToolbarDict_Action(item);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->linksPanel->isOpen());
    EXPECT_FALSE(Globals::valueAbbrevation);
    EXPECT_EQ(w->contentArea()->height(), 200);
    EXPECT_TRUE(w->IsWindowToExpand);
    EXPECT_EQ(w->width(), 680);

    // And back: the full window as it was, 680 x 520, panel open (the triangle's move by the
    // link rows does not add to it).
    w->ToolbarDict_Action(item);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->linksPanel->isOpen());
    EXPECT_TRUE(Globals::valueAbbrevation);
    EXPECT_EQ(w->height(), full);
    EXPECT_FALSE(w->IsWindowToExpand);
    for (int k = 1; k <= 12; ++k)
        EXPECT_TRUE(w->linksPanel->member(k)->isVisible());
}
