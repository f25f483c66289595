/*
 * SetUp builds one SuggestionWindows from a SuggestionContext whose services are all fixture
 * members. A test can then drive the windows and inspect the prefs, recorded mails and alerts,
 * recipient requests, and how often the main window was asked to show. The alert sink and
 * Globals::ExampleVisible are process-wide, so SetUp replaces or resets them and TearDown restores
 * them after the windows are gone.
 */
#pragma once
// Suggestion windows over a temporary preference store, a recording mail command, recorded
// alerts and a recipient source that answers on the next event-loop turn.
#include "app/Globals.h"
#include "tests/Settle.h"
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"
#include "platform/RecordingMailCommand.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefStringArray.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/ModifyEntryWD.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionWindows.h"
#include "suggestions/windows/UnfoundWD.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// Records each recipient request and replies with the current answer. With hold set, it keeps the
// callback pending instead.
class AnsweringRecipients : public RecipientSource
{
public:
    void lookUp(const RecipientRequest& request, QObject* context,
                std::function<void(const RecipientResult&)> done) override
    {
        requests.append(request);
        if (hold) {
            // Only the latest held lookup is kept; a second one replaces the first.
            held = {context, std::move(done)};
            return;
        }
        const RecipientResult r = answer;
        // The answer is copied now and delivered through a zero-delay timer tied to context. The
        // callback runs on a later event-loop turn and is dropped if context is destroyed first.
        QTimer::singleShot(0, context, [r, done = std::move(done)] { done(r); });
    }
    // Answers the lookup that was held; false when its context has gone.
    bool answerHeld()
    {
        if (!held.first)
            return false;
        // Delivers answer as it stands at this call, not at lookup time.
        held.second(answer);
        return true;
    }
    RecipientResult answer{RecipientResult::Status::Found, QStringLiteral("suggestions")};
    QList<RecipientRequest> requests;
    bool hold = false; // keep the answer until answerHeld()
    // The QPointer clears itself when the context object is destroyed, which is how answerHeld
    // detects it.
    QPair<QPointer<QObject>, std::function<void(const RecipientResult&)>> held;
};

class SuggestionWindowsFixture : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    std::unique_ptr<NuvrikPrefs> prefs;
    RecordingMailCommand mail;
    RecordingAlertSink alerts;
    AlertSink* previousSink = nullptr;
    std::shared_ptr<AnsweringRecipients> recipients = std::make_shared<AnsweringRecipients>();
    std::shared_ptr<PrefStringArray> unfound = std::make_shared<PrefStringArray>();
    QWidget mainWindow;
    int mainWindowShown = 0;
    // Declared last, so it is destroyed before mainWindow, prefs and the fakes it points at.
    std::unique_ptr<SuggestionWindows> windows;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        prefs = std::make_unique<NuvrikPrefs>(tmp.filePath(QStringLiteral("Preferences_02")), QStringLiteral("2"));
        previousSink = Alerts::setSink(&alerts);
        Globals::ExampleVisible = false;
        mainWindow.resize(700, 500);
        mainWindow.show();
        SuggestionContext c;
        c.prefs = prefs.get();
        c.mail = &mail;
        c.recipients = recipients;
        c.publisher.mailDomain = QStringLiteral("example.org");
        c.editionCode = QStringLiteral("je902");
        c.applicationName = QStringLiteral("Japanese-English Dictionary");
        c.version = QStringLiteral("902");
        c.productTag = QStringLiteral("jedictionary");
        c.language = QStringLiteral("English");
        c.newEntryAgentComment = QStringLiteral("Japanese");
        c.abbreviations = QStringLiteral("(n) noun\r(v) verb");
        c.listBooks = [](QStringList& names, QList<int>& ids) {
            names << QStringLiteral("Computing Dictionary") << QStringLiteral("American Slang") << QStringLiteral("-")
                  << QStringLiteral("Internet Words");
            ids << 3 << 4 << 5 << 6;
        };
        // Returns the fixture's own shared list, so tests set the same list the windows read.
        c.unfoundWords = [this] { return unfound; };
        c.showMainWindow = [this] { ++mainWindowShown; };
        c.mainWindow = &mainWindow;
        // A desktop's screen, whatever the test platform's screen.
        c.availableArea = [](const QPoint&) { return QRect(0, 0, 1280, 900); };
        windows = std::make_unique<SuggestionWindows>(std::move(c));
    }

    // The windows again, sending through `sender` instead of the recording command.
    void mailThrough(MailCommand* sender)
    {
        // The copied context keeps every other service. The old windows are destroyed once the new
        // ones replace them.
        SuggestionContext c = windows->context();
        c.mail = sender;
        windows = std::make_unique<SuggestionWindows>(std::move(c));
    }

    void TearDown() override
    {
        // The windows go first, then settle(), and only then is the previous sink restored, so
        // alerts raised while they close are still recorded.
        windows.reset();
        settle();
        Alerts::setSink(previousSink);
        Globals::ExampleVisible = false;
    }
};
