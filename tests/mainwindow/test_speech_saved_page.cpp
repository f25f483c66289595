#include "StartupFixture.h"

#include "app/Menu.h"
#include "program/StartupHooks.h"
#include "controls/Select_Clicked_Word.h"
#include "mainwindow/core/StartupPageFile.h"
#include "platform/RecordingAlertSink.h"
#include "platform/RecordingSpeech.h"
#include "platform/SafeFile.h"

#include <QAction>
#include <QFileInfo>
#include <QTextCursor>
#include <unistd.h>

namespace {

class SpeechAndSavedPage : public StartupFixture
{
protected:
    RecordingSpeechSynthesizer* synth = nullptr;
    void useFakeSpeech()
    {
        StartupHooks::createSpeech() = [this](QObject* parent) {
            synth = new RecordingSpeechSynthesizer({{"A", "a", "en"}, {"B", "b", "ja"}}, parent);
            return synth;
        };
    }
    bool speakEnabled() const
    {
        Menu::instance()->refresh();
        QAction* item = Menu::instance()->item(QStringLiteral("MENUEditSpeak"));
        return item && item->isEnabled();
    }
};

} // namespace

// A first run's preference file holds all of the first run's settings, the voice and its rate
// among them, from its first write on: a run cut after any of start-up's writes leaves no file
// that the next start takes for a later run with those settings missing.
TEST_F(SpeechAndSavedPage, TheFirstRunsFileIsWholeFromItsFirstWrite)
{
    buildDatabase();
    useFakeSpeech();
    // What each replacement of the preference file lacks, as it stands once renamed into place.
    QStringList lacking;
    struct Restore
    {
        ~Restore() { SafeFile::setFileCallsForTests({}); }
    } restore;
    bool reading = false;   // the reading store writes its backup
    SafeFile::setFileCallsForTests({{}, [&](int folderFd) {
        const int rc = ::fsync(folderFd);
        if (!reading && QFileInfo::exists(prefsFile())) {
            reading = true;
            const std::unique_ptr<NuvrikPrefs> p = readPrefs();
            QStringList missing;
            for (const char* k : {PrefKeys::MainWDTextFont, PrefKeys::MainWDTextSize, PrefKeys::LastUpdateCheck,
                                  PrefKeys::AutoCheckForUpdates, PrefKeys::VOICEindex, PrefKeys::VOICErate})
                if (!p->hasKey(QString::fromLatin1(k)))
                    missing << QString::fromLatin1(k);
            lacking << missing.join(u' ');
            reading = false;
        }
        return rc;
    }});
    ASSERT_TRUE(open());
    ASSERT_FALSE(lacking.isEmpty()) << "start-up wrote no preference file";
    for (qsizetype i = 0; i < lacking.size(); ++i)
        EXPECT_TRUE(lacking[i].isEmpty()) << "write " << i + 1 << " lacks " << lacking[i].toStdString();
}

// The first run makes a channel of the default voice and stores it; Speak speaks the
// selection, else the query, through the toolbar item and Edit > Speak alike.
TEST_F(SpeechAndSavedPage, SpeakThroughTheWindowsChannel)
{
    buildDatabase();
    useFakeSpeech();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    ASSERT_NE(w->SpeechVoice(), nullptr);
    EXPECT_EQ(w->SpeechVoice()->voice().name, QStringLiteral("A"));
    EXPECT_EQ(readPrefs()->getIntValue(QStringLiteral("VOICEindex")), 1);
    EXPECT_TRUE(w->historyBar->toolbarItem(QStringLiteral("SpeakBTN"))->isEnabled());
    EXPECT_TRUE(speakEnabled());

    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    w->historyBar->toolbarItem(QStringLiteral("SpeakBTN"))->trigger();
    QTextCursor c = w->MainFLD->textCursor();
    const int at = w->MainFLD->toPlainText().indexOf(QStringLiteral("fruit"));
    ASSERT_GE(at, 0);
    c.setPosition(at);
    c.setPosition(at + 5, QTextCursor::KeepAnchor);
    w->MainFLD->setTextCursor(c);
    ASSERT_TRUE(Menu::instance()->item(QStringLiteral("MENUEditSpeak")));
    Menu::instance()->item(QStringLiteral("MENUEditSpeak"))->trigger();
    EXPECT_EQ(synth->record.spoken, (QStringList{"apple", "fruit"}));
    EXPECT_EQ(synth->record.stops, 1);   // the first speech was still running
}

// Speak with no sound output is answered as Speak without a channel: the beep, no error box
// and no silence.
TEST_F(SpeechAndSavedPage, SpeakWithoutSoundOutputBeeps)
{
    buildDatabase();
    useFakeSpeech();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    synth->record.noSound = true;
    w->setSearchFieldText(QStringLiteral("apple"));
    alerts.beeps = 0;
    w->historyBar->toolbarItem(QStringLiteral("SpeakBTN"))->trigger();
    EXPECT_EQ(synth->record.spoken, QStringList{"apple"});
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

// Without speech the Speak item and Edit > Speak stay disabled.
TEST_F(SpeechAndSavedPage, NoSpeechLeavesSpeakDisabled)
{
    buildDatabase();
    StartupHooks::createSpeech() = [](QObject*) { return nullptr; };
    ASSERT_TRUE(open());
    EXPECT_EQ(window()->SpeechVoice(), nullptr);
    EXPECT_FALSE(window()->historyBar->toolbarItem(QStringLiteral("SpeakBTN"))->isEnabled());
    EXPECT_FALSE(speakEnabled());
}

// A close request after a successful lookup saves the page; the next start shows it as its
// first page, with its counts; Undo shows it again as a new page.
TEST_F(SpeechAndSavedPage, PageSavedAtCloseComesBackAtTheNextStart)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    w->Event_CancelClose(false);   // no lookup yet: nothing is written
    EXPECT_FALSE(QFileInfo::exists(savedPageFile()));

    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    const QString shownText = w->MainFLD->toPlainText();
    const EntryList entries = w->cParallela();
    const QString status = w->statusLineText();
    ASSERT_EQ(entries.count(), 9);
    w->Event_CancelClose(false);
    ASSERT_TRUE(QFileInfo::exists(savedPageFile()));
    quitApp();

    makeApp();
    ASSERT_TRUE(open());
    w = window();
    EXPECT_EQ(w->MainFLD->toPlainText(), shownText);
    EXPECT_EQ(w->cParallela().values(), entries.values());
    EXPECT_EQ(w->searchFieldText(), QStringLiteral("apple"));
    EXPECT_EQ(w->statusLineText(), status);
    EXPECT_EQ(w->history().count(), 1);

    w->MenuEditUndoAction();
    EXPECT_TRUE(w->undoDone);
    EXPECT_EQ(w->history().count(), 2);
    EXPECT_EQ(w->MainFLD->toPlainText(), shownText);
}

// A damaged saved page is treated as missing: the edition's count, no crash.
TEST_F(SpeechAndSavedPage, DamagedSavedPageIsIgnored)
{
    buildDatabase();
    QDir().mkpath(QFileInfo(savedPageFile()).path());
    QFile f(savedPageFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(StartupPageFormat::entryBytes("Found", QByteArray(3, 'x')).prepend("DictStartupPage\n1\n"));
    f.close();
    ASSERT_TRUE(open());
    EXPECT_EQ(window()->FoundDisplayed, 32);
    EXPECT_EQ(window()->FoundReally, 0);
}

// Each history page keeps its own counts: after Back the page saved at close carries the
// counts of the page shown, not those of the last lookup, and the next start shows them.
TEST_F(SpeechAndSavedPage, PageSavedAfterBackKeepsItsOwnCounts)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    const std::pair<int, int> first{w->FoundDisplayed, w->FoundReally};
    const QString firstStatus = w->statusLineText();
    const QString firstText = w->MainFLD->toPlainText();
    ASSERT_TRUE(lookUp(QStringLiteral("many")));
    ASSERT_NE((std::pair<int, int>{w->FoundDisplayed, w->FoundReally}), first);
    ASSERT_NE(w->statusLineText(), firstStatus);

    w->goBack();
    ASSERT_EQ(w->MainFLD->toPlainText(), firstText);
    EXPECT_EQ(w->statusLineText(), firstStatus);
    EXPECT_EQ((std::pair<int, int>{w->history().current()->displayed, w->history().current()->total}), first);
    w->Event_CancelClose(false);

    const std::optional<StartupPage> saved = StartupPageFile(FolderHandle::open(QFileInfo(savedPageFile()).path()), QFileInfo(savedPageFile()).fileName(), QString(), 0).readSaved();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ((std::pair<int, int>{saved->displayed, saved->total}), first);
    EXPECT_EQ(saved->text, w->history().page(1)->pageText);
    EXPECT_EQ(saved->items.value(saved->items.size() - 1), QStringLiteral("apple"));
    quitApp();

    makeApp();
    ASSERT_TRUE(open());
    EXPECT_EQ(window()->statusLineText(), firstStatus);
    EXPECT_EQ((std::pair<int, int>{window()->FoundDisplayed, window()->FoundReally}), first);
}

// The saved page comes back as it was shown: its dividers are drawn at the next start too.
TEST_F(SpeechAndSavedPage, SavedPageKeepsItsDividers)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("many")));
    w->show();
    QCoreApplication::processEvents();
    const qsizetype dividers = w->MainFLD->ruleLines().size();
    ASSERT_GT(dividers, 0);
    w->Event_CancelClose(false);
    quitApp();

    makeApp();
    ASSERT_TRUE(open());
    window()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window()->MainFLD->ruleLines().size(), dividers);
}

// A close before any lookup of this run found entries leaves a saved page of an earlier run
// exactly as it was, at a close request and at quit alike, also after a lookup that found
// nothing.
TEST_F(SpeechAndSavedPage, CloseBeforeAnyFoundLookupKeepsTheEarlierPage)
{
    buildDatabase();
    ASSERT_TRUE(open());
    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    window()->Event_CancelClose(false);
    quitApp();
    const QByteArray earlier = fileBytes(savedPageFile());
    ASSERT_FALSE(earlier.isEmpty());

    struct Case
    {
        const char* name;
        bool lookUpNothing;
        bool quit;
    };
    const Case cases[] = {
        {"close request", false, false},
        {"quit", false, true},
        {"close request after nothing found", true, false},
        {"quit after nothing found", true, true},
    };
    for (const Case& c : cases) {
        makeApp();
        ASSERT_TRUE(open()) << c.name;
        if (c.lookUpNothing)
            ASSERT_TRUE(lookUp(QStringLiteral("zzzz"))) << c.name;
        if (c.quit)
            app->Event_Close();
        else
            window()->Event_CancelClose(false);
        EXPECT_EQ(fileBytes(savedPageFile()), earlier) << c.name;
        quitApp();
    }
}

// A close or quit while a lookup is under way saves the page shown whole: its text, styles,
// counts and entry list all come from that page, not from the lookup's emptied live list.
TEST_F(SpeechAndSavedPage, CloseDuringALookupSavesThePageShownWhole)
{
    buildDatabase();
    for (const bool quit : {false, true}) {
        quitApp();
        QFile::remove(savedPageFile());
        makeApp();
        ASSERT_TRUE(open()) << quit;
        MainWindow* w = window();
        ASSERT_TRUE(lookUp(QStringLiteral("apple"))) << quit;
        const PageRecord shown = *w->history().current();
        ASSERT_EQ(shown.entries.count(), 9);
        ASSERT_TRUE(lookUp(QStringLiteral("many"), false)) << quit;
        ASSERT_TRUE(w->lookupTask->isRunning()) << quit;
        if (quit)
            app->Event_Close();
        else
            w->Event_CancelClose(false);

        const std::optional<StartupPage> saved = StartupPageFile(FolderHandle::open(QFileInfo(savedPageFile()).path()), QFileInfo(savedPageFile()).fileName(), QString(), 0).readSaved();
        ASSERT_TRUE(saved.has_value()) << quit;
        ASSERT_TRUE(saved->hasPage) << quit;
        EXPECT_EQ(saved->text, shown.pageText) << quit;
        EXPECT_EQ(saved->styleBase64, shown.styleBase64) << quit;
        EXPECT_EQ(saved->items, shown.entries.values()) << quit;
        EXPECT_EQ((std::pair<int, int>{saved->displayed, saved->total}), (std::pair<int, int>{shown.displayed, shown.total}))
            << quit;
        quitApp();

        // The next start shows it with working links: its entries and query are back.
        makeApp();
        ASSERT_TRUE(open()) << quit;
        EXPECT_EQ(window()->cParallela().values(), shown.entries.values()) << quit;
        EXPECT_EQ(window()->searchFieldText(), QStringLiteral("apple")) << quit;
        quitApp();
    }
}
