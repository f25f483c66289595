#include "app/KeyboardHandBack.h"
#include "platform/KeyboardHolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

std::unique_ptr<QKeyEvent> copyOf(const QKeyEvent* key)
{
    auto copy = std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                            key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                            key->isAutoRepeat(), key->count(), key->device());
    copy->setTimestamp(key->timestamp());
    return copy;
}

bool isWindowOrDialog(const QWindow* w)
{
    return w->type() == Qt::Window || w->type() == Qt::Dialog;
}

// A window the keyboard can go back to as closing goes.
bool usable(const QWindow* w, const QWindow* closing)
{
    return w && w != closing && w->isVisible() && w->handle() && !(w->windowStates() & Qt::WindowMinimized) &&
           !(w->flags() & Qt::WindowDoesNotAcceptFocus) && isWindowOrDialog(w);
}

} // namespace

void KeyboardHandBack::install()
{
    static QPointer<KeyboardHandBack> handBack;
    if (handBack || !qGuiApp)
        return;
    handBack = new KeyboardHandBack(qGuiApp);
    qGuiApp->installEventFilter(handBack);
    KeyboardHolder::watchTurnsPassedOn();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, handBack, &KeyboardHandBack::focusWindowChanged);
    if (QWindow* now = QGuiApplication::focusWindow())
        handBack->focusWindowChanged(now);
}

bool KeyboardHandBack::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (event->spontaneous() && watched->isWindowType())
            m_lastActTime = static_cast<QInputEvent*>(event)->timestamp();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->spontaneous())
            m_lastActTime = key->timestamp();
        if (window->isVisible()) {
            // Keys typed earlier come first (those passed on here are the earlier ones).
            if (event->spontaneous() && !m_held.empty())
                deliverHeld(window);
            return false;
        }
        // The toolkit tries no shortcut for a window that is not on the screen: the key goes on
        // whole, shortcuts and all.
        passOn(key);
        return true;
    }
    default:
        return false;
    }
}

void KeyboardHandBack::focusWindowChanged(QWindow* now)
{
    if (!now) {
        // Keys held for the program's next window are kept only while the keyboard is on its way
        // to one of them (the X server says where it is).
        if (KeyboardHolder::current().kind != KeyboardHolder::Kind::Program) {
            m_held.clear();
            m_passedDown.clear();
        }
        return;
    }
    m_userWasIn.removeAll(now);
    m_userWasIn.removeAll(nullptr);
    m_userWasIn.prepend(now);
    connect(now, &QWindow::visibleChanged, this, &KeyboardHandBack::visibilityChanged, Qt::UniqueConnection);
    if (now->isVisible())
        deliverHeld(now);
}

void KeyboardHandBack::visibilityChanged(bool visible)
{
    // Emitted as the window starts to go, before it leaves the screen.
    auto* closing = qobject_cast<QWindow*>(sender());
    if (visible || !closing || closing != QGuiApplication::focusWindow() || !isWindowOrDialog(closing))
        return;
    // The user turned to a window this one blocked after the key that closes it (the program was
    // busy meanwhile), and the toolkit passed that turn on to this window: the turn stands. The
    // keyboard goes there now, and the window manager is asked for it again once this window has
    // gone, after it has answered the turn passed on.
    if (QPointer<QWindow> turned = KeyboardHolder::takeTurnPassedOn(); usable(turned, closing)) {
        // Where the X server has it there already, it goes through this window and back, so that
        // the toolkit, which took the turn for this window's, hears of it.
        if (KeyboardHolder::current().window == turned)
            KeyboardHolder::giveTo(closing);
        KeyboardHolder::giveTo(turned);
        QMetaObject::invokeMethod(
            this, [turned] { if (turned && turned->isVisible()) turned->requestActivate(); }, Qt::QueuedConnection);
        return;
    }
    QWindow* to = windowUserWasIn(closing);
    if (!to)
        return;
    if (!KeyboardHolder::giveTo(to, m_lastActTime))
        to->requestActivate();
}

QWindow* KeyboardHandBack::windowUserWasIn(const QWindow* closing) const
{
    // The window it belongs to.
    if (QWindow* parent = closing->transientParent(); usable(parent, closing))
        return parent;
    // Else the last the user was in.
    for (const QPointer<QWindow>& was : m_userWasIn)
        if (usable(was, closing))
            return was;
    return nullptr;
}

void KeyboardHandBack::passOn(const QKeyEvent* key)
{
    // A release goes on only after its press did.
    if (key->type() == QEvent::KeyRelease) {
        if (!m_passedDown.contains(key->key()))
            return;
        if (!key->isAutoRepeat())
            m_passedDown.removeOne(key->key());
    } else if (!m_passedDown.contains(key->key())) {
        m_passedDown.append(key->key());
    }
    m_held.push_back(copyOf(key));
    QWindow* now = QGuiApplication::focusWindow();
    if (now && now->isVisible())
        deliverHeld(now);
}

void KeyboardHandBack::deliverHeld(QWindow* to)
{
    // Sent as the program's own keys (not the window system's): a key press so sent goes through
    // the shortcuts first. One at a time: a key may move the keyboard on (a window it opens runs
    // its own loop), and the keys after it then go where the keyboard is.
    const QPointer<QWindow> target(to);
    while (!m_held.empty() && target && target->isVisible()) {
        const std::unique_ptr<QKeyEvent> key = std::move(m_held.front());
        m_held.pop_front();
        QCoreApplication::sendEvent(target, key.get());
    }
}
