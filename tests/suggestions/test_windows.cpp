/*
 * Drives the suggestion windows end to end through `SuggestionWindowsFixture`. Its `recipients`,
 * `mail` and `alerts` objects record lookups, sent messages and alerts, and answer as each test
 * sets them. A submit goes through validation, the recipient lookup, composition and mail. The
 * tests check what went out, which alerts appeared, which windows closed, which settings were
 * stored, and where the keyboard and Tab go. Several tests run a real `SystemMailCommand` on a
 * `HangingMail` program so that a mail run that does not return can be cancelled, closed, timed
 * out, or waited for by a quit.
 */
#include "tests/suggestions/SuggestionWindowsFixture.h"
#include "tests/CaseName.h"
#include "tests/controls/ModifyLinkPage.h"
#include "tests/platform/HangingMail.h"
#include "tests/platform/ScriptedHttpServer.h"
#include "tests/TabStops.h"

#include "app/Menu.h"
#include "app/QuitControl.h"
#include "controls/Select_Clicked_Word.h"
#include "dictionary/EntryList.h"
#include "settings/PrefKeys.h"
#include "suggestions/windows/SuggestionFields.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

using SuggestionWindowsTest = SuggestionWindowsFixture;
using Status = MailCommand::Result::Status;

TEST_F(SuggestionWindowsTest, NewEntryIsMailedAndTheWindowCloses)
{
    // A `QPointer` is used because sending successfully deletes the window, and the check
    // afterwards must not touch freed memory.
    QPointer<NewEntryWD> w = windows->newEntryWindow();
    EXPECT_EQ(w->PopupDictionary->currentText(), QStringLiteral("American Slang"));
    w->WordtoTranslate->setText(QStringLiteral("apple"));
    w->WordTranslate->setPlainText(QStringLiteral("mela\npomo"));
    w->Keys->setText(QStringLiteral("apples"));
    w->SubmitButton->click();
    // Submit disables itself at once, before the lookup answers, so a second click cannot start a
    // second lookup.
    EXPECT_FALSE(w->SubmitButton->isEnabled()) << "one lookup at a time";
    settle();
    ASSERT_EQ(mail.messages.size(), 1);
    EXPECT_EQ(mail.messages[0].subject, QStringLiteral("Entry Suggestion for JE - American Slang"));
    // The recipient is the looked-up local part joined to the publisher's mail domain.
    EXPECT_EQ(mail.messages[0].recipient, QStringLiteral("suggestions@example.org"));
    // The mail body arrives with LF line ends, because it passed through `mailInput`.
    EXPECT_TRUE(mail.messages[0].body.endsWith("apple\tmela; pomo\tapples\n"));
    EXPECT_TRUE(mail.messages[0].body.contains("\napple\nmela\npomo\n\nKeys: apples\n"));
    ASSERT_EQ(recipients->requests.size(), 1);
    // The lookup carries the user agent and the language section for the dictionary in use.
    EXPECT_EQ(recipients->requests[0].userAgent, QStringLiteral("Japanese-English Dictionary/902 (Japanese)"));
    EXPECT_EQ(recipients->requests[0].language, QStringLiteral("english"));
    EXPECT_TRUE(w.isNull());
    // Closing the new-entry window also closes its example window and clears
    // `Globals::ExampleVisible`.
    EXPECT_FALSE(Globals::ExampleVisible) << "the example window closes with it";
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

// With only the word filled in, validation stops the submit: one alert with the note icon, no
// lookup started, and Submit enabled again.
TEST_F(SuggestionWindowsTest, EmptyTranslationAsksForItAndStartsNothing)
{
    NewEntryWD* w = windows->newEntryWindow();
    w->WordtoTranslate->setText(QStringLiteral("apple"));
    w->SubmitButton->click();
    settle();
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_TRUE(alerts.alerts[0].heading.startsWith(QStringLiteral("To send an entry suggestion")));
    EXPECT_EQ(alerts.alerts[0].type, 1) << "the note icon";
    EXPECT_TRUE(recipients->requests.isEmpty());
    EXPECT_TRUE(w->SubmitButton->isEnabled());
}

TEST_F(SuggestionWindowsTest, FailingOrMissingMailKeepsTheWindowAndItsText)
{
    // Failed carries exit status 1; NotFound carries -1, as there is no exit status.
    for (Status status : {Status::Failed, Status::NotFound}) {
        alerts.alerts.clear();
        // `mail.result` is what the mail command answers for every message it is handed.
        mail.result = {status, status == Status::Failed ? 1 : -1, QStringLiteral("mail"), QString()};
        QPointer<NewEntryWD> w = windows->newEntryWindow();
        w->WordtoTranslate->setText(QStringLiteral("apple"));
        w->WordTranslate->setPlainText(QStringLiteral("mela"));
        w->SubmitButton->click();
        settle();
        // The window and its text survive a failed mail, so the user can try again.
        ASSERT_FALSE(w.isNull()) << "a suggestion is never lost silently";
        EXPECT_EQ(w->WordtoTranslate->text(), QStringLiteral("apple"));
        EXPECT_EQ(w->WordTranslate->toPlainText(), QStringLiteral("mela"));
        EXPECT_TRUE(w->SubmitButton->isEnabled());
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_TRUE(alerts.alerts[0].explanation.contains(QString::fromUtf8("\xE2\x80\x9Cmail\xE2\x80\x9D")));
    }
    // The message is recorded in both passes, so the window reached the mail command both times
    // before the failure came back.
    EXPECT_EQ(mail.messages.size(), 2);
}

// Each case sets the lookup's answer. NoConnection gets its own heading and the question icon;
// every other case gets the same refusal. Found with "a;b", "-t" or a 262000-letter part is
// refused too, so the window applies the local-part rules itself whatever status the lookup
// reports.
TEST_F(SuggestionWindowsTest, FailedLookupMailsNothing)
{
    const struct
    {
        RecipientResult::Status status;
        QString localPart;
        QString heading;
        int icon;
    } cases[] = {
        {RecipientResult::Status::NoConnection, QStringLiteral("a;b"),
         QStringLiteral("You are not connected to the Internet."), Alerts::kQuestion},
        {RecipientResult::Status::BadLocalPart, QStringLiteral("a;b"), QStringLiteral("Your suggestion could not be sent."), 2},
        // Whatever the source says, only a plain local part is mailed to.
        {RecipientResult::Status::Found, QStringLiteral("a;b"), QStringLiteral("Your suggestion could not be sent."), 2},
        {RecipientResult::Status::Found, QStringLiteral("-t"), QStringLiteral("Your suggestion could not be sent."), 2},
        // Longer than an address can be: mail could not even start with it.
        {RecipientResult::Status::Found, QString(262000, u'a'), QStringLiteral("Your suggestion could not be sent."), 2},
    };
    for (const auto& c : cases) {
        alerts.alerts.clear();
        recipients->answer = {c.status, c.localPart};
        NewEntryWD* w = windows->newEntryWindow();
        w->WordtoTranslate->setText(QStringLiteral("apple"));
        w->WordTranslate->setPlainText(QStringLiteral("mela"));
        w->SubmitButton->click();
        settle();
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_EQ(alerts.alerts[0].heading, c.heading);
        EXPECT_EQ(alerts.alerts[0].type, c.icon);
        EXPECT_TRUE(w->SubmitButton->isEnabled());
    }
    // No case in the table reaches the mail command.
    EXPECT_TRUE(mail.messages.isEmpty());
}

TEST_F(SuggestionWindowsTest, AddressLongerThanAnAddressCanBeIsRefused)
{
    // 64 + "@" + 189 = 254 letters go out; one more letter of the domain is refused.
    const QString localPart(64, u'a');
    for (const int domainLength : {189, 190}) {
        alerts.alerts.clear();
        // The context is copied with a new mail domain and the windows are rebuilt from it, so
        // each pass uses its own domain.
        SuggestionContext c = windows->context();
        // domainLength - 4 letters "d" plus ".org" gives a domain of exactly domainLength letters.
        c.publisher.mailDomain = QString(domainLength - 4, u'd') + QStringLiteral(".org");
        windows = std::make_unique<SuggestionWindows>(std::move(c));
        recipients->answer = {RecipientResult::Status::Found, localPart};
        NewEntryWD* w = windows->newEntryWindow();
        w->WordtoTranslate->setText(QStringLiteral("apple"));
        w->WordTranslate->setPlainText(QStringLiteral("mela"));
        w->SubmitButton->click();
        settle();
        // The first address went out; the second adds nothing.
        ASSERT_EQ(mail.messages.size(), 1) << domainLength;
        if (domainLength == 189) {
            // 64 + 1 + 189 = 254, the longest address that may go out; 190 makes 255 and is
            // refused before mail starts.
            EXPECT_EQ(mail.messages[0].recipient.size(), 254);
            EXPECT_TRUE(alerts.alerts.isEmpty());
        } else {
            ASSERT_EQ(alerts.alerts.size(), 1) << "refused with a message";
            EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("Your suggestion could not be sent."));
        }
    }
}

// The entry window of a case: the new-entry window, or the sheet on an entry of the page.
QWidget* openEntryWindow(SuggestionWindows& windows, bool sheet, SuggestionFields::EntryControls*& controls)
{
    // The sheet is opened on a fixed entry; its fields are reached through the shared
    // `EntryControls` base, which callers then use the same way for both windows.
    if (sheet) {
        windows.openModifySheet(QStringLiteral("pear"), QStringLiteral("nashi"), QString(), QStringLiteral("Phrase Book"));
        ModifyEntryWD* w = windows.openModifyEntrySheet();
        controls = w;
        return w;
    }
    // Word and translation are filled in so that validation lets the submit through.
    NewEntryWD* w = windows.newEntryWindow();
    w->WordtoTranslate->setText(QStringLiteral("apple"));
    w->WordTranslate->setPlainText(QStringLiteral("mela"));
    controls = w;
    return w;
}

TEST_F(SuggestionWindowsTest, MailThatDoesNotReturnHoldsNothingAndCancelOrCloseEndsIt)
{
    const struct
    {
        const char* name;
        bool sheet;
        bool close; // the window closed instead of Cancel
    } cases[] = {
        {"new entry, Cancel", false, false},
        {"new entry, closed", false, true},
        {"sheet, Cancel", true, false},
        {"sheet, closed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own program that never returns and reports its process id;
        // `mailThrough` routes submits to the `SystemMailCommand` that runs it.
        HangingMail hanging;
        SystemMailCommand slowMail(hanging.program());
        mailThrough(&slowMail);
        SuggestionFields::EntryControls* controls = nullptr;
        QPointer<QWidget> w = openEntryWindow(*windows, c.sheet, controls);
        controls->WordtoTranslate->setText(QStringLiteral("pears"));
        QTest::mouseClick(controls->SubmitButton, Qt::LeftButton);
        // The event loop goes on while mail runs.
        ASSERT_TRUE(waitUntil([&] { return hanging.running(); }));
        // A zero-delay timer that fires proves the event loop keeps running while mail is busy.
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        ASSERT_TRUE(waitUntil([&] { return ticked; }));
        // The mail process is still alive while the window waits on it.
        EXPECT_FALSE(HangingMail::isGone(hanging.pid()));

        // The window shows that it is sending: every control off but Cancel.
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(SuggestionWindows::isSending(w));
        auto* note = w->findChild<QLabel*>(QStringLiteral("SendingLabel"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), QString::fromUtf8("Sending\xE2\x80\xA6"));
        // While sending, every field, Submit and the other action button are disabled; only Cancel
        // is left on.
        for (QWidget* control : {static_cast<QWidget*>(controls->SubmitButton), static_cast<QWidget*>(controls->OtherActionButton),
                                 static_cast<QWidget*>(controls->WordtoTranslate), static_cast<QWidget*>(controls->WordTranslate),
                                 static_cast<QWidget*>(controls->Keys)})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(controls->CancelButton->isEnabled());

        if (c.close)
            w->close();
        else
            QTest::mouseClick(controls->CancelButton, Qt::LeftButton);
        // `isGone` is checked at once, without waiting, so mail is killed synchronously by Close
        // or Cancel; `hanging.gone` then waits for what the program itself started.
        EXPECT_TRUE(HangingMail::isGone(hanging.pid())) << "mail is killed at once";
        EXPECT_TRUE(waitUntil([&] { return hanging.gone(); })) << "what mail started is killed with it";
        settle();
        EXPECT_TRUE(alerts.alerts.isEmpty()) << "an ended sending reports nothing";
        if (c.close) {
            EXPECT_TRUE(w.isNull());
            continue;
        }
        // Cancel ends the sending only: the window stays with its text, ready to submit again.
        ASSERT_FALSE(w.isNull());
        EXPECT_FALSE(SuggestionWindows::isSending(w));
        EXPECT_FALSE(note->isVisible());
        EXPECT_EQ(controls->WordtoTranslate->text(), QStringLiteral("pears"));
        for (QWidget* control : {static_cast<QWidget*>(controls->SubmitButton), static_cast<QWidget*>(controls->WordtoTranslate),
                                 static_cast<QWidget*>(controls->WordTranslate)})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        // Ending a send with Cancel does not show the main window.
        EXPECT_EQ(mainWindowShown, 0);
        w->close();
        settle();
    }
}

// A quit while a suggestion is being sent waits for mail, the window showing that it is
// sending: mail's end (sent or not) lets the quit end; a second request or the quit's limit
// stops mail and says so on the terminal.
TEST_F(SuggestionWindowsTest, AQuitWaitsForTheSendingWithinItsLimit)
{
    // What happens after the quit request: mail ends on its own (sent or failed), a second Quit, a
    // second signal, or nothing until the wait limit passes.
    enum class Then { MailSends, MailFails, QuitAgain, SignalAgain, Limit };
    const struct
    {
        const char* name;
        bool sheet;
        Then then;
    } cases[] = {
        {"new entry, mail sends", false, Then::MailSends},  {"sheet, mail sends", true, Then::MailSends},
        {"new entry, mail fails", false, Then::MailFails},  {"new entry, Quit again", false, Then::QuitAgain},
        {"sheet, a second signal", true, Then::SignalAgain}, {"new entry, the limit", false, Then::Limit},
    };
    // Static because a `QtMessageHandler` is a plain function pointer, so the captureless handler
    // lambda can reach the list only through static storage.
    static QStringList terminal;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The `QuitControl` is local to each case. The windows are rebuilt to point at it, and
        // rebuilt again at the end with `quit` null before it is destroyed, so no windows object
        // outlives the control it points to.
        QuitControl quit;
        if (c.then == Then::Limit)
            quit.setWaitLimit(50);
        SuggestionContext context = windows->context();
        context.quit = &quit;
        windows = std::make_unique<SuggestionWindows>(context);
        // With `holdReplies` set, messages are recorded, but each reply waits until `finish` is
        // called for its index.
        mail.holdReplies = true;
        mail.result = {c.then == Then::MailFails ? Status::Failed : Status::Sent, c.then == Then::MailFails ? 1 : 0,
                       QStringLiteral("mail"), QString()};
        // Messages pile up across cases, so this case's message is found by its index.
        const qsizetype index = mail.messages.size();
        SuggestionFields::EntryControls* controls = nullptr;
        QPointer<QWidget> w = openEntryWindow(*windows, c.sheet, controls);
        controls->WordtoTranslate->setText(QStringLiteral("pears"));
        QTest::mouseClick(controls->SubmitButton, Qt::LeftButton);
        // Recording the message shows mail has started before the quit is requested.
        ASSERT_TRUE(waitUntil([&] { return mail.messages.size() == index + 1; }));

        // The first request only moves to Quitting; it does not reach Ending while a suggestion is
        // being sent.
        quit.request(QuitControl::Source::QuitItem);
        settle();
        EXPECT_EQ(quit.state(), QuitControl::State::Quitting);
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(SuggestionWindows::isSending(w));
        EXPECT_TRUE(mail.waiting(index));
        auto* note = w->findChild<QLabel*>(QStringLiteral("SendingLabel"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());

        terminal.clear();
        // The handler is installed only around the ending and restored right after, so other
        // tests' messages are not swallowed.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            terminal << m;
        });
        switch (c.then) {
        case Then::MailSends:
        case Then::MailFails:
            mail.finish(index);
            break;
        case Then::QuitAgain:
            quit.request(QuitControl::Source::QuitItem);
            break;
        case Then::SignalAgain:
            quit.request(QuitControl::Source::Signal);
            break;
        case Then::Limit:
            break;
        }
        EXPECT_TRUE(waitUntil([&] { return quit.state() == QuitControl::State::Ending; }));
        qInstallMessageHandler(previous);
        // Quitting stops mail and logs "was not sent" only when the second request, the signal or
        // the limit ends the wait.
        const bool stopped = c.then != Then::MailSends && c.then != Then::MailFails;
        EXPECT_EQ(mail.waiting(index), false);
        EXPECT_EQ(terminal.join(u'\n').contains(QStringLiteral("was not sent")), stopped) << terminal.join(u'\n').toStdString();
        if (c.then == Then::MailSends)
            EXPECT_TRUE(w.isNull()) << "a sent suggestion closes its window";
        // A failed mail still raises its alert while the application quits.
        if (c.then == Then::MailFails)
            EXPECT_EQ(alerts.alerts.size(), 1);
        if (w)
            w->close();
        settle();
        alerts.alerts.clear();
        context.quit = nullptr;
        windows = std::make_unique<SuggestionWindows>(context);
    }
}

// With `hold` set, the lookup answer stays pending. Cancel must drop it (`answerHeld` false), so
// no answer arriving later can mail the suggestion; the final `settle` shows nothing arrives.
TEST_F(SuggestionWindowsTest, CancelWhileTheRecipientIsLookedUpDropsTheLookup)
{
    recipients->hold = true;
    SuggestionFields::EntryControls* controls = nullptr;
    QPointer<QWidget> w = openEntryWindow(*windows, false, controls);
    controls->SubmitButton->click();
    settle();
    EXPECT_TRUE(SuggestionWindows::isSending(w));
    EXPECT_FALSE(controls->WordtoTranslate->isEnabled());
    QTest::mouseClick(controls->CancelButton, Qt::LeftButton);
    ASSERT_FALSE(w.isNull()) << "Cancel ends the sending, not the window";
    EXPECT_FALSE(SuggestionWindows::isSending(w));
    EXPECT_TRUE(controls->SubmitButton->isEnabled());
    EXPECT_FALSE(recipients->answerHeld()) << "the lookup is dropped";
    settle();
    EXPECT_TRUE(mail.messages.isEmpty());
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

TEST_F(SuggestionWindowsTest, MailPastItsLimitIsReportedAndKilled)
{
    HangingMail hanging;
    // The second argument sets the run limit this program always overruns.
    SystemMailCommand slowMail(hanging.program(), 1500);
    mailThrough(&slowMail);
    SuggestionFields::EntryControls* controls = nullptr;
    QPointer<QWidget> w = openEntryWindow(*windows, false, controls);
    controls->SubmitButton->click();
    // The alert comes on its own once the limit passes, without any user action.
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts.isEmpty(); }));
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("Your suggestion could not be sent."));
    EXPECT_TRUE(alerts.alerts[0].explanation.contains(QStringLiteral("did not finish in time")))
        << alerts.alerts[0].explanation.toStdString();
    // The timed-out program is killed along with what it started.
    EXPECT_TRUE(waitUntil([&] { return hanging.gone(); }));
    ASSERT_FALSE(w.isNull()) << "the suggestion is kept";
    EXPECT_FALSE(SuggestionWindows::isSending(w));
    EXPECT_TRUE(controls->SubmitButton->isEnabled());
    // The word set by `openEntryWindow` is still there after the timeout.
    EXPECT_EQ(controls->WordtoTranslate->text(), QStringLiteral("apple"));
}

TEST_F(SuggestionWindowsTest, SheetFromASavedPagesModificationLink)
{
    // A saved page with two entries, each followed by a modify-entry link.
    const QByteArray text = modifyLinkPageText();
    const CStyleData styles = modifyLinkPageStyles();
    EntryList entries;
    entries.addEntry(QStringLiteral("apple"), QStringLiteral("ringo"), QString(), QStringLiteral("Main Dictionary"));
    entries.addEntry(QStringLiteral("pear"), QStringLiteral("nashi; yoko"), QStringLiteral("pears"),
                     QStringLiteral("Phrase Book"));
    // The view's entries come from a lambda that holds `entries` by reference, so reassigning
    // `entries` below changes what later clicks see.
    Select_Clicked_Word view(&mainWindow);
    view.setEntryListProvider([&] { return entries; });
    view.SetTextAndStyle(text, styles);
    // The suggestion windows listen to the view's modify-entry links from here on.
    windows->followModifyLinks(&view);

    // The click lands one character into the first "Edit" at or after offset 20, which belongs to
    // the pear entry, as the sheet's fields show.
    ASSERT_TRUE(view.clickAt(int(view.page().text().indexOf(QStringLiteral("Edit"), 20)) + 1));
    QPointer<ModifyEntryWD> sheet = windows->openModifyEntrySheet();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    // The sheet is window-modal to the main window.
    EXPECT_EQ(sheet->parentWidget(), &mainWindow);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->WordtoTranslate->text(), QStringLiteral("pear"));
    // Translation parts separated by "; " become editor lines, while `OldTranslate` keeps the old
    // text with CR separators for comparison.
    EXPECT_EQ(sheet->WordTranslate->toPlainText(), QStringLiteral("nashi\nyoko"));
    EXPECT_EQ(sheet->Keys->text(), QStringLiteral("pears"));
    EXPECT_EQ(sheet->OldTranslate, QStringLiteral("nashi\ryoko"));
    EXPECT_EQ(sheet->SelectedDictionaryLabel, QStringLiteral("Phrase Book"));

    // Only the word is edited: the editor's own line ends do not count as a change.
    sheet->WordtoTranslate->setText(QStringLiteral("pears"));
    sheet->SubmitButton->click();
    settle();
    ASSERT_EQ(mail.messages.size(), 1);
    EXPECT_EQ(mail.messages[0].subject, QStringLiteral("Entry Modify for JE - Phrase Book"));
    EXPECT_TRUE(mail.messages[0].body.contains("Word: yes\nTranslation: no\nKeys: no\n"));
    EXPECT_TRUE(mail.messages[0].body.contains("OLD:\npear\tnashi; yoko\tpears\n\nNEW:\npears\tnashi; yoko\tpears\n"));
    EXPECT_EQ(recipients->requests.last().userAgent, QStringLiteral("Japanese-English Dictionary/902 (English)"));
    // A sent modification closes and deletes the sheet.
    EXPECT_TRUE(sheet.isNull());

    // A link past the entry list opens nothing.
    entries = EntryList();
    entries.addEntry(QStringLiteral("apple"), QStringLiteral("ringo"), QString(), QString());
    // With a single entry left, the same link points past the list, so the click is refused and no
    // sheet opens.
    EXPECT_FALSE(view.clickAt(int(view.page().text().indexOf(QStringLiteral("Edit"), 20)) + 1));
    EXPECT_EQ(windows->openModifyEntrySheet(), nullptr);
}

TEST_F(SuggestionWindowsTest, WordsNotFoundListAndClear)
{
    // The window reads the shared stored array the fixture keeps in `unfound`.
    unfound->arr = {QStringLiteral("kaki"), QStringLiteral("nashi"), QStringLiteral("momo")};
    UnfoundWD* w = windows->unfoundWindow();
    ASSERT_EQ(w->ListBoxUnfoundWords->count(), 3);
    EXPECT_EQ(w->ListBoxUnfoundWords->item(1)->text(), QStringLiteral("nashi"));
    EXPECT_EQ(w->LabelShowWords->text(), QStringLiteral("3 items"));

    // A click puts the word into the new-entry window, opening it first.
    w->ListBoxUnfoundWords_CellClick(2);
    NewEntryWD* entry = windows->openNewEntryWindow();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->WordtoTranslate->text(), QStringLiteral("momo"));
    // The clicked word replaces the word field and leaves the translation empty.
    EXPECT_TRUE(entry->WordTranslate->toPlainText().isEmpty());

    w->ClearUnfoundedBTN->click();
    EXPECT_EQ(w->ListBoxUnfoundWords->count(), 0);
    EXPECT_EQ(w->LabelShowWords->text(), QStringLiteral("0 items"));
    // Clear List empties the stored array, not just the list widget.
    EXPECT_TRUE(unfound->arr.isEmpty());

    w->resize(400, 500);
    // The list follows the window's size, with its height kept 26 less than the window's.
    EXPECT_EQ(w->ListBoxUnfoundWords->size(), QSize(400, 474));
    w->move(30, 40);
    w->close();
    settle();
    // Closing stores the window's width and top edge in the preferences.
    EXPECT_EQ(prefs->getIntValue(QString::fromLatin1(PrefKeys::UnfoundedWordsWIDTH)), 400);
    EXPECT_EQ(prefs->getIntValue(QString::fromLatin1(PrefKeys::UnfoundedWordsTOP)), 40);
}

// Tab goes from the list of Words Not Found to Clear List, which shows that it has the keyboard,
// and back.
TEST_F(SuggestionWindowsTest, TabReachesClearListInWordsNotFound)
{
    // One word is enough to make the list a tab stop with a current item.
    unfound->arr = {QStringLiteral("kaki")};
    UnfoundWD* w = windows->unfoundWindow();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QList<QWidget*> stops = TabStops::cycle(w->ListBoxUnfoundWords);
    // From the list, Tab reaches Clear List and then returns to the list, with no other stop.
    EXPECT_EQ(TabStops::names(stops), TabStops::names({w->ClearUnfoundedBTN, w->ListBoxUnfoundWords}));
    // An empty `unseen` is the check that each stop showed it had the keyboard.
    EXPECT_EQ(TabStops::unseen(stops), "");
}

// The modify-entry window and New Entry open with the keyboard in the word field, and Tab goes
// through the fields first, then the buttons left to right (New Entry's top row after them,
// round to the word); every stop shows that it has the keyboard.
struct EntryKeysCase
{
    const char* name;
    std::function<QWidget*(SuggestionWindows&)> open;   // the window, shown
    std::function<QList<QWidget*>(QWidget*)> after;     // its own stops after the buttons
};

// A fixture parameterised by `EntryKeysCase`, so both entry windows run the same keyboard tests.
class EntryWindowKeys : public SuggestionWindowsFixture, public ::testing::WithParamInterface<EntryKeysCase>
{
};

TEST_P(EntryWindowKeys, OpenInTheWordFieldAndTabThroughTheFieldsThenTheButtons)
{
    const EntryKeysCase& c = GetParam();
    QWidget* w = c.open(*windows);
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // A reference `dynamic_cast` throws `std::bad_cast` if the window does not have the shared
    // entry controls, which fails the test.
    const auto& fields = dynamic_cast<const SuggestionFields::EntryControls&>(*w);
    EXPECT_EQ(TabStops::nameOf(QApplication::focusWidget()).toStdString(), "WordtoTranslate");
    const QList<QWidget*> stops = TabStops::cycle(fields.WordtoTranslate);
    // The expected ring is translation, keys, the three buttons left to right, the window's own
    // extra stops, and the word field again to close the cycle.
    const QList<QWidget*> expected = QList<QWidget*>{fields.WordTranslate, fields.Keys, fields.OtherActionButton,
                                                     fields.CancelButton, fields.SubmitButton} +
                                     c.after(w) + QList<QWidget*>{fields.WordtoTranslate};
    EXPECT_EQ(TabStops::names(stops), TabStops::names(expected));
    EXPECT_EQ(TabStops::unseen(stops), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryWindowKeys,
    ::testing::Values(
        EntryKeysCase{"modify_entry_window",
                      [](SuggestionWindows& windows) -> QWidget* {
                          // The sheet has no stops after its buttons.
                          windows.openModifySheet(QStringLiteral("kaki"), QStringLiteral("persimmon"), QString(), QString());
                          return windows.openModifyEntrySheet();
                      },
                      [](QWidget*) { return QList<QWidget*>(); }},
        // Example stays disabled while the example window shows.
        EntryKeysCase{"new_entry", [](SuggestionWindows& windows) -> QWidget* { return windows.newEntryWindow(); },
                      [](QWidget* w) { return QList<QWidget*>{static_cast<NewEntryWD*>(w)->PopupDictionary}; }}),
    CaseName());

// The translation field of the entry windows shows in its frame that it has the keyboard.
TEST_P(EntryWindowKeys, TheTranslationFieldsFrameShowsTheFocus)
{
    QWidget* w = GetParam().open(*windows);
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const auto& fields = dynamic_cast<const SuggestionFields::EntryControls&>(*w);
    // The word field is passed along with the translation field to the frame check.
    EXPECT_TRUE(TabStops::frameShowsFocus(fields.WordTranslate, fields.WordtoTranslate));
}

// In Words Not Found a click on a word, or Return, Enter or Space on the current one, puts the
// word into New Entry and the keyboard into its word field, whether New Entry was open or not;
// another key leaves both where they were. A double-click does as a click: its second press
// gives the keyboard back to Words Not Found (the window manager's click to focus), and the
// word then goes again with the keyboard.
constexpr int kClick = 0;
// 0 and -1 are not used as Qt key codes here, so `key` can carry a key or one of these click
// markers.
constexpr int kDoubleClick = -1;
struct UnfoundSendCase
{
    const char* name;
    bool entryOpen;      // New Entry open before
    int key;             // or kClick, kDoubleClick on the word
    Qt::KeyboardModifiers modifiers;
    // Whether the word and the keyboard are expected to reach New Entry.
    bool sends;
};

class UnfoundSends : public SuggestionWindowsFixture, public ::testing::WithParamInterface<UnfoundSendCase>
{
};

TEST_P(UnfoundSends, TheWordAndTheKeyboardGoToNewEntry)
{
    const UnfoundSendCase& c = GetParam();
    // Row 1, "nashi", is the word every case acts on.
    unfound->arr = {QStringLiteral("kaki"), QStringLiteral("nashi")};
    if (c.entryOpen) {
        // Text already in New Entry shows whether the sent word replaces it.
        windows->newEntryWindow()->WordtoTranslate->setText(QStringLiteral("ringo"));
        settle();
    }
    UnfoundWD* list = windows->unfoundWindow();
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    list->ListBoxUnfoundWords->setFocus();
    list->ListBoxUnfoundWords->setCurrentRow(1);
    // The click goes to the viewport at the centre of the row's rectangle, where the list takes
    // mouse input.
    if (c.key == kClick || c.key == kDoubleClick) {
        QWidget* viewport = list->ListBoxUnfoundWords->viewport();
        const QPoint word = list->ListBoxUnfoundWords->visualItemRect(list->ListBoxUnfoundWords->item(1)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, word);
        // The first click already sends the word and the keyboard away, so the list is made active
        // again before the double-click, as a click-to-focus window manager would do on its press.
        if (c.key == kDoubleClick) {
            settle();
            list->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(list));
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, word);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, word);
        }
    } else {
        QTest::keyClick(list->ListBoxUnfoundWords, Qt::Key(c.key), c.modifiers);
    }
    settle();
    NewEntryWD* entry = windows->openNewEntryWindow();
    if (!c.sends) {
        // A key that does not send leaves the list active and New Entry's word as it was, or New
        // Entry still closed.
        EXPECT_EQ(QApplication::activeWindow(), list);
        EXPECT_EQ(entry ? entry->WordtoTranslate->text() : QString(), c.entryOpen ? QStringLiteral("ringo") : QString());
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(entry));
    EXPECT_EQ(QApplication::activeWindow(), entry);
    ASSERT_EQ(QApplication::focusWidget(), entry->WordtoTranslate);
    // Typing "zq" appends to "nashi", so the word replaced "ringo" and the caret sits at its end.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zq"));
    EXPECT_EQ(entry->WordtoTranslate->text(), QStringLiteral("nashizq"));
}

// A plain letter and Ctrl+Return are the only keys here that must not send.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnfoundSends,
    ::testing::Values(UnfoundSendCase{"click_new_entry_closed", false, kClick, {}, true},
                      UnfoundSendCase{"click_new_entry_open", true, kClick, {}, true},
                      UnfoundSendCase{"double_click_new_entry_closed", false, kDoubleClick, {}, true},
                      UnfoundSendCase{"double_click_new_entry_open", true, kDoubleClick, {}, true},
                      UnfoundSendCase{"return_new_entry_closed", false, Qt::Key_Return, {}, true},
                      UnfoundSendCase{"return_new_entry_open", true, Qt::Key_Return, {}, true},
                      UnfoundSendCase{"keypad_enter_new_entry_open", true, Qt::Key_Enter, Qt::KeypadModifier, true},
                      UnfoundSendCase{"space_new_entry_closed", false, Qt::Key_Space, {}, true},
                      UnfoundSendCase{"space_new_entry_open", true, Qt::Key_Space, {}, true},
                      UnfoundSendCase{"letter_new_entry_open", true, Qt::Key_K, {}, false},
                      UnfoundSendCase{"ctrl_return_new_entry_closed", false, Qt::Key_Return, Qt::ControlModifier, false}),
    CaseName());

TEST_F(SuggestionWindowsTest, ExampleWindowVisibilityFlag)
{
    // Opening the new-entry window also opens its example window and disables the Example button
    // while it shows.
    NewEntryWD* w = windows->newEntryWindow();
    ExampleWD* example = windows->openExampleWindow();
    ASSERT_NE(example, nullptr) << "the example window opens with the new-entry window";
    EXPECT_TRUE(Globals::ExampleVisible);
    EXPECT_FALSE(w->ExampleBTN->isEnabled());
    // 4 pixels right of the new-entry window's frame, top edges aligned.
    EXPECT_EQ(example->frameGeometry().topLeft(), QPoint(w->frameGeometry().right() + 1 + 4, w->frameGeometry().top()));
    EXPECT_EQ(example->WordtoTranslate->toPlainText(), QStringLiteral("Can I bum an apple?"));

    // The example follows the dictionary while it is open.
    w->PopupDictionary->setCurrentIndex(3);
    // The example window updates when the dictionary changes while it is open.
    EXPECT_EQ(example->WordtoTranslate->toPlainText(), QStringLiteral("LLAP"));

    example->close();
    settle();
    EXPECT_FALSE(Globals::ExampleVisible);
    EXPECT_TRUE(w->ExampleBTN->isEnabled());
    w->PopupDictionary->setCurrentIndex(0);
    // Once closed, the example window is not reopened by a change of dictionary.
    EXPECT_EQ(windows->openExampleWindow(), nullptr) << "a closed example window stays closed";

    w->ExampleBTN->click();
    ASSERT_NE(windows->openExampleWindow(), nullptr);
    EXPECT_TRUE(Globals::ExampleVisible);
    EXPECT_FALSE(w->ExampleBTN->isEnabled());
    // The reopened example follows the dictionary now selected, whose example word is empty.
    EXPECT_TRUE(windows->openExampleWindow()->WordtoTranslate->toPlainText().isEmpty());

    w->CancelButton->click();
    settle();
    EXPECT_FALSE(Globals::ExampleVisible);
    EXPECT_EQ(windows->openExampleWindow(), nullptr);
    // Cancel on New Entry closes the example window too and shows the main window once.
    EXPECT_EQ(mainWindowShown, 1);
}

// The new-entry window opens active with its word field focused, whichever way it is opened and
// although its example window is shown after it; Escape there closes both windows.
TEST_F(SuggestionWindowsTest, NewEntryOpensWithTheKeyboardInItsWordField)
{
    // Each way opens New Entry from a different place; all must leave it active with the keyboard
    // in its word field.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"directly", [this] { windows->newEntryWindow(); }},
        {"from the sheet",
         [this] {
             windows->openModifySheet(QStringLiteral("a"), QStringLiteral("b"), QString(), QString());
             windows->openModifyEntrySheet()->OtherActionButton->click();
         }},
        {"from Words Not Found", [this] {
             unfound->arr = {QStringLiteral("kaki")};
             UnfoundWD* list = windows->unfoundWindow();
             list->ListBoxUnfoundWords_CellClick(0);
         }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        open();
        settle();
        QPointer<NewEntryWD> w = windows->openNewEntryWindow();
        QPointer<ExampleWD> example = windows->openExampleWindow();
        // Both windows must exist before activation and focus are checked.
        ASSERT_TRUE(w && example);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(QApplication::activeWindow(), w.data());
        EXPECT_EQ(QApplication::focusWidget(), w->WordtoTranslate);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("neko"));
        EXPECT_TRUE(w->WordtoTranslate->text().endsWith(QStringLiteral("neko")));
        // Escape goes to the word field, not to the window, and still closes both windows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(example.isNull());
        // Closing everything between ways keeps each way independent of the windows the previous
        // one left open.
        windows->closeAll();
        settle();
    }
}

// Ctrl+Q with the caret in a text of the main window asks the end once, every time, right after
// New Entry opened (directly or from the sheet), while it is open and right after it closed: New
// Entry's windows and their menu bindings leave the Quit key to the menu. Here windows open, take
// the keyboard and close at once, so the key never meets a window still on its way.
TEST_F(SuggestionWindowsTest, QuitKeyInTheMainWindowAsksTheEndOnceAfterNewEntryOpensOrCloses)
{
    // `Menu` is a single shared instance, so its quit control is set for each moment and cleared
    // afterwards.
    Menu* menu = Menu::instance();
    auto* resultView = new QTextEdit(&mainWindow);
    // Read-only but selectable by keyboard, so the view takes focus and shows a caret without
    // accepting typed text.
    resultView->setReadOnly(true);
    resultView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    resultView->setPlainText(QStringLiteral("kaki persimmon"));
    resultView->setGeometry(0, 0, 300, 200);
    resultView->show();
    // Activates the main window in both ways and gives the view focus, so Ctrl+Q starts from a
    // caret in the main window.
    auto caretInTheResultView = [&] {
        mainWindow.activateWindow();
        QApplication::setActiveWindow(&mainWindow);
        resultView->setFocus(Qt::MouseFocusReason);
        return resultView;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> moments = {
        {"as New Entry opens", [this] { windows->newEntryWindow(); }},
        {"as New Entry opens from the sheet",
         [this] {
             windows->openModifySheet(QStringLiteral("a"), QStringLiteral("b"), QString(), QString());
             windows->openModifyEntrySheet()->OtherActionButton->click();
         }},
        {"with New Entry open", [this] { windows->newEntryWindow(); settle(); }},
        {"as New Entry closes", [this] {
             windows->newEntryWindow();
             settle();
             windows->openNewEntryWindow()->close();
         }},
    };
    // Ten rounds repeat every moment to catch a quit that is asked twice or not at all depending
    // on timing.
    for (int round = 0; round < 10; ++round) {
        for (const auto& [name, moment] : moments) {
            SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round));
            QuitControl quit;
            // A wait limit of 0 keeps the quit from waiting on anything.
            quit.setWaitLimit(0);
            int quitting = 0;
            QObject::connect(&quit, &QuitControl::quitting, [&quitting] { ++quitting; });
            menu->setQuitControl(&quit);
            moment();
            QTest::keyClick(caretInTheResultView(), Qt::Key_Q, Qt::ControlModifier);
            // Exactly one `quitting` signal per key press.
            EXPECT_EQ(quitting, 1);
            // The menu lets go of the control before it leaves scope at the end of the iteration.
            menu->setQuitControl(nullptr);
            windows->closeAll();
            settle();
        }
    }
}

TEST_F(SuggestionWindowsTest, EscapeClosesAndPositionsAreKept)
{
    // Moved before closing, so the stored position is a known one.
    QPointer<NewEntryWD> w = windows->newEntryWindow();
    w->move(100, 80);
    QPointer<ExampleWD> example = windows->openExampleWindow();
    example->move(720, 80);
    QTest::keyClick(w, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(example.isNull()) << "the example window closes with the new-entry window";
    // Closing with Escape stores the new-entry window's top and left edges.
    EXPECT_EQ(prefs->getIntValue(QString::fromLatin1(PrefKeys::NewEntryTOP)), 80);
    EXPECT_EQ(prefs->getIntValue(QString::fromLatin1(PrefKeys::NewEntryLEFT)), 100);

    // Opened again, both windows come back where they were.
    w = windows->newEntryWindow();
    // Both windows reopen at their stored positions.
    EXPECT_EQ(w->pos(), QPoint(100, 80));
    EXPECT_EQ(windows->openExampleWindow()->pos(), QPoint(720, 80));

    windows->openModifySheet(QStringLiteral("a"), QStringLiteral("b"), QString(), QString());
    QPointer<ModifyEntryWD> sheet = windows->openModifyEntrySheet();
    ASSERT_FALSE(sheet.isNull());
    // Escape closes the sheet without sending anything.
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(mail.messages.isEmpty());
}

} // namespace
