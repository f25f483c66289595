#include "app/WindowPlace.h"
#include "app/DesignFit.h"
#include "platform/KeyboardHolder.h"
#include "platform/PagerActivation.h"
#include "platform/UrgencyHint.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowPlace {

namespace {

QList<QRect> sessionAreas()
{
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen != primary)
            areas.append(screen->availableGeometry());
    return areas;
}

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

// Gives the window flags to the widget and its native window alike, without making a new native
// window (the window keeps its place and its identity on the screen).
void applyFlags(QWidget* w, Qt::WindowFlags flags)
{
    w->overrideWindowFlags(flags);
    if (QWindow* handle = w->windowHandle())
        handle->setFlags(flags);
}

class UnaskedWindow;

// The window opened by the program itself (execUnasked) that is open, if any.
QPointer<UnaskedWindow>& unaskedWindow()
{
    static QPointer<UnaskedWindow> waiting;
    return waiting;
}

// A dialog the program opens by itself, run until it closes. It is a plain window of no one,
// modal to nothing, for its whole life: it keeps input from no window of the program, and no
// window of the program is raised with it (the X window manager stacks a window with the window
// it belongs to). It is mapped refusing the keyboard and marked as not to be activated (a user
// time of 0), so that the window manager's focus for new windows passes it by; once mapped, it
// is stacked anew beneath the window that has the keyboard, in another program or in this one,
// placed so that its title bar shows beside that window of the program.
// Until the user turns to it (a click into it or on its title bar, an activation from a task
// bar, a second start), it asks for attention (the urgency hint) and no key typed into it acts:
// where the window manager hands it the keyboard by itself (the window above it closed), the
// keyboard goes back to the window of the program the user was in. Minimised, it stays open.
class UnaskedWindow : public QObject
{
public:
    UnaskedWindow(QDialog* d, QEventLoop* loop) : QObject(d), m_dialog(d), m_loop(loop)
    {
        d->setAttribute(Qt::WA_ShowWithoutActivating);
        d->winId();
        // The attribute reaches a native window only as it is made: this one may be made already.
        d->windowHandle()->setProperty("_q_showWithoutActivating", true);
        d->windowHandle()->setTransientParent(nullptr);
        d->setWindowModality(Qt::NonModal);
        // The buttons of its title bar stay those it was built with.
        applyFlags(d, (d->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window | Qt::CustomizeWindowHint |
                          Qt::WindowDoesNotAcceptFocus);
        // Its loop ends as it closes; a minimise (a hide by the window system) leaves it open.
        connect(d, &QDialog::finished, loop, &QEventLoop::quit);
        connect(d, &QObject::destroyed, loop, &QEventLoop::quit);
        m_pager = new PagerActivation(d->windowHandle(), this);
        connect(m_pager, &PagerActivation::requested, this, [this] {
            m_pager->take();
            if (m_mapped)
                turnTo();
        });
        m_giveBack.setSingleShot(true);
        connect(&m_giveBack, &QTimer::timeout, this, &UnaskedWindow::giveBack);
        m_userWasIn = QGuiApplication::focusWindow();
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            if (now && now != m_dialog->windowHandle())
                m_userWasIn = now;
        });
        qApp->installEventFilter(this);
    }

    ~UnaskedWindow() override
    {
        if (unaskedWindow() == this)
            unaskedWindow() = nullptr;
    }

    QDialog* dialog() const { return m_dialog; }

    void show()
    {
        unaskedWindow() = this;
        placeBesideTheUsersWindow();
        m_dialog->show();
    }

    // The user turned to the window: it asks no more, takes the keyboard and acts on keys.
    void turnTo()
    {
        m_giveBack.stop();
        if (!m_turned) {
            m_turned = true;
            UrgencyHint::set(m_dialog->windowHandle(), false);
        }
        if (!m_dialog->isMinimized() && QGuiApplication::focusWindow() != m_dialog->windowHandle())
            m_dialog->activateWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWindow* handle = m_dialog->windowHandle();
        const bool own = watched == handle ||
                         (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_dialog);
        if (!own)
            return false;
        switch (event->type()) {
        case QEvent::Hide:
            // Closed or hidden by the program (a minimise's hide comes from the window system).
            if (watched == m_dialog && !event->spontaneous() && m_loop)
                m_loop->quit();
            break;
        case QEvent::ShortcutOverride:
            if (!m_turned) {
                // Taken as the window's own key, so that no shortcut acts on it; then dropped.
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return !m_turned;
        case QEvent::MouseButtonPress:
            if (!m_turned && m_mapped)
                turnTo();
            break;
        case QEvent::FocusIn:
            if (watched == handle && !m_turned && m_mapped)
                handedTheKeyboard();
            break;
        case QEvent::Expose:
            if (watched == handle && !m_mapped && handle->isExposed()) {
                m_mapped = true;
                // Stacked anew as a window the window manager is not to focus: sent into the
                // layer beneath the others and back, it comes back beneath the window that has
                // the keyboard (the window manager mapped it on top, as a new window it did not
                // focus).
                const Qt::WindowFlags flags = m_dialog->windowFlags() & ~Qt::WindowDoesNotAcceptFocus;
                applyFlags(m_dialog, flags | Qt::WindowStaysOnBottomHint);
                applyFlags(m_dialog, flags);
                UrgencyHint::set(handle, true);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The window has the keyboard, the user not having turned to it as far as is known yet.
    void handedTheKeyboard()
    {
        // A task bar's activation comes before the keyboard.
        if (m_pager->take()) {
            turnTo();
            return;
        }
        // A click on its title bar reaches the window manager alone: the pointer is on the frame.
        // The X server says where the pointer is; the toolkit's frame may not be known yet.
        bool onFrame = false;
        bool onWindow = false;
        switch (KeyboardHolder::pointerOn(m_dialog->windowHandle())) {
        case KeyboardHolder::PointerOn::Frame:
            onFrame = true;
            break;
        case KeyboardHolder::PointerOn::Inside:
            onWindow = true;
            break;
        case KeyboardHolder::PointerOn::Elsewhere:
            break;
        case KeyboardHolder::PointerOn::Unknown: {
            const QRect frame = m_dialog->frameGeometry();
            const QPoint pointer = QCursor::pos();
            onWindow = frame.contains(pointer);
            onFrame = onWindow && pointer.y() < m_dialog->geometry().top();
            break;
        }
        }
        if (onFrame) {
            turnTo();
            return;
        }
        // A click into it follows the keyboard (the window manager focuses on the press): the
        // keys wait a moment for it, else the keyboard goes back.
        m_giveBack.start(onWindow ? kPressAfterFocusMs : 0);
    }

    // Back to the window of the program the user was in (or the main one, when it went): the
    // window manager handed the keyboard to this window by itself.
    void giveBack()
    {
        if (m_turned || QGuiApplication::focusWindow() != m_dialog->windowHandle())
            return;
        QWidget* back = nullptr;
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows) {
            if (w == m_dialog || !w->isVisible() || w->isMinimized() || !w->windowHandle())
                continue;
            if (w->windowHandle() == m_userWasIn) {
                back = w;
                break;
            }
            if (!back && w->windowType() == Qt::Window)
                back = w;
        }
        // Given as the window manager gives it: the window stays where it stands among the
        // others (asked of the window manager, it would come up over this one).
        if (back && !KeyboardHolder::giveTo(back->windowHandle()))
            back->activateWindow();
    }

    void placeBesideTheUsersWindow()
    {
        QWidget* beneath = QApplication::activeWindow();
        if (!beneath || beneath == m_dialog || !beneath->isVisible() || beneath->isMinimized())
            return;
        const QMargins frame = DesignFit::frameMargins(m_dialog);
        const QSize outer = m_dialog->size().grownBy(frame);
        const QRect anchor = beneath->frameGeometry();
        const QRect area = screenArea(anchor);
        const QPoint centred = anchor.center() - QPoint(outer.width() / 2, outer.height() / 2);
        const QPoint at = DesignFit::titleBarShown(anchor, outer, std::max(frame.top(), kLeastTitleBar), kGap, area, centred);
        // Its inside's place: the frame is not known to the window system before it maps.
        m_dialog->setGeometry(QRect(at + QPoint(frame.left(), frame.top()), m_dialog->size()));
    }

    // How long a click's press may come after the keyboard it gave.
    static constexpr int kPressAfterFocusMs = 500;
    static constexpr int kLeastTitleBar = 16;
    static constexpr int kGap = 8;

    QDialog* m_dialog;
    QPointer<QEventLoop> m_loop;
    PagerActivation* m_pager = nullptr;
    QTimer m_giveBack;
    QPointer<QWindow> m_userWasIn;
    bool m_mapped = false;
    bool m_turned = false;
};

} // namespace

QRect areaOf(const QRect& frame, const QList<QRect>& areas)
{
    QRect best;
    qint64 bestOverlap = 0;
    for (const QRect& area : areas) {
        const QRect common = area.intersected(frame);
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = area;
        }
    }
    if (bestOverlap > 0)
        return best;
    // Off every screen: the one nearest to the frame's centre.
    const QPoint c = frame.center();
    qint64 bestDistance = -1;
    for (const QRect& area : areas) {
        const qint64 dx = c.x() < area.left() ? qint64(area.left()) - c.x() : c.x() > area.right() ? qint64(c.x()) - area.right() : 0;
        const qint64 dy = c.y() < area.top() ? qint64(area.top()) - c.y() : c.y() > area.bottom() ? qint64(c.y()) - area.bottom() : 0;
        const qint64 distance = dx + dy;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = area;
        }
    }
    return best;
}

QRect screenArea(const QRect& frame)
{
    const QList<QRect> areas = sessionAreas();
    if (frame.isEmpty())
        return areas.isEmpty() ? QRect() : areas.first();
    return areaOf(frame, areas);
}

QRect screenAreaAt(const QPoint& point)
{
    return screenArea(QRect(point, QSize(1, 1)));
}

QRect screenArea(const QWidget* w)
{
    if (w && w->isVisible())
        return screenArea(w->frameGeometry());
    if (w && w->testAttribute(Qt::WA_Moved))
        return screenArea(w->geometry());
    const QWidget* active = QApplication::activeWindow();
    if (active && active != w && active->isVisible())
        return screenArea(active->frameGeometry());
    return screenArea(QRect());
}

void bringToFront(QWidget* w)
{
    if (!w)
        return;
    // Brought to the front for the user (a second start, say): the user turns to it.
    UnaskedWindow* unasked = unaskedWindow();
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
    if (!dialog)
        return QDialog::Rejected;
    QEventLoop loop;
    QPointer<QDialog> guard(dialog);
    QPointer<UnaskedWindow> unasked = new UnaskedWindow(dialog, &loop);
    dialog->setResult(0);
    unasked->show();
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return QDialog::Rejected;
    delete unasked.data();
    return dialog->result();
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
    const UnaskedWindow* unasked = unaskedWindow();
    return unasked && unasked->dialog()->isVisible() ? unasked->dialog() : nullptr;
}

} // namespace WindowPlace
