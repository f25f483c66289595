#include "app/WindowPlace.h"
#include "app/UnaskedWindow.h"
#include "platform/KeyboardHolder.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace WindowPlace {

namespace {

// While a modal window is open, a window it blocks that becomes active (a click into it, say
// just as the modal window comes back from the window manager's minimise) hands the focus back
// to the modal window: the keyboard never rests on a window that takes no keys.
class ModalFocusKeeper : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        static QPointer<ModalFocusKeeper> keeper;
        if (!keeper && qApp) {
            keeper = new ModalFocusKeeper(qApp);
            qApp->installEventFilter(keeper);
            connect(qApp, &QGuiApplication::focusWindowChanged, keeper, &ModalFocusKeeper::focusWindowChanged);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isModal())
            m_modalShown.start();
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
            return false;
        auto* activated = static_cast<QWidget*>(watched);
        QWidget* modal = QApplication::activeModalWidget();
        if (!activated->isWindow() || !modal || modal == activated || !modal->isVisible() ||
            modal->isAncestorOf(activated) || !blocks(modal, activated))
            return false;
        // After the activation at hand is over.
        QTimer::singleShot(0, modal, [modal = QPointer<QWidget>(modal)] {
            if (modal && modal->isVisible() && QApplication::activeModalWidget() == modal &&
                QApplication::activeWindow() != modal)
                bringToFront(modal);
        });
        return false;
    }

private:
    // On X11 a click into the blocked window just as a modal window comes back (restored from
    // the window manager's minimise) can leave no window focused at all: the window manager
    // focuses the clicked window, the toolkit hands that on to the modal window, which is not
    // yet on the screen, and nothing takes it. Then the modal window asks once more. The
    // toolkit's focus window is empty as well when the user went to another program, so the X
    // server is asked whose the keyboard is: the modal window asks only when nothing has it or
    // a window it blocks has it, never when another program has it (nor where that cannot be
    // told).
    void focusWindowChanged(QWindow* now)
    {
        if (now || !m_modalShown.isValid() || m_modalShown.elapsed() > kJustShownMs)
            return;
        QTimer::singleShot(kAskAgainMs, this, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!QGuiApplication::focusWindow() && modal && modal->isVisible() && !modal->isMinimized() &&
                keyboardStrayed(modal))
                bringToFront(modal);
        });
    }

    static constexpr qint64 kJustShownMs = 1000;
    static constexpr int kAskAgainMs = 150;
    QElapsedTimer m_modalShown;

    // Whether the keyboard is with nothing, or with a window of the program that modal blocks.
    static bool keyboardStrayed(const QWidget* modal)
    {
        const KeyboardHolder::Holder holder = KeyboardHolder::current();
        if (holder.kind == KeyboardHolder::Kind::Nobody)
            return true;
        if (holder.kind != KeyboardHolder::Kind::Program)
            return false;
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (const QWidget* w : windows)
            if (w->windowHandle() == holder.window)
                return w != modal && !modal->isAncestorOf(w) && blocks(modal, w);
        return false;
    }

    // Whether the modal window keeps input from window.
    static bool blocks(const QWidget* modal, const QWidget* window)
    {
        if (modal->windowModality() == Qt::ApplicationModal)
            return true;
        // Window-modal: its own window and that window's ancestors.
        for (const QWidget* w = modal->parentWidget(); w; w = w->parentWidget())
            if (w->window() == window)
                return true;
        return false;
    }
};

} // namespace

void bringToFront(QWidget* w)
{
    if (!w)
        return;
    // Brought to the front for the user (a second start, say): the user turns to it.
    UnaskedWindow* unasked = UnaskedWindow::current();
    if (unasked && unasked->dialog() == w) {
        showInFront(w);
        unasked->turnTo();
        return;
    }
    showInFront(w);
    w->activateWindow();
}

void showInFront(QWidget* w)
{
    if (!w)
        return;
    QWindow* handle = w->windowHandle();
    const bool hiddenAfterShown = !w->isVisible() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (hiddenAfterShown && handle && handle->handle() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // On X11 a window minimised by the program keeps the hint to start as an icon after the
        // window manager restored it: mapped again, it would come back minimised. Hidden, it
        // comes back as a new native window, which starts as a normal one.
        handle->destroy();
    }
    if (w->windowState() & Qt::WindowMinimized)
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    else if (handle && (handle->windowStates() & Qt::WindowMinimized))
        handle->setWindowStates(handle->windowStates() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
}

int execUnasked(QDialog* dialog)
{
    return UnaskedWindow::exec(dialog);
}

void belongTo(QWidget* window, QWidget* owner)
{
    if (!window)
        return;
    ModalFocusKeeper::install();
    window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (owner)
        owner = owner->window();
    if (!owner || owner == window || !owner->windowHandle())
        return;
    // A window with a parent widget belongs to the parent's window already.
    if (window->parentWidget() && window->parentWidget()->window() == owner)
        return;
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

QWidget* ownerForModal()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QList<QWidget*> all = QApplication::topLevelWidgets();
    for (QWidget* w : all) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && !w->isMinimized() && (type == Qt::Window || type == Qt::Dialog))
            return w;
    }
    return nullptr;
}

QWidget* frontModal()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const UnaskedWindow* unasked = UnaskedWindow::current();
    return unasked && unasked->dialog()->isVisible() ? unasked->dialog() : nullptr;
}

} // namespace WindowPlace
