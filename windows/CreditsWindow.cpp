/*
 * Builds the credits dialog: a white, fixed-size window with a word-wrapped text label and a
 * default OK button that closes it. makeInstance creates and shows it. The constructor lays
 * everything out at design size, lets CreditsTEXT_Open shorten the label, button and window for
 * the Japanese edition, then widens the button row and adds whatever height
 * DesignFit::growChildren reports. Escape is swallowed, so only the button, Return or the close
 * box end it.
 */
#include "windows/CreditsWindow.h"

#include "app/DesignFit.h"
#include "app/WindowPlace.h"
#include "platform/Alerts.h"
#include "settings/Locales.h"
#include "windows/WindowServices.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

CreditsWindow* CreditsWindow::makeInstance()
{
    auto* w = new CreditsWindow;
    w->show();
    return w;
}

CreditsWindow::CreditsWindow()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CreditsWindow"));
    // The object is deleted once closed, and closing it never ends the application even when it is
    // the last window left.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    WindowPlace::belongTo(this, WindowPlace::ownerForModal());
    setWindowTitle(Locales::kCreditsWDtitle());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Design size first; the Japanese-edition step and the growth step both start from these
    // numbers.
    setFixedSize(kWidth, kDesignHeight);

    CreditsTEXT = new QLabel(Alerts::displayText(Locales::kCreditsWDcreditsTEXT()), this);
    CreditsTEXT->setObjectName(QStringLiteral("CreditsTEXT"));
    CreditsTEXT->setGeometry(20, 16, 358, 295);
    CreditsTEXT->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    CreditsTEXT->setWordWrap(true);
    PushButton1 = new QPushButton(Locales::kCreditsWDokBTN(), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(298, 323, 80, 20);
    // As the default button, Return presses it.
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &QWidget::close);
    // Must run before the growth step, so growth is measured on the shortened layout: window 363
    // to 313, label height 295 to 245, button top 323 to 273.
    CreditsTEXT_Open();
    // A text taller than its design room (a larger interface font) makes the window taller.
    DesignFit::widenRowFromRight({PushButton1});
    setFixedSize(width(), height() + DesignFit::growChildren(this));
}

void CreditsWindow::CreditsTEXT_Open()
{
    if (!WindowServices::japaneseEdition())
        return;
    CreditsTEXT->setText(Alerts::displayText(Locales::kCreditsWDcreditsTEXTJE()));
    CreditsTEXT->resize(CreditsTEXT->width(), CreditsTEXT->height() - 50);
    PushButton1->move(PushButton1->x(), PushButton1->y() - 50);
    setFixedSize(width(), height() - 50);
}

void CreditsWindow::keyPressEvent(QKeyEvent* event)
{
    // No cancel button: Escape presses nothing.
    if (event->key() == Qt::Key_Escape) {
        // Accepting it here keeps QDialog from treating Escape as a reject that would close the
        // window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
