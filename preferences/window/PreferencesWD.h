#pragma once
#include "windows/SingleInstanceWindow.h"

#include <QDialog>
#include <QPointer>
#include <QList>
#include <functional>
#include <memory>

class AccKeyActionStaticText;
class NuvrikPrefs;
class QAction;
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolBar;
class QuitControl;
class RepeatingTimer;
class SpeechChannel;
class SpeechSynthesizer;
class UpdateChecks;
class VersionCheckClass;

// What the preferences window uses of the rest of the program, handed in by start-up.
struct PreferencesServices
{
    NuvrikPrefs* prefs = nullptr;
    QString applicationName;
    // The interface language's English name ("English"); lower-cased it names the version
    // file's section that Check Now reads.
    QString interfaceLanguage = QStringLiteral("English");
    RepeatingTimer* checkTimer = nullptr;        // the daily check's timer
    UpdateChecks* updateChecks = nullptr;        // makes Check Now's checker, stamps the last check
    bool* updateCheckInProgress = nullptr;       // shared by every update check
    // The owner of the program's end: when a quit begins, a running check is dropped and the
    // window closes.
    QuitControl* quit = nullptr;
    // Shows the update window modally with an offer; returns when it has closed.
    std::function<void(const QString& url, const QString& title, const QString& text)> showUpdate;
    // Speech: the synthesiser (nullptr without speech) and the main window's channel.
    SpeechSynthesizer* speech = nullptr;
    std::function<SpeechChannel*()> mainChannel;
    std::function<void(std::unique_ptr<SpeechChannel>)> setMainChannel;
};


// The preferences window: General (result font and size), Speech (voice, rate, Try) and
// Update (automatic checking, Check Now) panes under a toolbar, and Restore Initial Settings,
// Cancel and OK. Every opening builds it afresh from the store; OK stores and applies, Cancel
// (or Escape, or the title bar's close) stores nothing. While Check Now runs the window
// cannot be closed, except by the program's end, which drops the check.
class PreferencesWD : public QDialog, public SingleInstanceWindow<PreferencesWD>
{
    Q_OBJECT
public:
    static void setServices(PreferencesServices services);
    static const PreferencesServices& services();

    // The Preferences menu item: the window, modal, on the pane of the last OK; returns when
    // it has closed.
    static void showPreferences();
    // Disable Checking in the update window: the window (built when none is open) shown
    // without waiting, on its Update pane.
    static void showUpdatePane();

    ~PreferencesWD() override;

    // Controls (named as the rest of the program refers to them).
    QToolBar* PrefToolbar = nullptr;
    QList<QAction*> toolbarButtons;   // "General", "Speech", "Update"
    QStackedWidget* Panel = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* CancelBTN = nullptr;
    QPushButton* SaveBTN = nullptr;
    // General
    QList<AccKeyActionStaticText*> AccKeyTEXT;
    QComboBox* FontsPOPUP = nullptr;
    QComboBox* SizePOPUP = nullptr;
    QLabel* PreviewTEXT = nullptr;
    // Speech
    QListWidget* SpeechVoicesLIST = nullptr;
    QSlider* SpeechSpeedSLIDE = nullptr;
    QWidget* SpeechSpeedNOTCH = nullptr;
    QPushButton* TryBTN = nullptr;
    // Update
    QCheckBox* AllowCHK = nullptr;
    QPushButton* CheckBTN = nullptr;
    QLabel* LastCheckTEXT = nullptr;
    QProgressBar* ChasingArrows1 = nullptr;

    int page() const;
    void setPage(int page);
    bool checking() const { return m_checking; }
    // Try's channel (nullptr before the first Try and after a refused one).
    SpeechChannel* TestVoice() const { return m_testVoice.get(); }
    VersionCheckClass* UpdateCheck() const { return m_updateCheck; }
    // The family the result view draws with for a font name (Qt falls back when it is missing).
    static QString resolvedFamily(const QString& fontName);
    static constexpr int kWidth = 643;
    static constexpr int kHeight = 313;

    // Handlers.
    void PrefToolbar_Action(QAction* button);
    void Panel_Change();
    void UpdateTextPreview();
    // The preview box sized to its text at the chosen size.
    void fitPreview();
    void LoadInitialSpeechPref();
    void TryBTN_Action();
    void RefreshControls();
    void CheckBTN_Action();
    void UpdateCheck_CallError(int code);
    void UpdateCheck_CallUpdateAvailable();
    void RestoreButton_Action();
    void CancelBTN_Action();
    void SaveBTN_Action();
    // The program ends: the check (if one runs) is dropped and the window closes, storing nothing.
    void endForQuit();

public slots:
    void reject() override;
    void done(int result) override;

protected:
    friend class SingleInstanceWindow<PreferencesWD>;
    PreferencesWD();
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The keys that choose a pane, wherever the focus is in the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void PrefToolbar_Open();
    void RestoreButton_Open();
    void SetupBindings();
    void Event_Open();
    void setChecking(bool on);
    void pushPageButton();
    // Shows another pane from the keyboard: the focus, if it was on the pane left, goes to
    // the new pane's first control.
    void choosePageByKey(int page);
    QWidget* pageButton(int page) const;
    // The pane a key asks for, as in a tabbed dialog, or -1: Ctrl+Tab and Ctrl+Page Down the
    // next one, Ctrl+Shift+Tab and Ctrl+Page Up the previous one (round the row); on the pane
    // row's button (onRow), the arrow keys the one beside it (no further than the row's ends).
    int paneForKey(const QKeyEvent* key, bool onRow) const;
    void fitVoiceList();
    void putBackTimer();

    QList<QWidget*> m_speedColumn;   // the Speech pane's controls right of the voice list
    std::unique_ptr<SpeechChannel> m_testVoice;
    VersionCheckClass* m_updateCheck = nullptr;
    bool m_checking = false;
    QPointer<QWidget> m_focusBeforeCheck;   // where the focus goes back when the check ends
    bool m_timerChanged = false;
    // The font the user chose (a row of the list, or the initial font by Restore); "" while the
    // list shows the stored font, or only what stands in for it, OK keeps the stored one.
    QString m_chosenFont;
};
