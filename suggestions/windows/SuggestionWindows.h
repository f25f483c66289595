#pragma once
#include "suggestions/PublisherSettings.h"
#include "suggestions/RecipientSource.h"
#include "suggestions/SuggestionComposer.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class ExampleWD;
class MailCommand;
class ModifyEntryWD;
class NewEntryWD;
class NuvrikPrefs;
class PrefStringArray;
class QPushButton;
class QuitControl;
class QWidget;
class Select_Clicked_Word;
class UnfoundWD;
namespace SuggestionFields {
struct EntryControls;
}

// What the suggestion windows need of the rest of the program, handed in by start-up.
struct SuggestionContext
{
    NuvrikPrefs* prefs = nullptr;
    MailCommand* mail = nullptr;             // nullptr: MailCommand::instance()
    std::shared_ptr<RecipientSource> recipients;
    PublisherSettings publisher;
    QString editionCode;                     // "je902"
    QString applicationName;
    QString version;                         // "902"
    QString productTag;                      // "jedictionary"
    QString language;                        // the interface language's English name
    QString newEntryAgentComment;            // the new-entry window's User-Agent comment
    QString abbreviations;                   // CR-separated
    std::function<void(QStringList& names, QList<int>& ids)> listBooks;
    std::function<std::shared_ptr<PrefStringArray>()> unfoundWords;
    std::function<void()> showMainWindow;
    QWidget* mainWindow = nullptr;           // the modify-entry sheet's parent
    // The screen area a window may take at a point (nullptr: the available area of its screen).
    std::function<QRect(const QPoint&)> availableArea;
    // The owner of the program's end: a quit waits for a suggestion being sent (the window
    // shows that it is sending); a forced end stops mail and says so on the terminal.
    QuitControl* quit = nullptr;
};

// The suggestion windows of one run: each window's single instance (made and shown on first
// use, gone when closed), the way a result page's modify-entry link opens the sheet, and the
// submit path shared by the new-entry window and the sheet.
class SuggestionWindows : public QObject
{
    Q_OBJECT
public:
    explicit SuggestionWindows(SuggestionContext context, QObject* parent = nullptr);
    ~SuggestionWindows() override;

    const SuggestionContext& context() const { return m_context; }
    // The area that a window at point (or, with none given, beside the main window) keeps to.
    QRect availableArea(const QPoint* point = nullptr) const;
    // The height that window's content may take on that area beside the main window, inside
    // the window's frame.
    int roomHeight(const QWidget* window) const;

    // Accessors: the window, made and shown when none is open.
    NewEntryWD* newEntryWindow();
    ExampleWD* exampleWindow();
    UnfoundWD* unfoundWindow();
    // The sheet, made (not shown) when none is open.
    ModifyEntryWD* modifyEntrySheet();
    // The open window, or nullptr.
    NewEntryWD* openNewEntryWindow() const;
    ExampleWD* openExampleWindow() const;
    UnfoundWD* openUnfoundWindow() const;
    ModifyEntryWD* openModifyEntrySheet() const;

    // Shows the sheet on the main window filled with one entry of the page (translation
    // lines separated by CR).
    void openModifySheet(const QString& headword, const QString& translation, const QString& keys,
                         const QString& dictionary);
    // A click on a modify-entry link of this result view opens the sheet.
    void followModifyLinks(Select_Clicked_Word* view);

    // Closes every suggestion window (quitting), so that their positions are stored.
    void closeAll();

    // Looks up the recipient, then mails the message made for it, without holding the event
    // loop. Meanwhile the window shows that it is sending: its controls are disabled but
    // Cancel. On success runs sent; otherwise tells the user why and enables the controls
    // again: the window keeps its text. One submission at a time per window.
    void submit(QWidget* window, const SuggestionFields::EntryControls& controls, const QString& agentComment,
                std::function<SuggestionMessage(const QString& recipient)> compose, std::function<void()> sent);
    // Whether the window's submission is under way.
    static bool isSending(const QWidget* window);
    // Ends the window's submission, if one is under way: the lookup is dropped, mail is
    // killed, nothing is reported and the controls are enabled again. True when one was.
    static bool cancelSending(QWidget* window);

private:
    // The quit begins: every submission under way holds the end until it is over.
    void holdQuitForSending();
    // The end is forced: every submission stops, and the terminal says it was not sent.
    void stopSendingForQuit();
    QList<QWidget*> sendingWindows() const;

    SuggestionContext m_context;
    QPointer<NewEntryWD> m_newEntry;
    QPointer<ExampleWD> m_example;
    QPointer<UnfoundWD> m_unfound;
    QPointer<ModifyEntryWD> m_modify;
};
