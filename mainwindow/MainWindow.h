#pragma once

#include "dictionary/EntryList.h"
#include "dictionary/SearchWindow.h"
#include "links/LinksPanel.h"
#include "mainwindow/MainWindowRules.h"
#include "platform/FolderHandle.h"
#include "windows/SingleInstanceWindow.h"

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>

class AppTypeConst;
class DictionaryChooser;
class SpeechChannel;
class SpeechOutput;
class EIdb;
class HistoryToolbar;
class LookupForm;
class LookupTask;
class Menu;
class NuvrikPrefs;
class QLabel;
class Select_Clicked_Word;

// The lookup window: the lookup form, the dictionary chooser, the result view with its status
// line, the links panel and the history toolbar, each a part of its own. One instance per run
// (instance()); closing it hides it, or ends the program when no other window would remain.
// Every control carries its design name as objectName.
class MainWindow : public QMainWindow, public SingleInstanceWindow<MainWindow>, public SearchWindow, public LinksPanelHost
{
    Q_OBJECT
public:
    ~MainWindow() override;

    // What start-up hands the window before it opens (not owned; they outlive the window).
    struct Services
    {
        NuvrikPrefs* prefs = nullptr;
        const AppTypeConst* edition = nullptr;
        QString databasePath;
        // Per-edition support folder (holds the saved start-up page and the link pages).
        QString supportFolder;
        // That folder as start-up holds it open (nullptr: the folder at supportFolder when the
        // services are set). The page and the link pages are read, written and cleaned up in
        // that very folder alone, wherever its path leads meanwhile.
        const FolderHandle* heldSupportFolder = nullptr;
    };
    void setServices(const Services& services);

    // --- Life cycle ------------------------------------------------------------------------
    // Shows the window and brings it to the front; the first call opens it (Event_Open) first.
    // False when the opening failed (the dictionary could not be opened; already reported).
    bool Show();
    bool isOpened() const { return m_opened; }
    // Opens the window: title, database, history, lookup task, kind of match, geometry.
    // False (with a message) when the database cannot be opened.
    bool Event_Open();
    // Every close: stores the geometry; when not quitting hides the window and returns true
    // (close cancelled).
    bool Event_CancelClose(bool appQuitting);
    // At quit: stores the links panel state and the kind of match; leaves the Window menu.
    void Event_Close();
    // Runs both close events as part of quitting.
    void closeForQuit();
    // Stores what both close events store (place and size, the page once a lookup of this run
    // found entries, the links panel state, the kind of match) from what the window already
    // holds, without touching the display: for an end whose display connection is gone.
    void keepForNextRun();
    // File > Close: when another window of the program stays on the screen, the window hides
    // without its close events; otherwise the program ends through its Quit item. The close
    // box (closeEvent) hides with the close events, then ends the program the same way.
    void closeByUser();
    // No other window of the program (the mini window counts) is on the screen.
    bool closeEndsProgram() const;
    // Chooses Quit; false when the item could not be chosen.
    bool quitProgram();
    void Event_Resized();
    void CheckMinSize();
    void CheckExpandCollapseStatus() override;

    // --- Lookup ----------------------------------------------------------------------------
    void FindBTN_Action();
    void doSearchClipboard();
    // Edit > Find Clipboard.
    bool findClipboardMenuAction();
    // Starts the lookup task (a request while one runs supersedes it).
    void startLookup();

    // --- Dictionary chooser ----------------------------------------------------------------
    // Refills the chooser from the database's dictionaries and shows the current choice.
    void updateChooseDictFilePOP();
    void setChooseFileDictPopSelection();

    // --- History and toolbar ---------------------------------------------------------------
    void ToolbarDict_Action(QAction* item);
    void goBack();
    void goForward();

    // --- Speech ----------------------------------------------------------------------------
    // Speaks the result view's selection, else the query (the Speak item and Edit > Speak).
    void doSpeakText();
    // The speech channel (MainWindow.SpeechVoice): nullptr when speech is unavailable. Setting it
    // enables or disables the Speak item.
    SpeechChannel* SpeechVoice() const;
    void setSpeechVoice(std::unique_ptr<SpeechChannel> channel);

    // --- Saved start-up page ---------------------------------------------------------------
    // Saves the page shown (or the counts alone when the view is empty) as the next start-up page.
    void writeStartup();
    // Shows the saved page, or the edition's default page, and appends it to the history.
    void loadStartup();
    // Edit > Undo: the saved page again.
    bool MenuEditUndoAction();

    // --- Find in the result text (MainWindowFind.cpp) ------------------------------------
    // Edit > Find in Field: caret to the start of the result text, then the find dialog; a
    // beep and no dialog when the result view is empty.
    void openFindFieldWindow();
    // The dialog's Find: selects the first occurrence of text from the character before the
    // selection, or beeps.
    void findField(const QString& text);
    bool MenuEditFindAction();
    // Edit > Find Again: the next occurrence of searchedString after the selection (no wrap),
    // or the dialog when there is no search word.
    bool MenuEditFindAgainAction();

    // --- Links panel -----------------------------------------------------------------------
    // Turns the triangle: opens or closes the links panel and moves the window's height by
    // the three link rows, as a click does.
    void AbbreviationsTRIANGLE_Action();
    // LinksPanelHost
    void CheckMinSize(bool open) override;
    int windowHeight() const override { return height(); }
    void setWindowHeight(int h) override { resize(width(), h); }
    void setPanelOpenFlag(bool open) override;

    // --- Panes ----------------------------------------------------------------------------
    // F6 and Shift+F6: the keyboard to the first control of the next or previous pane (the
    // search field, the result page, the links panel's triangle, the toolbar's first button).
    void moveToPane(bool forward);
    // The pane that holds the keyboard (the search pane, which the chooser and the kind of
    // match belong to, when no other does).
    MainWindowRules::Pane paneWithKeyboard() const;
    // The control the keyboard lands on in pane; nullptr when none there can take it now.
    QWidget* paneStop(MainWindowRules::Pane pane) const;

    // --- SearchWindow ----------------------------------------------------------------------
    QString searchFieldText() const override;
    void setSearchFieldText(const QString& text);
    int kindOfSearch() const override;
    void setKindOfSearch(int row) override;
    QList<int> selectedDictionaries() const override;
    QString resultFontName() const override;
    int resultFontSize() const override;
    QColor hitColor() const override;
    QColor labelColor() const override;
    void SearchArrowsManager(bool busy) override;
    void setAvoidClickWord(bool avoid) override;
    void setFound(int displayed, int total) override;
    QString statusLineText() const override;
    void setResultTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock) override;
    bool resultViewIsEmpty() const override;
    void clearResultView() override;
    EntryList cParallela() const override { return m_cParallela; }
    void setCParallela(const EntryList& list) override { m_cParallela = list; }
    const PageHistory& history() const override;
    // The one path into the history: the page now shown (search field, status line, entry
    // list) with its text and Base64 style block; the arrows follow.
    void addHistoryPage(const QByteArray& pageText, const QByteArray& styleBase64) override;
    void showHistoryPage(bool restoreQuery) override;
    void selectAllSearchField() override;
    void setUndoDone(bool done) override { undoDone = done; }
    void setNOsearch(bool value) override { NOsearch = value; }
    void beep() override;

    // --- State -----------------------------------------------------------------------------
    bool undoDone = false;
    QString searchedString;
    bool IsWindowToExpand = false;
    std::unique_ptr<EIdb> theDatabase;
    int FoundDisplayed = 0;
    int FoundReally = 0;
    bool NOsearch = false;

    // --- Parts and controls ----------------------------------------------------------------
    LookupForm* lookupForm = nullptr;
    DictionaryChooser* chooser = nullptr;
    HistoryToolbar* historyBar = nullptr;
    LinksPanel* linksPanel = nullptr;
    QWidget* controlGROUP = nullptr;
    Select_Clicked_Word* MainFLD = nullptr;
    // The status line under the result view (the links panel's member 0).
    QLabel* statusLine = nullptr;
    LookupTask* lookupTask = nullptr;

    // Height of the menu bar and toolbar above the content area.
    int chromeHeight() const;
    // The content area (below the toolbar).
    QWidget* contentArea() const { return m_content; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The close events' two halves: place, size and page; the links panel and kind of match.
    void keepPlaceAndPage();
    void keepSearchSettings();
    friend class SingleInstanceWindow<MainWindow>;
    void showFindFieldWindow();
    MainWindow();
    void Layout();
    void createControls();
    void AddMenuHandlers();
    // Puts the window's Tab stops in their order (again once the links panel has new stops).
    void orderTabStops();
    void restoreGeometryFromPrefs();
    void applyMinimumHeight(bool panelOpen);
    void fitFrameOnScreen();
    // The inner rectangle wanted, moved (and made smaller where it must) so that the window's
    // frame stays within the available area of its screen.
    QRect fittedWithFrame(const QRect& wanted) const;
    // The restored place is fitted again once the window system has framed the window (its
    // first exposure): only then is the title bar's height known.
    bool m_fitFrameWhenShown = false;
    // The height before the triangle or the toolbar's expand item changed it (until
    // CheckExpandCollapseStatus has kept the window on its screen).
    std::optional<int> m_heightBeforeChange;
    // The size the window had when the toolbar's item made it short: the item gives it back.
    std::optional<QSize> m_sizeBeforeShort;

    Services m_services;
    // The support folder of the services, held open.
    FolderHandle m_supportFolder;
    Menu* m_menu = nullptr;
    QWidget* m_content = nullptr;
    EntryList m_cParallela;
    std::unique_ptr<SpeechOutput> m_speech;
    bool m_opened = false;
    bool m_quitting = false;
};
