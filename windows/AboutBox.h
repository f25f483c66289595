#pragma once
#include "windows/SingleInstanceWindow.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;

// The About window: the edition's splash picture, the version line, the publisher's notice
// line, a hot area over the picture's top right that opens the publisher's site, Credits...
// and OK. AboutBoxNOTourDict (the Japanese-English build) adds the attribution of the
// dictionary data and is 77 pixels taller. Return presses OK; Escape presses nothing.
class AboutBox : public QDialog, public SingleInstanceWindow<AboutBox>
{
    Q_OBJECT
public:
    // What the About menu item does: the edition's About window, shown and in front.
    static void showAbout();
    // "Version " + the short version.
    static QString versionLine(const QString& shortVersion);
    // The publisher's site as an address the browser may open (http or https only); empty otherwise.
    static QUrl siteAddress(const QString& text);

    // text[0] notice, text[1] version line, text[2] attribution (only with the attribution).
    QList<QLabel*> text;
    QLabel* Canvas1 = nullptr;
    QLabel* UrlNuvrik = nullptr;
    QPushButton* CreditsBTN = nullptr;
    QPushButton* OKBTN = nullptr;

    void OKBTN_Action();
    void CreditsBTN_Action();
    bool UrlNuvrik_MouseDown();

protected:
    friend class SingleInstanceWindow<AboutBox>;
    // Made and shown by instance().
    static AboutBox* makeInstance();
    explicit AboutBox(bool withAttribution);
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void text_Open(int index);
    void Event_Open();
};

// The About window of the Japanese-English build, with the attribution of its dictionary data.
class AboutBoxNOTourDict : public AboutBox
{
    Q_OBJECT
public:
    AboutBoxNOTourDict() : AboutBox(true) {}
};
