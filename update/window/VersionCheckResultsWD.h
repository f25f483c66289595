#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The update window: announces a newer version with its title and text (both shown as
// plain text, bounded as UpdateNotice says) beside an alternating icon. Download opens the
// address (http and https only), Later closes, Disable Checking opens the preferences window
// on its Update pane.
class VersionCheckResultsWD : public QDialog
{
    Q_OBJECT
public:
    // Builds and fills the window; present() or exec() shows it.
    VersionCheckResultsWD(const QString& url, const QString& title, const QString& text, QWidget* parent = nullptr);

    // Builds a window and shows it, modally when asked for; returns when it has closed. Not
    // asked for (the daily check's offer), it is modal to nothing, leaves the keyboard wherever
    // it is and asks for attention instead, until the user turns to it
    // (WindowPlace::execUnasked); a window asked for meanwhile takes its place.
    static void present(const QString& url, const QString& title, const QString& text, bool asked = true);

    // What Disable Checking runs besides closing the window: open the preferences window on
    // its Update pane. Unset (the default) it only closes. Returns the previous opener.
    static std::function<void()> setPreferencesOpener(std::function<void()> opener);

    // Width of Disable Checking in an interface language (its caption is longer in some).
    static int disableButtonWidth(const QString& interfaceLanguage);

    static constexpr int kIconPeriodMs = 2500;

    QString updateURL;   // the address Download opens; empty: none

    QPushButton* VersChecResWDdisableBTN = nullptr;
    QPushButton* VersChecResWDcancBTN = nullptr;
    QPushButton* VersChecResWDokBTN = nullptr;
    QLabel* UpdateLABEL = nullptr;
    QPlainTextEdit* UpdateTEXT = nullptr;
    QLabel* Canvas1 = nullptr;
    QTimer* Timer1 = nullptr;

    void VersChecResWDokBTN_Action();
    void VersChecResWDcancBTN_Action();
    void VersChecResWDdisableBTN_Action();
    void Timer1_Action();

private:
    const QPixmap* m_shown = nullptr;
};
