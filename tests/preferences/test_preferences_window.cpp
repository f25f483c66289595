/*
 * Tests for the preferences window, driven through the services hook that PreferencesWD reads.
 * SetUp writes a first-run store into a temporary folder. It swaps in a recording alert sink and
 * builds fakes: a manual timer, a fixed clock, a three-voice recording synthesizer and update
 * checks aimed at a closed local port. install() then hands all of these to
 * PreferencesWD::setServices before any window exists. Each test opens the singleton window
 * without blocking, acts through widgets and keys, and checks what reached the store, the file,
 * the main speech channel, the timer and the alert sink. TearDown destroys the window and empties
 * the services, so the next test builds everything afresh.
 */
#include "app/QuitControl.h"
#include "controls/AccKeyActionStaticText.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/RecordingAlertSink.h"
#include "platform/RecordingSpeech.h"
#include "platform/RepeatingTimer.h"
#include "preferences/PreferencesLogic.h"
#include "preferences/window/PreferencesWD.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefDate.h"
#include "settings/PrefKeys.h"
#include "tests/CaseName.h"
#include "tests/TabStops.h"
#include "tests/platform/ScriptedHttpServer.h"
#include "update/UpdateChecks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include <functional>

namespace PL = PreferencesLogic;

namespace {

// Turns a PrefKeys constant, passed as a Latin-1 C string, into the QString key the store and its
// readers use.
QString k(const char* key)
{
    return QString::fromLatin1(key);
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare equal; callers that compare bytes first assert the baseline is non-empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Used both as the window's application name (the title is this plus " Preferences") and as the
// update checks' product name, which appears in the User-Agent as "Japanese-English Dictionary/902
// (English)".
const QString kAppName = QStringLiteral("Japanese-English Dictionary");

// Fixture holding every service the window is given; the members outlive the window because
// TearDown destroys the window before they are destroyed.
class PreferencesWindowTest : public ::testing::Test
{
protected:
    // The order matters: the sink goes in before any window can alert, the store and its file
    // exist before anything reads them, and install() runs last because it needs checks.get().
    void SetUp() override
    {
        // The store's file lives inside this folder, so nothing else can run without it.
        ASSERT_TRUE(dir.isValid());
        // The previous sink is kept for TearDown; alerts records headings and beeps for the tests
        // to inspect.
        previousSink = Alerts::setSink(&alerts);
        prefs = std::make_unique<NuvrikPrefs>(prefsPath(), k(PrefKeys::kVersion));
        // What a first run leaves in the store.
        prefs->setValue(k(PrefKeys::MainWDTextFont), QStringLiteral("Baskerville"));
        prefs->setValue(k(PrefKeys::MainWDTextSize), qint32(16));
        prefs->setValue(k(PrefKeys::LastUpdateCheck), PrefDate(0.0));
        prefs->setValue(k(PrefKeys::AutoCheckForUpdates), true);
        prefs->setValue(k(PrefKeys::VOICEindex), qint32(1));
        prefs->setValue(k(PrefKeys::VOICErate), 175.0);
        // This write is the baseline on disk: the Cancel test compares against these bytes, and
        // reread() sees only what has been written.
        ASSERT_TRUE(prefs->writeToFile());

        // Repeating matches the stored AutoCheckForUpdates of true, so a test that sees Off knows
        // the window changed it.
        timer.setMode(RepeatingTimer::Repeating);
        mainChannel = speech.newChannel(0);
        // Rate 175 matches the stored VOICErate, and the main channel starts on voice 0 (Alpha).
        mainChannel->setRate(175);
        // A closed port makes any Check Now that a test did not plan for fail to connect instead
        // of reaching a real host.
        makeChecks(ScriptedHttpServer::closedPort());
        install();
    }
    void TearDown() override
    {
        // Destroying the singleton makes the next test's instance() build a new window; empty
        // services leave nothing pointing at this fixture's members once they are destroyed.
        PreferencesWD::destroyInstance();
        PreferencesWD::setServices({});
        Alerts::setSink(previousSink);
    }

    void makeChecks(quint16 port)
    {
        UpdateContext u;
        u.http = &systemHttpClient();
        u.clock = &clock;
        u.prefs = prefs.get();
        u.inProgress = &inProgress;
        u.site = {QStringLiteral("127.0.0.1"), port};
        u.productName = kAppName;
        // Version 902 is the number the scripted version files compare against: 903 counts as
        // newer and 902 as up to date.
        u.productVersion = QStringLiteral("902");
        u.productTag = QStringLiteral("jedictionary");
        checks = std::make_unique<UpdateChecks>(std::move(u));
    }

    void install()
    {
        // Every member here is read by the window; tests that need a different synthesizer or quit
        // control copy services(), change one field and set them again before open().
        PreferencesServices s;
        s.prefs = prefs.get();
        s.applicationName = kAppName;
        s.checkTimer = &timer;
        s.updateChecks = checks.get();
        s.updateCheckInProgress = &inProgress;
        // Records each offer as "url|title" and snapshots inProgress at that moment, so a test can
        // tell the flag was still set while the update window was showing.
        s.showUpdate = [this](const QString& url, const QString& title, const QString&) {
            offers.append(url + u'|' + title);
            flagWhileOffered = inProgress;
        };
        s.speech = &speech;
        // The window reads and replaces the main channel only through these two lambdas, so the
        // fixture's mainChannel shows whether OK installed a new channel.
        s.mainChannel = [this] { return mainChannel.get(); };
        s.setMainChannel = [this](std::unique_ptr<SpeechChannel> c) { mainChannel = std::move(c); };
        PreferencesWD::setServices(std::move(s));
    }

    QString prefsPath() const { return dir.filePath(k(PrefKeys::kFileName)); }

    // Opens the window as the menu would (without blocking) and waits until it is active.
    PreferencesWD* open()
    {
        // instance() builds a new window after destroyInstance or after the last window closed.
        // EXPECT is used rather than ASSERT because gtest's fatal assertions only work in void
        // functions; a window that never activates is still returned, and later checks fail.
        PreferencesWD* w = PreferencesWD::instance();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Whether the window has closed (the accessor forgets it as it closes).
    static bool closed(PreferencesWD* w) { return PreferencesWD::existing() != w; }
    // A fresh store over the same path sees only what was written to disk, not values held in the
    // fixture's store object.
    std::unique_ptr<NuvrikPrefs> reread() const { return std::make_unique<NuvrikPrefs>(prefsPath(), k(PrefKeys::kVersion)); }
    // Checked state of each pane button in toolbar order, matching the PL pane indices General 0,
    // Speech 1 and Update 2.
    static QList<bool> pushed(PreferencesWD* w)
    {
        QList<bool> out;
        for (QAction* a : w->toolbarButtons)
            out.append(a->isChecked());
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<NuvrikPrefs> prefs;
    RecordingAlertSink alerts;
    AlertSink* previousSink = nullptr;
    // Only the timer's mode is read and set here; no test waits for it to fire.
    ManualTimer timer{60000};
    FakeClock clock;
    // Shared with the checks and the window: a check sets it while it runs, and every ending path
    // must clear it.
    bool inProgress = false;
    std::unique_ptr<UpdateChecks> checks;
    // Three voices. The store's VOICEindex counts from 1: the first-run 1 is Alpha, and list row 2
    // (Gamma) is stored as 3.
    RecordingSpeechSynthesizer speech{{{QStringLiteral("Alpha"), QStringLiteral("a"), QStringLiteral("en")},
                                       {QStringLiteral("Beta"), QStringLiteral("b"), QStringLiteral("en")},
                                       {QStringLiteral("Gamma"), QStringLiteral("c"), QStringLiteral("en")}}};
    std::unique_ptr<SpeechChannel> mainChannel;
    QStringList offers;
    bool flagWhileOffered = false;
};

// One opening case: the LastPanel value put in the store, the page expected, and the expected
// pushed state of the three buttons.
struct PanelCase
{
    const char* name;
    int stored;   // -1: no LastPanel
    int page;
    QList<bool> pushed;
};

class PreferencesOpening : public PreferencesWindowTest, public ::testing::WithParamInterface<PanelCase>
{
};

TEST_P(PreferencesOpening, OpensOnTheStoredPaneWithItsButtonPushed)
{
    const PanelCase& c = GetParam();
    // The value is set only in the in-memory store, so the window must read the store object
    // rather than the file; for -1 the key keeps its absence from first run.
    if (c.stored >= 0)
        prefs->setValue(k(PrefKeys::LastPanel), qint32(c.stored));
    PreferencesWD* w = open();
    EXPECT_EQ(w->windowTitle(), kAppName + QStringLiteral(" Preferences"));
    EXPECT_EQ(w->page(), c.page);
    EXPECT_EQ(pushed(w), c.pushed);
    // Whatever pane it opens on, the font list is there once General shows.
    w->setPage(PL::General);
    EXPECT_GT(w->FontsPOPUP->count(), 0);
}

// The window opens with the keyboard on the pushed pane button (where the arrow keys change the
// pane at once), and the button shows it before any Tab.
TEST_P(PreferencesOpening, TheKeyboardIsOnThePushedButtonWhichShowsIt)
{
    const PanelCase& c = GetParam();
    if (c.stored >= 0)
        prefs->setValue(k(PrefKeys::LastPanel), qint32(c.stored));
    PreferencesWD* w = open();
    // The toolbar's widget for the pushed action is where the keyboard is expected to land.
    QWidget* row = w->PrefToolbar->widgetForAction(w->toolbarButtons[c.page]);
    // Focus arrives after activation, so the check polls for up to five seconds; on failure it
    // prints the name of whichever widget has focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == row; }, 5000))
        << TabStops::nameOf(QApplication::focusWidget()).toStdString();
    // The button is grabbed with focus and again after focus moves to Cancel; identical pixels
    // would mean no focus indicator is drawn.
    const QImage withKeyboard = row->grab().toImage();
    w->CancelBTN->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(row->grab().toImage(), withKeyboard) << "the pane button shows no focus";
}

// Trace: "speech" stores 1, so the window opens on page 1 with only the middle button pushed;
// "out_of_range" stores 7, which falls back to General just like a missing key.
INSTANTIATE_TEST_SUITE_P(Cases, PreferencesOpening,
                         ::testing::Values(PanelCase{"first_run", -1, 0, {true, false, false}},
                                           PanelCase{"general", 0, 0, {true, false, false}},
                                           PanelCase{"speech", 1, 1, {false, true, false}},
                                           PanelCase{"update", 2, 2, {false, false, true}},
                                           PanelCase{"out_of_range", 7, 0, {true, false, false}}),
                         CaseName());

TEST_F(PreferencesWindowTest, ToolbarSwitchesPanesAndCancelForgetsTheLastOne)
{
    PreferencesWD* w = open();
    // trigger() switches the pane just as a click on the toolbar button would.
    w->toolbarButtons[1]->trigger();
    EXPECT_EQ(w->page(), PL::Speech);
    w->toolbarButtons[2]->trigger();
    EXPECT_EQ(w->page(), PL::Update);
    // Cancel stores nothing, including LastPanel, so the next opening falls back to General even
    // though Update was showing.
    QTest::mouseClick(w->CancelBTN, Qt::LeftButton);
    EXPECT_TRUE(closed(w));
    PreferencesWD* again = open();
    // A different pointer shows that closing dropped the window and open() built a new one.
    EXPECT_NE(again, w);
    EXPECT_EQ(again->page(), PL::General);
}

// One pushed-button case: the pane stored before opening, an action on the open window, and the
// page that must then be showing.
struct PushCase
{
    const char* name;
    int stored;   // LastPanel
    std::function<void(PreferencesWD*)> choose;
    int page;
};

class PreferencesPushedButton : public PreferencesWindowTest, public ::testing::WithParamInterface<PushCase>
{
};

// However a pane comes to be shown, its button, and only its, is pushed.
TEST_P(PreferencesPushedButton, IsThePaneShown)
{
    const PushCase& c = GetParam();
    prefs->setValue(k(PrefKeys::LastPanel), qint32(c.stored));
    PreferencesWD* w = open();
    c.choose(w);
    EXPECT_EQ(w->page(), c.page);
    // Exactly one true, at the page shown; every other button must be unpushed.
    QList<bool> expected = {false, false, false};
    expected[c.page] = true;
    EXPECT_EQ(pushed(w), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesPushedButton,
    ::testing::Values(PushCase{"disable_checking_from_general", 0, [](PreferencesWD*) { PreferencesWD::showUpdatePane(); }, 2},
                      PushCase{"disable_checking_from_speech", 1, [](PreferencesWD*) { PreferencesWD::showUpdatePane(); }, 2},
                      PushCase{"click_on_the_pushed_button", 1, [](PreferencesWD* w) { w->toolbarButtons[1]->trigger(); }, 1},
                      PushCase{"click_then_restore_on_general", 1,
                               [](PreferencesWD* w) {
                                   w->toolbarButtons[0]->trigger();
                                   w->RestoreButton->click();
                               },
                               0},
                      PushCase{"page_set_by_code", 0, [](PreferencesWD* w) { w->Panel->setCurrentIndex(PL::Speech); }, 1}),
    CaseName());

// The list must hold each family once: font database names reduced by PL::familyName and
// deduplicated give the expected count, and no row may keep a trailing bracketed foundry.
TEST_F(PreferencesWindowTest, FontListHasOneRowPerFamilyAndFindsAStoredFoundryName)
{
    PreferencesWD* w = open();
    QStringList rows;
    for (int i = 0; i < w->FontsPOPUP->count(); ++i)
        rows.append(w->FontsPOPUP->itemText(i));
    ASSERT_FALSE(rows.isEmpty());
    QStringList families;
    for (const QString& f : QFontDatabase::families())
        families.append(PL::familyName(f));
    families.removeDuplicates();
    EXPECT_EQ(rows.size(), families.size());
    for (const QString& row : rows)
        EXPECT_FALSE(row.endsWith(u']')) << row.toStdString();
    // Closing first lets the next open() build a window that reads the font name set below.
    w->CancelBTN->click();

    // A name stored with its foundry selects its family.
    const QString family = rows.last();
    // Example: if the last row is "Foo", the store holds "Foo [URW ]", and the list must still
    // select "Foo".
    prefs->setValue(k(PrefKeys::MainWDTextFont), family + QStringLiteral(" [URW ]"));
    w = open();
    EXPECT_EQ(w->FontsPOPUP->currentText(), family);
}

// Fifteen voices, one with a long name, and a stored text size of 24. The list must keep the
// application's font for lists rather than the stored text size, and it must be wide enough that
// no row needs horizontal scrolling.
TEST_F(PreferencesWindowTest, VoiceListShowsWholeNamesInTheInterfaceFont)
{
    RecordingSpeechSynthesizer longNames{{{QStringLiteral("Alpha"), QStringLiteral("a"), QStringLiteral("en")},
                                          {QStringLiteral("Portuguese (Brazil), with a long variant"), QStringLiteral("p"), QStringLiteral("pt")},
                                          {QStringLiteral("Gamma"), QStringLiteral("c"), QStringLiteral("en")},
                                          {QStringLiteral("Delta"), QStringLiteral("d"), QStringLiteral("en")},
                                          {QStringLiteral("Epsilon"), QStringLiteral("e"), QStringLiteral("en")},
                                          {QStringLiteral("Zeta"), QStringLiteral("z"), QStringLiteral("en")},
                                          {QStringLiteral("Eta"), QStringLiteral("h"), QStringLiteral("en")},
                                          {QStringLiteral("Theta"), QStringLiteral("t"), QStringLiteral("en")},
                                          {QStringLiteral("Iota"), QStringLiteral("i"), QStringLiteral("en")},
                                          {QStringLiteral("Kappa"), QStringLiteral("k"), QStringLiteral("en")},
                                          {QStringLiteral("Lambda"), QStringLiteral("l"), QStringLiteral("en")},
                                          {QStringLiteral("Mu"), QStringLiteral("m"), QStringLiteral("en")},
                                          {QStringLiteral("Nu"), QStringLiteral("n"), QStringLiteral("en")},
                                          {QStringLiteral("Xi"), QStringLiteral("x"), QStringLiteral("en")},
                                          {QStringLiteral("Omicron"), QStringLiteral("o"), QStringLiteral("en")}}};
    // Only the synthesizer is swapped; it must be in place before open() builds the window that
    // fills the list.
    PreferencesServices s = PreferencesWD::services();
    s.speech = &longNames;
    PreferencesWD::setServices(std::move(s));
    prefs->setValue(k(PrefKeys::LastPanel), qint32(PL::Speech));
    prefs->setValue(k(PrefKeys::MainWDTextSize), qint32(24));
    PreferencesWD* w = open();
    QListWidget* list = w->SpeechVoicesLIST;
    ASSERT_EQ(list->count(), 15);

    // Both family and point size are compared, because the larger stored text size must not reach
    // the list.
    const QFont interfaceFont = QApplication::font(list);
    EXPECT_EQ(list->font().family(), interfaceFont.family());
    EXPECT_EQ(list->font().pointSizeF(), interfaceFont.pointSizeF());
    const QFontMetrics metrics(interfaceFont);
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(list->item(i)->text()));
    // Both the widest measured row and the list's own column hint must fit the viewport; fifteen
    // rows are more than the list's height holds, so the vertical bar must show.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    EXPECT_GE(list->viewport()->width(), widest);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());   // fifteen rows do not all fit

    // The speed controls stay beside the list, inside the window.
    for (QWidget* control : {static_cast<QWidget*>(w->SpeechSpeedSLIDE), w->SpeechSpeedNOTCH, static_cast<QWidget*>(w->TryBTN)}) {
        EXPECT_GT(control->x(), list->geometry().right());
        EXPECT_LE(control->geometry().right(), PreferencesWD::kWidth);
    }
}

// A name too long for the widest list the window allows is wrapped, never cut.
TEST_F(PreferencesWindowTest, VoiceNameWiderThanTheWindowAllowsWraps)
{
    const QString name = QStringLiteral("A voice whose name runs on and on, far wider than any list of this window could ever be");
    // A single voice whose name is wider than any list width the window allows.
    RecordingSpeechSynthesizer longName{{{name, QStringLiteral("v"), QStringLiteral("en")}}};
    PreferencesServices s = PreferencesWD::services();
    s.speech = &longName;
    PreferencesWD::setServices(std::move(s));
    prefs->setValue(k(PrefKeys::LastPanel), qint32(PL::Speech));
    PreferencesWD* w = open();
    QListWidget* list = w->SpeechVoicesLIST;
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->wordWrap());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const QRect row = list->visualItemRect(list->item(0));
    EXPECT_LE(row.right(), list->viewport()->width());
    // A row taller than one and a half text lines shows the name took at least two lines.
    EXPECT_GT(row.height(), QFontMetrics(list->font()).height() * 3 / 2);   // more than one line
    // Wrapping must not widen the list past the slider.
    EXPECT_LT(list->geometry().right(), w->SpeechSpeedSLIDE->x());
}

TEST_F(PreferencesWindowTest, OkStoresExactlyTheSettingsAndAppliesVoiceRateAndTimer)
{
    PreferencesWD* w = open();
    ASSERT_GT(w->SizePOPUP->count(), 0);
    // The End key is a user choice made by keyboard, which OK must store; the assert confirms it
    // reached the last row.
    QTest::keyClick(w->FontsPOPUP, Qt::Key_End);   // the user chooses the last font
    const QString font = w->FontsPOPUP->currentText();
    ASSERT_EQ(w->FontsPOPUP->currentIndex(), w->FontsPOPUP->count() - 1);
    // sizeRow maps a size label to its row in the size list.
    w->SizePOPUP->setCurrentIndex(PL::sizeRow(QStringLiteral("24")));
    w->toolbarButtons[1]->trigger();
    w->SpeechVoicesLIST->setCurrentRow(2);
    w->SpeechSpeedSLIDE->setValue(230);
    w->toolbarButtons[2]->trigger();
    w->AllowCHK->setChecked(false);
    // Kept to show that OK replaces the main channel rather than adjusting the existing one.
    SpeechChannel* before = mainChannel.get();
    QTest::mouseClick(w->SaveBTN, Qt::LeftButton);
    EXPECT_TRUE(closed(w));

    // The file, read back by a fresh store: the keys and types OK writes, beside the ones kept.
    const auto back = reread();
    QStringList keys = back->keys();
    keys.sort();
    // Exactly these seven keys: OK adds LastPanel and rewrites the settings, and the rest are the
    // ones first run left.
    EXPECT_EQ(keys, (QStringList{k(PrefKeys::AutoCheckForUpdates), k(PrefKeys::LastPanel), k(PrefKeys::LastUpdateCheck),
                                 k(PrefKeys::MainWDTextFont), k(PrefKeys::MainWDTextSize), k(PrefKeys::VOICEindex), k(PrefKeys::VOICErate)}));
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::AutoCheckForUpdates)), PrefValue(false));
    // Row 2 is stored as 3 because the stored index counts from 1.
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::VOICEindex)), PrefValue(qint32(3)));
    // The rate is now stored as a 32-bit integer, although first run wrote a double.
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::VOICErate)), PrefValue(qint32(230)));
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::MainWDTextFont)), PrefValue(font));
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::MainWDTextSize)), PrefValue(qint32(24)));
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::LastPanel)), PrefValue(qint32(PL::Update)));
    // OK leaves the last-check stamp as first run wrote it.
    EXPECT_EQ(back->getVariantValue(k(PrefKeys::LastUpdateCheck)), PrefValue(PrefDate(0.0)));

    // Applied at once: the main window speaks with a new channel of the chosen voice and rate;
    // automatic checking is off.
    ASSERT_NE(mainChannel.get(), nullptr);
    EXPECT_NE(mainChannel.get(), before);
    EXPECT_EQ(mainChannel->voice().name, QStringLiteral("Gamma"));
    EXPECT_EQ(mainChannel->rate(), 230);
    // The unticked box takes effect at once: the timer is Off without waiting for another opening.
    EXPECT_EQ(timer.mode(), RepeatingTimer::Off);

    // The next opening starts on the pane OK was pressed on, with the stored choices.
    PreferencesWD* again = open();
    EXPECT_EQ(again->page(), PL::Update);
    EXPECT_EQ(again->SpeechVoicesLIST->currentRow(), 2);
    EXPECT_EQ(again->SpeechSpeedSLIDE->value(), 230);
    EXPECT_FALSE(again->AllowCHK->isChecked());
}

TEST_F(PreferencesWindowTest, CancelAndEscapeLeaveFileChannelAndTimerAlone)
{
    // The baseline is the file SetUp wrote; the test asserts it is non-empty, because fileBytes
    // returns an empty array when it cannot read the file.
    const QByteArray bytes = fileBytes(prefsPath());
    ASSERT_FALSE(bytes.isEmpty());
    SpeechChannel* before = mainChannel.get();
    // Cancel runs first and Escape second, each on a fresh window with every pane's controls
    // changed.
    for (bool escape : {false, true}) {
        PreferencesWD* w = open();
        w->FontsPOPUP->setCurrentIndex(0);
        w->SizePOPUP->setCurrentIndex(0);
        w->SpeechVoicesLIST->setCurrentRow(2);
        w->SpeechSpeedSLIDE->setValue(20);
        w->AllowCHK->setChecked(false);
        // Leaving a different pane showing also checks that LastPanel is not stored.
        w->toolbarButtons[1]->trigger();
        if (escape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::mouseClick(w->CancelBTN, Qt::LeftButton);
        EXPECT_TRUE(closed(w)) << escape;
        // Rewriting the in-memory store and matching the baseline bytes shows that the store
        // object, not just the file, was left unchanged.
        prefs->writeToFile();
        EXPECT_EQ(fileBytes(prefsPath()), bytes) << escape;
        EXPECT_EQ(mainChannel.get(), before);
        EXPECT_EQ(mainChannel->rate(), 175);
        EXPECT_EQ(timer.mode(), RepeatingTimer::Repeating);
    }
}

// Restore resets only the pane being shown, and it changes controls, not the store.
TEST_F(PreferencesWindowTest, RestorePutsBackThePaneOnShowOnly)
{
    PreferencesWD* w = open();
    const int fontRow = w->FontsPOPUP->currentIndex();
    ASSERT_GE(fontRow, 0);
    // Picks a row other than the current one: row 0 becomes 1 and any other becomes 0, so Restore
    // has something to undo.
    const int otherFont = fontRow == 0 ? 1 : 0;
    w->FontsPOPUP->setCurrentIndex(otherFont);
    w->SizePOPUP->setCurrentIndex(0);
    w->SpeechVoicesLIST->setCurrentRow(2);
    w->SpeechSpeedSLIDE->setValue(300);
    w->AllowCHK->setChecked(false);

    // General: the initial font (or what the result view draws it with) and 16.
    QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
    EXPECT_EQ(w->FontsPOPUP->currentIndex(), fontRow);
    EXPECT_EQ(w->SizePOPUP->currentText(), QStringLiteral("16"));
    EXPECT_EQ(w->PreviewTEXT->font().pointSize(), 16);
    EXPECT_EQ(w->SpeechVoicesLIST->currentRow(), 2);
    EXPECT_EQ(w->SpeechSpeedSLIDE->value(), 300);
    EXPECT_FALSE(w->AllowCHK->isChecked());

    // Speech: the first voice at 175.
    w->toolbarButtons[1]->trigger();
    QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
    EXPECT_EQ(w->SpeechVoicesLIST->currentRow(), 0);
    EXPECT_EQ(w->SpeechSpeedSLIDE->value(), 175);
    EXPECT_FALSE(w->AllowCHK->isChecked());

    // Update: checking on, and the timer runs at once.
    timer.setMode(RepeatingTimer::Off);
    w->toolbarButtons[2]->trigger();
    QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
    EXPECT_TRUE(w->AllowCHK->isChecked());
    EXPECT_EQ(timer.mode(), RepeatingTimer::Repeating);
    EXPECT_EQ(w->SizePOPUP->currentText(), QStringLiteral("16"));
    // The store still holds true from SetUp: Restore did not write the value it shows.
    EXPECT_EQ(prefs->getBoolValue(k(PrefKeys::AutoCheckForUpdates)), true);   // nothing stored
}

// One timer case: the stored setting, whether Restore is pressed on the Update pane, whether the
// box is then unticked, OK or Cancel, and the timer mode expected afterwards.
struct TimerCase
{
    const char* name;
    bool stored;        // AutoCheckForUpdates before opening
    bool restore;       // Restore on the Update pane first
    bool untick;        // then clear the check box
    bool ok;            // OK (else Cancel)
    int mode;           // the timer afterwards
};

class PreferencesTimer : public PreferencesWindowTest, public ::testing::WithParamInterface<TimerCase>
{
};

TEST_P(PreferencesTimer, TimerFollowsOkAndOnlyOk)
{
    const TimerCase& c = GetParam();
    prefs->setValue(k(PrefKeys::AutoCheckForUpdates), c.stored);
    // The timer starts in the mode the stored setting implies, as a running program would have it.
    timer.setMode(PL::timerMode(c.stored));
    prefs->setValue(k(PrefKeys::LastPanel), qint32(PL::Update));
    PreferencesWD* w = open();
    if (c.restore)
        QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
    if (c.untick)
        w->AllowCHK->setChecked(false);
    QTest::mouseClick(c.ok ? w->SaveBTN : w->CancelBTN, Qt::LeftButton);
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(timer.mode(), c.mode);
    // After OK the store follows the timer (Repeating means true); after Cancel it keeps its
    // stored value.
    EXPECT_EQ(prefs->getBoolValue(k(PrefKeys::AutoCheckForUpdates)), c.ok ? c.mode == RepeatingTimer::Repeating : c.stored);
}

// Trace of "restore_then_cancel_keeps_stored_off": the stored value is false, Restore starts the
// timer at once, and Cancel must return it to Off. "ok_turns_off" unticks a stored true and must
// end Off with false stored.
INSTANTIATE_TEST_SUITE_P(Cases, PreferencesTimer,
                         ::testing::Values(TimerCase{"ok_turns_off", true, false, true, true, RepeatingTimer::Off},
                                           TimerCase{"ok_keeps_on", true, false, false, true, RepeatingTimer::Repeating},
                                           TimerCase{"restore_then_ok_turns_on", false, true, false, true, RepeatingTimer::Repeating},
                                           TimerCase{"restore_then_cancel_keeps_stored_off", false, true, false, false, RepeatingTimer::Off},
                                           TimerCase{"restore_then_cancel_keeps_stored_on", true, true, true, false, RepeatingTimer::Repeating}),
                         CaseName());

TEST_F(PreferencesWindowTest, AcceleratorsFocusTheFontAndSizeLists)
{
    PreferencesWD* w = open();
    // Focus starts on Cancel so that each accelerator has to move it.
    w->CancelBTN->setFocus();
    // Alt+S goes to the size list and Alt+T to the font list.
    QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(w->SizePOPUP->hasFocus());
    QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(w->FontsPOPUP->hasFocus());
}

// When neither the stored font nor the first-run font is installed, the list shows the first-run
// font if the database has it, and otherwise the family resolvedFamily reports for the stored
// name.
TEST_F(PreferencesWindowTest, FontListShowsTheDrawnFamilyWhenNeitherFontIsInstalled)
{
    const QString missing = QStringLiteral("No Such Family 4711");
    ASSERT_FALSE(QFontDatabase::families().contains(missing));
    prefs->setValue(k(PrefKeys::MainWDTextFont), missing);
    PreferencesWD* w = open();
    const bool baskerville = QFontDatabase::families().contains(QStringLiteral("Baskerville"));
    const QString expected = baskerville ? QStringLiteral("Baskerville") : PreferencesWD::resolvedFamily(missing);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(w->FontsPOPUP->currentText(), expected);
    EXPECT_EQ(w->PreviewTEXT->text(), expected);
    EXPECT_EQ(w->SizePOPUP->currentText(), QStringLiteral("16"));
    // An OK that changes only the voice keeps the stored font: the row shown was not chosen.
    w->toolbarButtons[1]->trigger();
    w->SpeechVoicesLIST->setCurrentRow(1);
    QTest::mouseClick(w->SaveBTN, Qt::LeftButton);
    EXPECT_EQ(reread()->getStrValue(k(PrefKeys::MainWDTextFont)), missing);
    EXPECT_EQ(reread()->getIntValue(k(PrefKeys::VOICEindex)), 2);
}

// A font is stored once the user chooses it in the list (also the row already shown), and
// Restore chooses the initial font itself.
TEST_F(PreferencesWindowTest, OkStoresTheFontTheUserChose)
{
    const QString missing = QStringLiteral("No Such Family 4711");
    struct Case { const char* name; std::function<QString(PreferencesWD*)> choose; };
    const Case cases[] = {
        {"row shown chosen again", [](PreferencesWD* w) {
             // Emitting activated on the current row is how a user picks the row already shown;
             // setCurrentIndex alone does not count.
             emit w->FontsPOPUP->activated(w->FontsPOPUP->currentIndex());
             return w->FontsPOPUP->currentText();
         }},
        {"first row by keyboard", [](PreferencesWD* w) {
             QTest::keyClick(w->FontsPOPUP, Qt::Key_Home);
             return w->FontsPOPUP->itemText(0);
         }},
        {"Restore", [](PreferencesWD* w) {
             QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
             return QString::fromLatin1(PL::kInitialFont);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each round, because the previous round's OK stored a real family.
        prefs->setValue(k(PrefKeys::MainWDTextFont), missing);
        PreferencesWD* w = open();
        ASSERT_GT(w->FontsPOPUP->count(), 1);
        // A change made in code, which OK must ignore; only what choose() does counts as a choice.
        w->FontsPOPUP->setCurrentIndex(1);   // not a choice of the user's
        const QString chosen = c.choose(w);
        QTest::mouseClick(w->SaveBTN, Qt::LeftButton);
        EXPECT_TRUE(closed(w));
        EXPECT_EQ(reread()->getStrValue(k(PrefKeys::MainWDTextFont)), chosen);
    }
}

// Try must build the window's own test channel with the selected voice and rate, and leave the
// main channel at Alpha and 175.
TEST_F(PreferencesWindowTest, TrySpeaksTheSentenceOnItsOwnChannel)
{
    prefs->setValue(k(PrefKeys::LastPanel), qint32(PL::Speech));
    PreferencesWD* w = open();
    w->SpeechVoicesLIST->setCurrentRow(1);
    w->SpeechSpeedSLIDE->setValue(120);
    QTest::mouseClick(w->TryBTN, Qt::LeftButton);
    ASSERT_NE(w->TestVoice(), nullptr);
    EXPECT_EQ(w->TestVoice()->voice().name, QStringLiteral("Beta"));
    EXPECT_EQ(w->TestVoice()->rate(), 120);
    // The sentence names the chosen voice and its language, so it also shows that Beta's row, not
    // the main channel, was used.
    EXPECT_EQ(speech.record.spoken, QStringList{QStringLiteral("Hello, I'm Beta, your english assistant")});
    EXPECT_EQ(mainChannel->voice().name, QStringLiteral("Alpha"));
    EXPECT_EQ(mainChannel->rate(), 175);

    // With the synthesizer refusing, Try must drop the test channel and raise one alert with this
    // heading.
    speech.record.refuse = true;
    QTest::mouseClick(w->TryBTN, Qt::LeftButton);
    EXPECT_EQ(w->TestVoice(), nullptr);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("An error occured trying to speak the text."));
}

// With no main channel the voice list is empty and the slider shows 175. Restore and Try on the
// Speech pane must not fail: Try only beeps once and speaks nothing. OK still stores VOICEindex 0
// and LastPanel, and installs no channel.
TEST_F(PreferencesWindowTest, WithoutSpeechTheSpeechPaneIsEmptyAndOkStillStores)
{
    mainChannel.reset();
    PreferencesWD* w = open();
    EXPECT_EQ(w->SpeechVoicesLIST->count(), 0);
    EXPECT_EQ(w->SpeechSpeedSLIDE->value(), 175);
    w->toolbarButtons[1]->trigger();
    QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
    QTest::mouseClick(w->TryBTN, Qt::LeftButton);
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_TRUE(speech.record.spoken.isEmpty());
    QTest::mouseClick(w->SaveBTN, Qt::LeftButton);
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(mainChannel.get(), nullptr);
    EXPECT_EQ(reread()->getIntValue(k(PrefKeys::VOICEindex)), 0);
    EXPECT_EQ(reread()->getIntValue(k(PrefKeys::LastPanel)), PL::Speech);
}

// A minimal HTTP/1.1 200 reply whose Content-Length lets the client know where the body ends.
QByteArray reply(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A version file whose lastversion, download address and title sit in the "english" section that
// the interface language selects.
QByteArray versionFile(const char* version)
{
    return QByteArray("<jedictionary><english><lastversion>") + version +
           "</lastversion><downloadurl>https://example.test/dl</downloadurl><titletext>New</titletext>"
           "<infotext>News</infotext></english></jedictionary>";
}

// One Check Now case: the pieces the scripted server sends, the status line expected (empty when
// an offer is shown instead), and the beeps expected.
struct CheckCase
{
    const char* name;
    QList<QByteArray> pieces;   // empty: nothing listens
    const char* status;         // "" when an offer is shown
    int beeps;
};

class PreferencesCheckNow : public PreferencesWindowTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(PreferencesCheckNow, ReportsInThePaneAndCannotBeClosedMeanwhile)
{
    const CheckCase& c = GetParam();
    ScriptedHttpServer server(c.pieces);
    // With no pieces there is no server worth reaching, so the checks go to a closed port and the
    // connection fails.
    makeChecks(c.pieces.isEmpty() ? ScriptedHttpServer::closedPort() : server.port());
    // Re-installing hands the window the checks makeChecks just rebuilt.
    install();
    prefs->setValue(k(PrefKeys::LastPanel), qint32(PL::Update));
    // A fixed time lets the stamp written after the check be compared exactly.
    clock.current = QDateTime(QDate(2026, 5, 6), QTime(7, 8), Qt::UTC);
    PreferencesWD* w = open();
    // LastUpdateCheck is still 0.0 from first run, so the status reads "never run."
    EXPECT_EQ(w->LastCheckTEXT->text(), QStringLiteral("Status: never run."));

    QTest::mouseClick(w->CheckBTN, Qt::LeftButton);
    EXPECT_TRUE(inProgress);
    EXPECT_TRUE(w->checking());
    // Neither the focus nor the default button goes to Restore meanwhile: Space and Return there
    // restore nothing.
    EXPECT_NE(w->focusWidget(), w->RestoreButton);
    EXPECT_FALSE(w->RestoreButton->isDefault());
    // While the check runs, Check Now, the box, OK and Cancel are disabled, and the progress
    // arrows show.
    for (QWidget* control : {static_cast<QWidget*>(w->CheckBTN), static_cast<QWidget*>(w->AllowCHK),
                             static_cast<QWidget*>(w->SaveBTN), static_cast<QWidget*>(w->CancelBTN)})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(w->ChasingArrows1->isHidden());
    // Escape and the title bar's close are refused while the check runs.
    QTest::keyClick(w, Qt::Key_Escape);
    // close() returning false, with the window still visible, shows the close request was refused.
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(closed(w));
    EXPECT_TRUE(w->isVisible());

    // Up to twenty seconds for the real HTTP client to finish or fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->checking(); }, 20000));
    EXPECT_FALSE(inProgress);
    EXPECT_TRUE(w->CancelBTN->isEnabled());
    EXPECT_TRUE(w->SaveBTN->isEnabled());
    EXPECT_TRUE(w->ChasingArrows1->isHidden());
    // The focus is back on Check Now; OK stays the default button.
    EXPECT_EQ(w->focusWidget(), w->CheckBTN);
    EXPECT_TRUE(w->SaveBTN->isDefault());
    EXPECT_FALSE(w->CheckBTN->isDefault());
    EXPECT_FALSE(w->RestoreButton->isDefault());
    // Every outcome, a failed connection included, stamps the fixed clock time.
    EXPECT_EQ(prefs->getPrefDateValue(k(PrefKeys::LastUpdateCheck)), PrefDate::fromDateTime(clock.current));
    // Only the outcomes that end with a status line beep; an offer does not.
    EXPECT_EQ(alerts.beeps, c.beeps);
    if (*c.status) {
        EXPECT_EQ(w->LastCheckTEXT->text(), QString::fromUtf8(c.status));
        EXPECT_TRUE(offers.isEmpty());
    } else {
        EXPECT_EQ(offers, QStringList{QStringLiteral("https://example.test/dl|New")});
        EXPECT_TRUE(flagWhileOffered);   // cleared only once the update window has closed
    }
    // The interface language as its name is spelled names the User-Agent's comment; its
    // section ("english") is the one read (the offer above was found there).
    if (!server.requests.isEmpty())
        EXPECT_EQ(server.requests[0].toStdString(),
                  versionFileRequest(server.port(), "Japanese-English Dictionary/902 (English)"));
    // Once the check has ended, Escape closes the window again.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(closed(w));
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferencesCheckNow,
                         ::testing::Values(CheckCase{"newer_version_found", {reply(versionFile("903"))}, "", 0},
                                           CheckCase{"up_to_date", {reply(versionFile("902"))}, "Status: no updates available.", 1},
                                           CheckCase{"unreadable_file", {reply("<jedictionary><english>garbage")}, "Status: version file error.", 1},
                                           CheckCase{"no_connection", {}, "Status: error opening connection.", 1}),
                         CaseName());

} // namespace

// A quit while Check Now waits for a server that never answers: the check is dropped (the
// shared flag cleared, nothing stamped), the window closes storing nothing, and the quit's end
// is not held.
TEST_F(PreferencesWindowTest, AQuitDuringCheckNowDropsTheCheckAndCloses)
{
    // A server that accepts the request and never answers keeps the check running until the quit
    // arrives.
    ScriptedHttpServer server({}, ScriptedHttpServer::After::Stall);
    makeChecks(server.port());
    QuitControl quit;
    // The quit control is added to the running services; the checks are set again because
    // makeChecks replaced them.
    PreferencesServices s = PreferencesWD::services();
    s.updateChecks = checks.get();
    s.quit = &quit;
    PreferencesWD::setServices(std::move(s));
    prefs->setValue(k(PrefKeys::LastPanel), qint32(PL::Update));
    // The file as it stands before opening; the quit must leave it byte for byte the same.
    const QByteArray before = [this] {
        QFile f(prefsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    PreferencesWD* w = open();
    QTest::mouseClick(w->CheckBTN, Qt::LeftButton);
    ASSERT_TRUE(w->checking());
    // Waiting for the request to arrive makes the quit land while the check is in flight, not
    // before it starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.isEmpty(); }, 20000));

    // The window must close at once, clear the shared flag, and hold the quit zero times.
    quit.request(QuitControl::Source::Signal);
    EXPECT_TRUE(closed(w));
    EXPECT_FALSE(inProgress);
    EXPECT_EQ(quit.holds(), 0);
    // The quit reaching Ending shows nothing is still holding it after the window has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quit.state() == QuitControl::State::Ending; }, 20000));
    // A dropped check writes no stamp: the store keeps first run's 0.0.
    EXPECT_EQ(prefs->getPrefDateValue(k(PrefKeys::LastUpdateCheck)), PrefDate(0.0));
    QFile f(prefsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// The Updates pane's status line is drawn in the small font of the description above it.
TEST_F(PreferencesWindowTest, StatusLineIsInTheDescriptionsFont)
{
    PreferencesWD* w = open();
    QLabel* description = nullptr;
    // The description is found by its localized text; if more than one label matches, the last one
    // is used.
    for (QLabel* label : w->findChildren<QLabel*>())
        if (label->text() == Locales::kPrefWDDescriptTEXT())
            description = label;
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(w->LastCheckTEXT->font(), description->font());
    // The status line takes the description's whole font, which must be smaller than the check
    // box's.
    EXPECT_LT(description->font().pointSizeF(), w->AllowCHK->font().pointSizeF());
}

// The preview shows the family drawn by its name in the list (no foundry such as "[urw]"), whole
// and in its box at every size: the families the font database names with a foundry and the
// longest name of the list, at the largest sizes.
TEST_F(PreferencesWindowTest, PreviewShowsTheWholeFamilyNameWithoutAFoundry)
{
    PreferencesWD* w = open();
    ASSERT_GT(w->FontsPOPUP->count(), 0);
    QStringList rows;
    int longest = 0;
    // The longest row is measured in the window's interface font, since that is the font the list
    // draws its rows in.
    const QFontMetrics interfaceFont(w->font());
    for (int i = 0; i < w->FontsPOPUP->count(); ++i) {
        const QString row = w->FontsPOPUP->itemText(i);
        if (interfaceFont.horizontalAdvance(row) > interfaceFont.horizontalAdvance(w->FontsPOPUP->itemText(longest)))
            longest = i;
    }
    rows.append(w->FontsPOPUP->itemText(longest));
    // Adds each family whose database name carries a " [" foundry, by the name the list shows,
    // without repeats.
    for (const QString& family : QFontDatabase::families())
        if (family.contains(QLatin1String(" [")) && !rows.contains(PL::familyName(family)))
            rows.append(PL::familyName(family));
    // The test covers three sizes, among them the largest ones.
    for (const char* size : {"16", "24", "36"}) {
        w->SizePOPUP->setCurrentIndex(PL::sizeRow(QString::fromLatin1(size)));
        for (const QString& row : std::as_const(rows)) {
            SCOPED_TRACE(row.toStdString() + " at " + size);
            // Each row is selected by its text, as a user would choose it.
            w->FontsPOPUP->setCurrentIndex(w->FontsPOPUP->findText(row));
            const QString text = w->PreviewTEXT->text();
            const QFontMetrics fm(w->PreviewTEXT->font());
            EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();
            // The preview text must be the family actually drawn, as QFontInfo reports it, with
            // any foundry removed, so a substituted font shows its own name.
            EXPECT_EQ(text, PL::familyName(QFontInfo(w->PreviewTEXT->font()).family()));
            // The text must fit the box's contents in both width and height.
            EXPECT_LE(fm.horizontalAdvance(text), w->PreviewTEXT->contentsRect().width());
            EXPECT_LE(fm.height(), w->PreviewTEXT->contentsRect().height());
            // The box stays inside its pane.
            EXPECT_TRUE(w->Panel->rect().contains(w->PreviewTEXT->geometry())) << w->PreviewTEXT->geometry().width();
        }
    }
}

// The keyboard reaches every pane as in a tabbed dialog. Tab goes through the pane row (one
// stop: the pushed button), the pane's controls from its top, then Restore, Cancel and OK; every
// stop shows that it has the keyboard.
struct TabOrderCase
{
    const char* name;
    int page;
    std::function<QList<QWidget*>(PreferencesWD*)> paneStops;
};

class PreferencesTabOrder : public PreferencesWindowTest, public ::testing::WithParamInterface<TabOrderCase>
{
};

// The cycle starts at the pushed button and must pass through the pane's controls and the bottom
// row, then come back to the button, with every stop showing focus.
TEST_P(PreferencesTabOrder, PaneRowThenThePaneThenTheBottomRowEveryStopSeen)
{
    const TabOrderCase& c = GetParam();
    PreferencesWD* w = open();
    w->setPage(c.page);
    QWidget* row = w->PrefToolbar->widgetForAction(w->toolbarButtons[c.page]);
    // The pushed button closes the list because the cycle ends where it began.
    const QList<QWidget*> expected = c.paneStops(w) + QList<QWidget*>{w->RestoreButton, w->CancelBTN, w->SaveBTN, row};
    const QList<QWidget*> stops = TabStops::cycle(row);
    EXPECT_EQ(TabStops::names(stops), TabStops::names(expected));
    // unseen returns the stops that drew no visible focus; an empty result means every one did.
    EXPECT_EQ(TabStops::unseen(stops), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesTabOrder,
    ::testing::Values(
        TabOrderCase{"general", PL::General, [](PreferencesWD* w) { return QList<QWidget*>{w->FontsPOPUP, w->SizePOPUP}; }},
        TabOrderCase{"speech", PL::Speech,
                     [](PreferencesWD* w) { return QList<QWidget*>{w->SpeechVoicesLIST, w->SpeechSpeedSLIDE, w->TryBTN}; }},
        TabOrderCase{"update", PL::Update, [](PreferencesWD* w) { return QList<QWidget*>{w->AllowCHK, w->CheckBTN}; }}),
    CaseName());

// Ctrl+Tab and Ctrl+Page Down show the next pane, Ctrl+Shift+Tab and Ctrl+Page Up the previous one,
// round the row; the arrow keys on the pane row choose the pane beside it, up to the ends of the
// row. The focus stays on the row, or goes from the pane left to the new pane's first control.
struct PaneKeyCase
{
    const char* name;
    int from;
    const char* focus;   // "row", "pane" (the pane's first control) or "bottom" (Cancel)
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int to;
};

class PreferencesPaneKeys : public PreferencesWindowTest, public ::testing::WithParamInterface<PaneKeyCase>
{
};

TEST_P(PreferencesPaneKeys, ChooseThePaneAsInATabbedDialog)
{
    const PaneKeyCase& c = GetParam();
    PreferencesWD* w = open();
    w->setPage(c.from);
    // The first control of each pane, indexed by page, so focus that started in a pane can be
    // expected on the new pane's first control.
    const QList<QWidget*> firstOfPane = {w->FontsPOPUP, w->SpeechVoicesLIST, w->AllowCHK};
    auto row = [w](int page) { return w->PrefToolbar->widgetForAction(w->toolbarButtons[page]); };
    const QString focus = QString::fromLatin1(c.focus);
    // Focus starts on the pane's button, on the pane's first control, or on Cancel.
    QWidget* start = focus == QLatin1String("row") ? row(c.from) : focus == QLatin1String("pane") ? firstOfPane[c.from] : w->CancelBTN;
    // Tab focus reason makes the start look like a keyboard arrival.
    start->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), start);
    QTest::keyClick(start, c.key, c.modifiers);
    EXPECT_EQ(w->page(), c.to);
    EXPECT_EQ(pushed(w)[c.to], true);
    // Focus must follow the same kind of place on the new pane: the row to the new button, a pane
    // control to the new pane's first control, and Cancel stays on Cancel.
    QWidget* expected = focus == QLatin1String("row") ? row(c.to) : focus == QLatin1String("pane") ? firstOfPane[c.to] : w->CancelBTN;
    EXPECT_EQ(TabStops::nameOf(QApplication::focusWidget()).toStdString(), TabStops::nameOf(expected).toStdString());
}

// Ctrl+Tab on Update wraps round to General, and Ctrl+Page Up on General wraps to Update; the
// plain arrows stop at the ends, so Left on General and Right on Update stay put.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesPaneKeys,
    ::testing::Values(
        PaneKeyCase{"ctrl_tab_in_the_pane", PL::General, "pane", Qt::Key_Tab, Qt::ControlModifier, PL::Speech},
        PaneKeyCase{"ctrl_tab_round_the_row", PL::Update, "pane", Qt::Key_Tab, Qt::ControlModifier, PL::General},
        PaneKeyCase{"ctrl_tab_on_the_bottom_row", PL::Speech, "bottom", Qt::Key_Tab, Qt::ControlModifier, PL::Update},
        PaneKeyCase{"ctrl_shift_tab_as_backtab", PL::General, "pane", Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier, PL::Update},
        PaneKeyCase{"ctrl_shift_tab", PL::Speech, "row", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier,
                    PL::General},
        PaneKeyCase{"ctrl_page_down", PL::Speech, "pane", Qt::Key_PageDown, Qt::ControlModifier, PL::Update},
        PaneKeyCase{"ctrl_page_up_round_the_row", PL::General, "bottom", Qt::Key_PageUp, Qt::ControlModifier, PL::Update},
        PaneKeyCase{"right_on_the_row", PL::General, "row", Qt::Key_Right, Qt::NoModifier, PL::Speech},
        PaneKeyCase{"down_on_the_row", PL::Speech, "row", Qt::Key_Down, Qt::NoModifier, PL::Update},
        PaneKeyCase{"left_on_the_row", PL::Update, "row", Qt::Key_Left, Qt::NoModifier, PL::Speech},
        PaneKeyCase{"left_at_the_start_of_the_row", PL::General, "row", Qt::Key_Left, Qt::NoModifier, PL::General},
        PaneKeyCase{"right_at_the_end_of_the_row", PL::Update, "row", Qt::Key_Right, Qt::NoModifier, PL::Update}),
    CaseName());

// Whether checking shows as on is read from the preference file in the store's own folder, not
// at the file's path: the folder moved away and an empty one made at its name, the store's file
// (checking off) is still in the store's folder, and the Update pane shows checking off.
TEST_F(PreferencesWindowTest, TheUpdatePaneLooksForTheFileInTheStoresFolder)
{
    // The written file must hold the value false, so a box shown ticked could only have come from
    // somewhere other than this file.
    prefs->setValue(k(PrefKeys::AutoCheckForUpdates), false);
    ASSERT_TRUE(prefs->writeToFile());
    // The temporary folder is renamed away and an empty folder made at its old path, so the path
    // now holds no preference file.
    const QString moved = dir.path() + QStringLiteral(".moved");
    ASSERT_TRUE(QDir().rename(dir.path(), moved));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    PreferencesWD* w = open();
    w->toolbarButtons[2]->trigger();
    // The state is captured before cleanup; it is checked only after the folders are put back, so
    // the temporary folder is restored whatever the result.
    const bool shownOn = w->AllowCHK->isChecked();
    // The window is destroyed before the folders are swapped back.
    PreferencesWD::destroyInstance();
    EXPECT_TRUE(QDir(dir.path()).removeRecursively() && QDir().rename(moved, dir.path()));
    EXPECT_FALSE(shownOn);
}
