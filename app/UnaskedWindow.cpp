#include "app/UnaskedWindow.h"
#include "app/DesignFit.h"
#include "app/ScreenArea.h"
#include "platform/KeptOver.h"
#include "platform/KeyboardHolder.h"
#include "platform/UrgencyHint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QWindow>

namespace {

// Gives the window flags to the widget and its native window alike, without making a new native
// window (the window keeps its place and its identity on the screen).
void applyFlags(QWidget* w, Qt::WindowFlags flags)
{
    w->overrideWindowFlags(flags);
    if (QWindow* handle = w->windowHandle())
        handle->setFlags(flags);
}

QPointer<UnaskedWindow>& openWindow()
{
    static QPointer<UnaskedWindow> open;
    return open;
}

// A button that does not act yet looks as it will once it acts (a greyed button reads as a
// broken window); it stays disabled, so that no click presses it. Back in use, it takes its
// window's colours again.
void looksReady(QAbstractButton* b, bool waiting)
{
    if (!waiting) {
        b->setPalette(QPalette());
        return;
    }
    QPalette palette = b->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Disabled, r, palette.brush(QPalette::Active, r));
    }
    b->setPalette(palette);
}

constexpr int kLeastTitleBar = 16;
constexpr int kGap = 8;

} // namespace

int UnaskedWindow::exec(QDialog* dialog)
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

UnaskedWindow* UnaskedWindow::current()
{
    return openWindow();
}

UnaskedWindow::UnaskedWindow(QDialog* d, QEventLoop* loop) : QObject(d), m_dialog(d), m_loop(loop)
{
    m_clock.start();
    d->setAttribute(Qt::WA_ShowWithoutActivating);
    d->winId();
    // The attribute reaches a native window only as it is made: this one may be made already.
    d->windowHandle()->setProperty("_q_showWithoutActivating", true);
    d->windowHandle()->setTransientParent(nullptr);
    d->setWindowModality(Qt::NonModal);
    // The buttons of its title bar are those it was built with, less maximise: its size is fixed.
    Qt::WindowFlags flags = (d->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window | Qt::CustomizeWindowHint |
                            Qt::WindowDoesNotAcceptFocus;
    flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
    applyFlags(d, flags);
    // Its loop ends as it closes; a minimise (a hide by the window system) leaves it open.
    connect(d, &QDialog::finished, loop, &QEventLoop::quit);
    connect(d, &QObject::destroyed, loop, &QEventLoop::quit);
    m_acting.setSingleShot(true);
    connect(&m_acting, &QTimer::timeout, this, &UnaskedWindow::showWhetherItActs);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &UnaskedWindow::focusWindowChanged);
    qApp->installEventFilter(this);
}

UnaskedWindow::~UnaskedWindow()
{
    if (openWindow() == this)
        openWindow() = nullptr;
}

void UnaskedWindow::show()
{
    openWindow() = this;
    // Beside the window the user is in, clear of the program's other windows where there is room;
    // the frame is not known to the window system before the window maps, so the inside's place
    // is set. With the keyboard in no window of the program, only a place clear of them all is
    // taken; else the window system's.
    QWidget* beside = QApplication::activeWindow();
    if (beside == m_dialog || (beside && (!beside->isVisible() || beside->isMinimized())))
        beside = nullptr;
    QList<QRect> others;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows)
        if (w != m_dialog && w != beside && w->isVisible() && !w->isMinimized() &&
            (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool))
            others.append(DesignFit::frameOf(w));
    const QMargins frame = DesignFit::frameMargins(m_dialog);
    const QSize outer = m_dialog->size().grownBy(frame);
    std::optional<QPoint> at;
    if (beside) {
        const QRect anchor = DesignFit::frameOf(beside);
        const DesignFit::BesideOrOver place = DesignFit::besideOrOver(
            anchor, outer, std::max(frame.top(), kLeastTitleBar), kGap, ScreenArea::screenArea(anchor), others);
        m_over = place.over;
        if (m_over)
            m_cameOver = beside->windowHandle();
        at = place.at;
    } else if (!others.isEmpty()) {
        at = DesignFit::clearOfAll(others, outer, kGap, ScreenArea::screenArea(others.first()));
    }
    if (at)
        m_dialog->setGeometry(QRect(*at + QPoint(frame.left(), frame.top()), m_dialog->size()));
    showWhetherItActs();
    m_dialog->show();
}

void UnaskedWindow::mapped()
{
    m_mapped = true;
    QWindow* handle = m_dialog->windowHandle();
    const Qt::WindowFlags flags = m_dialog->windowFlags() & ~Qt::WindowDoesNotAcceptFocus;
    if (m_over) {
        // Nowhere beside the window that has the keyboard would its title bar show: it stays
        // over that window (raised, without the keyboard), never wholly hidden beneath it.
        applyFlags(m_dialog, flags);
        handle->raise();
    } else {
        // Stacked anew as a window the window manager is not to focus: sent into the layer
        // beneath the others and back, it comes back beneath the window that has the keyboard
        // (the window manager mapped it on top, as a new window it did not focus).
        applyFlags(m_dialog, flags | Qt::WindowStaysOnBottomHint);
        applyFlags(m_dialog, flags);
    }
    if (!m_delay.acts(m_clock.elapsed()))
        ask(true);
}

void UnaskedWindow::ask(bool asks)
{
    m_asks = asks;
    UrgencyHint::set(m_dialog->windowHandle(), asks);
    // Over the window it came over, the window manager keeps it over that window until the user
    // turned to it: a click into that window leaves it in sight.
    if (m_cameOver)
        KeptOver::set(m_dialog->windowHandle(), asks ? m_cameOver.data() : nullptr);
}

void UnaskedWindow::turnTo()
{
    if (!m_dialog->isMinimized() && QGuiApplication::focusWindow() != m_dialog->windowHandle())
        m_dialog->activateWindow();
}

bool UnaskedWindow::acts() const
{
    return m_delay.acts(m_clock.elapsed());
}

void UnaskedWindow::focusWindowChanged(QWindow* now)
{
    if (now && now == m_dialog->windowHandle())
        m_delay.keyboardIn(m_clock.elapsed());
    else
        m_delay.keyboardOut();
    showWhetherItActs();
}

void UnaskedWindow::showWhetherItActs()
{
    const qint64 now = m_clock.elapsed();
    const bool acting = m_delay.acts(now);
    const QList<QAbstractButton*> buttons = m_dialog->findChildren<QAbstractButton*>();
    if (acting) {
        m_acting.stop();
        for (const QPointer<QAbstractButton>& b : std::as_const(m_disabled))
            if (b) {
                b->setEnabled(true);
                looksReady(b, false);
            }
        m_disabled.clear();
        if (m_focusBefore && m_focusBefore->window() == m_dialog)
            m_focusBefore->setFocus();
        m_focusBefore = nullptr;
        if (m_asks)
            ask(false);
        return;
    }
    if (m_delay.hasKeyboard())
        m_acting.start(int(m_delay.left(now)));
    else
        m_acting.stop();
    if (!m_focusBefore)
        m_focusBefore = m_dialog->focusWidget();
    for (QAbstractButton* b : buttons) {
        if (b->isEnabled()) {
            b->setEnabled(false);
            looksReady(b, true);
            m_disabled.append(b);
        }
    }
}

bool UnaskedWindow::eventFilter(QObject* watched, QEvent* event)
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
        if (!acts()) {
            // Taken as the window's own key, so that no shortcut acts on it; then dropped.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (!acts())
            return true;
        break;
    case QEvent::Expose:
        if (watched == handle && !m_mapped && handle->isExposed())
            mapped();
        break;
    default:
        break;
    }
    return false;
}
