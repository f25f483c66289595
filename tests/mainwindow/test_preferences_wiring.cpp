/*
 * Tests that the Preferences window, opened through the Edit menu, reads the stored preferences
 * and writes its choices back to the main window, the update timer and the preference file. SetUp
 * installs a speech hook that gives the window a recording synthesizer with two voices.
 * choosePreferences drives the modal window from a zero-delay timer that fires inside the window's
 * own loop. After it returns, the tests check the effects on the program and on a fresh read of
 * the preferences.
 */
#include "StartupFixture.h"
#include "app/Menu.h"
#include "platform/RecordingSpeech.h"
#include "platform/RepeatingTimer.h"
#include "preferences/window/PreferencesWD.h"
#include "update/window/VersionCheckResultsWD.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

// Turns a key constant into the QString that the preference calls take.
QString k(const char* key)
{
    return QString::fromLatin1(key);
}

// The program's preferences window, reached as the user reaches it.
class PreferencesWiring : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        buildDatabase();
        // The hook is installed in SetUp, before any test calls open(). The synthesizer it creates
        // is kept in `speech`, so tests can read its record of busy state and stops.
        StartupHooks::createSpeech() = [this](QObject* parent) {
            speech = new RecordingSpeechSynthesizer({{QStringLiteral("Alpha"), QStringLiteral("a"), QStringLiteral("en")},
                                                     {QStringLiteral("Beta"), QStringLiteral("b"), QStringLiteral("en")}},
                                                    parent);
            return speech;
        };
    }

    // Chooses Preferences... in the menu; `inside` runs on the open (modal) window.
    void choosePreferences(const std::function<void(PreferencesWD*)>& inside)
    {
        bool ran = false;
        // Choosing the menu item blocks until the modal window closes, so this timer only fires
        // inside the window's loop. An ASSERT failure here returns from the lambda only.
        QTimer::singleShot(0, app.get(), [&] {
            PreferencesWD* w = PreferencesWD::existing();
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(w->isModal());
            ran = true;
            inside(w);
            // When `inside` left the window open, Cancel closes it so the menu command can return.
            if (PreferencesWD::existing() == w)
                w->CancelBTN->click();
        });
        Menu::instance()->choose(QStringLiteral("MENUEditPreferences"));
        // If ran is still false, the timer never fired while the window was open.
        EXPECT_TRUE(ran);
        EXPECT_EQ(PreferencesWD::existing(), nullptr);   // closed when the menu command returns
    }

    RecordingSpeechSynthesizer* speech = nullptr;
};

TEST_F(PreferencesWiring, MenuItemOpensTheWindowOnTheLastPaneAndOkApplies)
{
    writePrefs([](NuvrikPrefs& p) {
        // A stored LastPanel of 1 makes the window open on page 1.
        p.setValue(k(PrefKeys::LastPanel), qint32(1));
        p.setValue(k(PrefKeys::AutoCheckForUpdates), true);
        p.setValue(k(PrefKeys::VOICEindex), qint32(1));
        p.setValue(k(PrefKeys::VOICErate), 175.0);
    });
    ASSERT_TRUE(open());
    Menu* m = Menu::instance();
    m->refresh();
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MENUEditPreferences")));
    EXPECT_EQ(app->CheckTimer->mode(), RepeatingTimer::Repeating);
    ASSERT_NE(window()->SpeechVoice(), nullptr);

    choosePreferences([](PreferencesWD* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Japanese-English Dictionary Preferences"));
        EXPECT_EQ(w->page(), 1);
        EXPECT_EQ(w->SpeechVoicesLIST->count(), 2);
        // Choosing list row 1 (Beta) is stored as VOICEindex 2, as checked below.
        w->SpeechVoicesLIST->setCurrentRow(1);
        w->SpeechSpeedSLIDE->setValue(250);
        // Toolbar button 2 shows the Update pane, page 2, which is saved as LastPanel.
        w->toolbarButtons[2]->trigger();
        // Clearing AllowCHK turns the check timer from Repeating to Off.
        w->AllowCHK->setChecked(false);
        w->SaveBTN->click();
    });
    EXPECT_EQ(app->CheckTimer->mode(), RepeatingTimer::Off);
    ASSERT_NE(window()->SpeechVoice(), nullptr);
    EXPECT_EQ(window()->SpeechVoice()->voice().name, QStringLiteral("Beta"));
    EXPECT_EQ(window()->SpeechVoice()->rate(), 250);
    const auto back = readPrefs();
    EXPECT_FALSE(back->getBoolValue(k(PrefKeys::AutoCheckForUpdates)));
    EXPECT_EQ(back->getIntValue(k(PrefKeys::LastPanel)), 2);
    EXPECT_EQ(back->getIntValue(k(PrefKeys::VOICEindex)), 2);

    // The next opening starts on the Update pane.
    choosePreferences([](PreferencesWD* w) { EXPECT_EQ(w->page(), 2); });
}

// OK gives the main window a new channel: the old one's speech is cut off first, and the next
// Speak is heard at once on the new voice.
TEST_F(PreferencesWiring, OkCutsOffTheSpeechInProgress)
{
    ASSERT_TRUE(open());
    window()->setSearchFieldText(QStringLiteral("apple"));
    window()->doSpeakText();
    ASSERT_TRUE(speech->record.busy);
    // The count is taken now, so saving must add exactly one stop.
    const int stopsBefore = speech->record.stops;
    choosePreferences([](PreferencesWD* w) {
        w->SpeechVoicesLIST->setCurrentRow(1);
        w->SaveBTN->click();
    });
    EXPECT_EQ(speech->record.stops, stopsBefore + 1);
    EXPECT_FALSE(speech->record.busy);
    ASSERT_NE(window()->SpeechVoice(), nullptr);
    EXPECT_EQ(window()->SpeechVoice()->voice().name, QStringLiteral("Beta"));
}

TEST_F(PreferencesWiring, DisableCheckingOpensTheUpdatePane)
{
    ASSERT_TRUE(open());
    VersionCheckResultsWD results(QStringLiteral("https://x.test/d"), QStringLiteral("T"), QStringLiteral("I"));
    results.show();
    // The disable button opens Preferences on the Update pane and hides the results window. The
    // window is not opened through choosePreferences, so it is closed here with Cancel.
    results.VersChecResWDdisableBTN->click();
    PreferencesWD* w = PreferencesWD::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->page(), 2);
    // The pushed toolbar button is the Update pane's.
    EXPECT_FALSE(w->toolbarButtons[0]->isChecked());
    EXPECT_TRUE(w->toolbarButtons[2]->isChecked());
    EXPECT_FALSE(results.isVisible());
    w->CancelBTN->click();
}

} // namespace
