/*
 * Builds the single About window, in a plain or an attribution variant, from fixed design
 * geometry. DesignFit then adjusts the buttons and grows the window for larger fonts, and the
 * window is centred on the screen area WindowPlace reports. makeInstance picks the variant by
 * edition and is reached through instance(); showAbout only brings that instance to the front.
 * Presses on the UrlNuvrik label are caught by the dialog's event filter and open the site address
 * once siteAddress has accepted it. The window deletes itself on close without quitting the
 * application.
 */
#include "windows/AboutBox.h"

#include "app/AppTypeConst.h"
#include "app/WindowPlace.h"
#include "app/DesignFit.h"
#include "platform/Browser.h"
#include "settings/Locales.h"
#include "windows/CreditsWindow.h"
#include "windows/EISplashScreenWD.h"
#include "windows/WindowServices.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace {
// Fixed publisher notice (not localised).
const char* const kNoticeLine = "Nuvrik Dictionary Software. All rights reserved.";

QLabel* makeLabel(QWidget* parent, const QRect& r, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(r);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A line longer than the label goes on below rather than being cut.
    label->setWordWrap(true);
    return label;
}
} // namespace

AboutBox* AboutBox::makeInstance()
{
    // The Japanese edition gets the subclass with the attribution, other editions the plain
    // window; either is shown at once.
    AboutBox* w = WindowServices::japaneseEdition() ? new AboutBoxNOTourDict : new AboutBox(false);
    w->show();
    return w;
}

void AboutBox::showAbout()
{
    WindowPlace::bringToFront(instance());
}

QString AboutBox::versionLine(const QString& shortVersion)
{
    return QStringLiteral("Version ") + shortVersion;
}

QUrl AboutBox::siteAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

AboutBox::AboutBox(bool withAttribution)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(withAttribution ? QStringLiteral("AboutBoxNOTourDict") : QStringLiteral("AboutBox"));
    // Closing deletes the window. With WA_QuitOnClose off, closing it does not end the application
    // even when it is the last window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    WindowPlace::belongTo(this, WindowPlace::ownerForModal());
    // The attribution variant is 77 pixels taller: 393 against 316.
    const int designHeight = withAttribution ? 393 : 316;
    setFixedSize(517, designHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(12, 11, 494, 229);
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    // The attribution's window always shows the Japanese-English picture.
    const QString edition = withAttribution ? QStringLiteral("je") : WindowServices::get().editionCode;
    if (QPixmap* picture = Edition::of(edition).splash())
        Canvas1->setPixmap(*picture);

    // Parented to the picture, so its position is relative to it: 348,20 in the picture is 360,31
    // in the window.
    UrlNuvrik = new QLabel(Canvas1);
    UrlNuvrik->setObjectName(QStringLiteral("UrlNuvrik"));
    UrlNuvrik->setGeometry(348, 20, 148, 27);
    UrlNuvrik->setFont(QFont(QStringLiteral("Lucida Grande"), 13));
    // The hand cursor over the hot area, the arrow elsewhere.
    UrlNuvrik->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so the dialog's event filter turns a press on it into
    // UrlNuvrik_MouseDown.
    UrlNuvrik->installEventFilter(this);

    QFont small = font();
    // The small font is 85% of the dialog's font; small10 keeps that font but at 10 points.
    small.setPointSizeF(font().pointSizeF() * 0.85);
    QFont small10 = small;
    small10.setPointSize(10);

    QLabel* notice = makeLabel(this, QRect(30, withAttribution ? 273 : 279, 273, 16), QString::fromLatin1(kNoticeLine));
    notice->setFont(small10);
    QLabel* version = makeLabel(this, QRect(30, 241, 287, 20), QString());
    version->setFont(small);
    version->setStyleSheet(QStringLiteral("color: rgb(127,127,127);"));
    // Order matters: text_Open treats index 1 as the version label, and text[2] sets the notice's
    // room below.
    text = {notice, version};
    if (withAttribution) {
        QLabel* attribution = makeLabel(this, QRect(30, 297, 466, 44), Locales::kAboutBoxWDCopryrightTEXT());
        attribution->setFont(small10);
        text.append(attribution);
    }
    for (int i = 0; i < text.size(); ++i) {
        text[i]->setObjectName(QStringLiteral("text%1").arg(i));
        // Only index 1 gets its text here; the other labels keep the text given to makeLabel.
        text_Open(i);
    }

    CreditsBTN = new QPushButton(Locales::kAboutBoxWDcreditsBTN(), this);
    CreditsBTN->setObjectName(QStringLiteral("CreditsBTN"));
    CreditsBTN->setAutoDefault(false);
    OKBTN = new QPushButton(Locales::kAboutBoxWDDefaultBUTTON(), this);
    OKBTN->setObjectName(QStringLiteral("OKBTN"));
    OKBTN->setDefault(true);
    if (withAttribution) {
        CreditsBTN->setGeometry(317, 353, 100, 20);
        OKBTN->setGeometry(428, 353, 68, 20);
    } else {
        CreditsBTN->setGeometry(319, 276, 100, 20);
        OKBTN->setGeometry(430, 276, 68, 20);
    }
    connect(OKBTN, &QPushButton::clicked, this, &AboutBox::OKBTN_Action);
    connect(CreditsBTN, &QPushButton::clicked, this, &AboutBox::CreditsBTN_Action);

    // Texts longer than their design room (a larger interface font) make the window taller.
    DesignFit::widenRowFromRight({OKBTN, CreditsBTN});
    // The notice reads on one line where the window has room: up to the buttons where it shares
    // their row, else as wide as the attribution below it. Past that room it wraps.
    const int noticeRoom = (withAttribution ? text[2]->geometry().right() + 1 : CreditsBTN->x() - 8) - notice->x();
    const QMargins margins = notice->contentsMargins();
    const int oneLine = notice->fontMetrics().horizontalAdvance(notice->text()) + margins.left() + margins.right() +
                        2 * notice->margin() + 1;
    // The notice never narrows below its design width of 273 nor widens past its room. A line
    // needing 300 pixels gets 281 without the attribution and wraps.
    notice->resize(std::min(noticeRoom, std::max(notice->width(), oneLine)), notice->height());
    // The width stays 517, and only the height grows by what growChildren returns.
    setFixedSize(517, designHeight + DesignFit::growChildren(this));

    Event_Open();
    // Centred on the screen of the frontmost window.
    const QRect area = WindowPlace::screenArea(this);
    // With an invalid area the window keeps its default position. Otherwise keepOnScreen pulls the
    // centred position back inside the area.
    if (area.isValid()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(area.center());
        move(DesignFit::keepOnScreen(r.topLeft(), size(), area));
    }
}

void AboutBox::text_Open(int index)
{
    if (index == 1)
        text[1]->setText(versionLine(WindowServices::get().shortVersion));
}

void AboutBox::Event_Open()
{
    const WindowServices& services = WindowServices::get();
    QString title = Locales::kAboutBoxWDTITLE();
    // Only the first "%a" is replaced by the application name; a title without one is used
    // unchanged.
    const int at = title.indexOf(QLatin1String("%a"));
    if (at >= 0)
        title.replace(at, 2, services.applicationName);
    setWindowTitle(title);
}

void AboutBox::OKBTN_Action()
{
    close();
}

void AboutBox::CreditsBTN_Action()
{
    WindowPlace::bringToFront(CreditsWindow::instance());
}

bool AboutBox::UrlNuvrik_MouseDown()
{
    const QUrl site = siteAddress(Locales::OurSiteURL());
    if (!site.isEmpty())
        Browser::openUrl(site);
    // The return value does not matter to the filter, which consumes the press either way.
    return false;
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    // No cancel button: Escape presses nothing.
    if (event->key() == Qt::Key_Escape) {
        // Accepting Escape here keeps QDialog from rejecting, and so closing, the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == UrlNuvrik && event->type() == QEvent::MouseButtonPress) {
        UrlNuvrik_MouseDown();
        // Returning true keeps the label from handling the press itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
