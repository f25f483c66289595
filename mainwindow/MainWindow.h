#pragma once

#include "dictionary/EntryList.h"
#include "dictionary/PageHistory.h"
#include "dictionary/SearchWindow.h"
#include "mainwindow/MainWindowRules.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

class BusyIndicator;
class EIdb;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;
class SafePopupMenu;
class SearchThread;
class SelectAllEditField;
class Select_Clicked_Word;

// The lookup window: search row, result view, status line, links panel and toolbar.
// One instance per run (instance()); closing it only hides it. Every control carries its
// design name as objectName.
class MainWindow : public QMainWindow, public SearchWindow
{
    Q_OBJECT
public:
    // The one window, made (with its controls, not yet opened) when none exists.
    static MainWindow* instance();
    // The window when it exists, else nullptr.
    static MainWindow* existing();
    // Destroys the window (end of the run, tests).
    static void destroyInstance();

    ~MainWindow() override;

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
    void Event_Resized();
    void CheckMinSize();
    void CheckExpandCollapseStatus();

    // --- Search row ------------------------------------------------------------------------
    void kindOfSearchPOP_Open();
    void FindBTN_Action();
    void doSearchClipboard();
    bool _MENUEditFindClipboard_Action();
    // Starts the lookup task (one lookup at a time; a request while one runs is dropped).
    void startLookup();

    // --- Dictionary chooser ----------------------------------------------------------------
    void updateChooseDictFilePOP();
    void setChooseFileDictPopSelection();
    void chooseDictFilePOP_Change();
    QList<MainWindowRules::ChooserRow> chooserRows() const { return m_chooserRows; }

    // --- History and toolbar ---------------------------------------------------------------
    enum class Arrow { Back = 0, Forward = 1 };
    void setArrowItem(Arrow arrow, bool available);
    void ToolbarDict_Open();
    void ToolbarDict_Action(QAction* item);
    // Appends the page now shown (search field, status line, entry list) with its text and
    // Base64 style block, then updates the arrows.
    void addHistoryPage(const QByteArray& pageText, const QByteArray& styleBase64);
    void goBack();
    void goForward();
    // The toolbar item by name ("RecentSx", "RecentDx", "SpeakBTN", ...), or nullptr.
    QAction* toolbarItem(const QString& name) const;

    // --- Links panel -----------------------------------------------------------------------
    // Open of label index (0 the status line, 1 to 12 the link labels).
    void AbbreviationsTEXT_Open(int index);
    bool linksPanelOpen() const;
    // The triangle's action: opens or closes the links panel and moves the window's height
    // by the three link rows.
    void AbbreviationsTRIANGLE_Action();
    // Sets the panel's state without moving the window (restoring a saved geometry).
    void setLinksPanelState(bool open);

    // --- SearchWindow ----------------------------------------------------------------------
    QString searchFieldText() const override;
    int kindOfSearch() const override;
    void setKindOfSearch(int row) override;
    QList<int> selectedDictionaries() const override;
    QString resultFontName() const override;
    int resultFontSize() const override;
    void SearchArrowsManager(bool busy) override;
    void setAvoidClickWord(bool avoid) override;
    void setFound(int displayed, int total) override;
    QString statusLineText() const override;
    void setResultTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock) override;
    bool resultViewIsEmpty() const override;
    void clearResultView() override;
    EntryList cParallela() const override { return m_cParallela; }
    void setCParallela(const EntryList& list) override { m_cParallela = list; }
    PageHistory& history() override { return m_history; }
    void historyChanged() override;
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
    bool NoChooseDictPOPTriggerActions = false;
    bool NOsearch = false;

    // --- Controls --------------------------------------------------------------------------
    QWidget* controlGROUP = nullptr;
    QLabel* AbbreviationsTEXT[13] = {};
    Select_Clicked_Word* MainFLD = nullptr;
    SelectAllEditField* FindWordFLD = nullptr;
    QComboBox* kindOfSearchPOP = nullptr;
    SafePopupMenu* chooseDictFilePOP = nullptr;
    QLabel* text[2] = {};
    QToolButton* AbbreviationsTRIANGLE = nullptr;
    BusyIndicator* WorkingARROWS = nullptr;
    QPushButton* FindBTN = nullptr;
    QToolBar* ToolbarDict = nullptr;
    SearchThread* theSearchTHREAD = nullptr;

    // Height of the menu bar and toolbar above the content area.
    int chromeHeight() const;
    // The content area (below the toolbar).
    QWidget* contentArea() const { return m_content; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow();
    void Layout();
    void _CreateControls0();
    void AddMenuHandlers();
    void restoreGeometryFromPrefs();
    QRect availableScreenArea() const;
    void fitFrameOnScreen();

    static QPointer<MainWindow> s_instance;

    QWidget* m_content = nullptr;
    EntryList m_cParallela;
    PageHistory m_history;
    QList<MainWindowRules::ChooserRow> m_chooserRows;
    bool m_opened = false;
    bool m_quitting = false;
    bool m_panelOpen = true;
};
