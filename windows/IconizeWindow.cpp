/*
 * The mini window: a frameless tool window floating above all others and showing the edition's
 * application picture cut to its mask, standing in for the hidden main window. iconize fetches the
 * single instance, which makeInstance builds by running Event_Open before the first show, and asks
 * WindowServices to hide the main window. Event_Open sizes and shapes the window from the picture
 * and places it from stored preferences or a bottom-right default. A click or a plain Return,
 * Enter or Space shows the main window and closes this one; closeEvent stores the place and
 * releases the instance.
 */
#include "windows/IconizeWindow.h"

#include "app/AppTypeConst.h"
#include "app/WindowPlace.h"
#include "app/Catalogue.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "windows/WindowServices.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {
// Size used until a picture is found; without one the window keeps it.
constexpr int kDesignWidth = 212;
constexpr int kDesignHeight = 156;

QString key(const char* k)
{
    return QString::fromLatin1(k);
}
} // namespace

IconizeWindow* IconizeWindow::makeInstance()
{
    auto* w = new IconizeWindow;
    // Before show, so the first appearance already has its size, shape and place.
    w->Event_Open();
    w->show();
    return w;
}

void IconizeWindow::iconize()
{
    IconizeWindow* w = instance();
    w->show();
    w->raise();
    // WindowServices may leave hideMainWindow unset; then the main window stays.
    if (const auto& hide = WindowServices::get().hideMainWindow)
        hide();
    // The keyboard comes with it from the main window, for Return and Space.
    w->activateWindow();
}

IconizeWindow::IconizeWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("IconizeWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QGuiApplication::applicationDisplayName());   // shown only in window lists
    setMinimumSize(64, 64);
    resize(kDesignWidth, kDesignHeight);
}

QPixmap* IconizeWindow::backdrop(const QString& editionCode)
{
    const Edition& edition = Edition::of(editionCode);
    QPixmap* picture = edition.applicationIcon();
    QPixmap* mask = edition.applicationMask();
    // A picture without a mask is returned as it is, unshaped.
    if (picture && mask)
        Catalogue::applyMask(picture, mask);
    return picture;
}

QPoint IconizeWindow::openingPosition(qint32 storedTop, qint32 storedLeft, const QSize& size, const QRect& available)
{
    // Only the top decides; with top 0 or less the stored left is ignored too.
    if (storedTop > 0)
        return QPoint(storedLeft, storedTop);
    // Available area (0,0,1920,1040) and size 212x156 give top 1040-156-150 = 734 and left
    // 1920-212-5 = 1703.
    const int top = available.height() - size.height() + available.top() - 150;
    const int left = available.width() - size.width() + available.left() - 5;
    return QPoint(left, top);
}

void IconizeWindow::Event_Open()
{
    const WindowServices& services = WindowServices::get();
    if (QPixmap* picture = backdrop(services.editionCode)) {
        m_picture = *picture;
        setFixedSize(m_picture.size());
        // The pixmap's own mask cuts the window to the picture's outline, so clicks outside the
        // shape do not reach it.
        if (!m_picture.mask().isNull())
            setMask(m_picture.mask());
    }
    // Without preferences both read 0, which picks the default place.
    const qint32 top = services.prefs ? services.prefs->getIntValue(key(PrefKeys::ICONtop)) : 0;
    const qint32 left = services.prefs ? services.prefs->getIntValue(key(PrefKeys::ICONleft)) : 0;
    // On the screen of the main window it stands for.
    move(openingPosition(top, left, size(), WindowPlace::screenArea(QApplication::activeWindow())));
    if (services.miniWindowOpened)
        services.miniWindowOpened();
}

bool IconizeWindow::Event_MouseDown()
{
    // Showing the main window activates it, which brings the program to the front.
    if (const auto& show = WindowServices::get().showMainWindow)
        show();
    close();
    // Both callers here ignore the result.
    return false;
}

void IconizeWindow::Event_Close()
{
    if (NuvrikPrefs* prefs = WindowServices::get().prefs) {
        // y goes to ICONtop and x to ICONleft; a window saved at y 0 reopens at the default place.
        prefs->setValue(key(PrefKeys::ICONtop), qint32(y()));
        prefs->setValue(key(PrefKeys::ICONleft), qint32(x()));
    }
}

void IconizeWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    Event_MouseDown();
}

void IconizeWindow::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter carries the keypad modifier, so that modifier alone still counts as plain.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Event_MouseDown();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IconizeWindow::closeEvent(QCloseEvent* event)
{
    // A close event may come more than once; the place is written only the first time.
    if (!m_closed) {
        m_closed = true;
        Event_Close();
    }
    // Releasing the instance lets the next iconize build a fresh window, since this one is deleted
    // on close.
    releaseInstance(this);
    event->accept();
}

void IconizeWindow::paintEvent(QPaintEvent*)
{
    // Without a picture nothing is drawn.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}
