/*
 * Records the activation order through an event filter on the whole application. windows() merges
 * that order with Qt's top-level widgets, and hide events queue a single check that emits
 * lastWindowClosed once no listed window is visible.
 */
#include "windows/WindowStack.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

WindowStack* WindowStack::instance()
{
    static QPointer<WindowStack> s;
    // Before a QCoreApplication exists this returns nullptr. The parent deletes the stack with the
    // application, and the QPointer then lets a later call create a new one.
    if (!s && QCoreApplication::instance()) {
        s = new WindowStack;
        s->setParent(QCoreApplication::instance());
    }
    return s;
}

WindowStack::WindowStack()
{
    qApp->installEventFilter(this);
    // A window that was already active before the stack existed would otherwise stay out of the
    // order until it is activated again.
    if (QWidget* active = QApplication::activeWindow())
        activated(active);
}

bool WindowStack::isListedWindow(const QWidget* w)
{
    if (!w || !w->isWindow() || qobject_cast<const QMenu*>(w))
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

bool WindowStack::isFloating(const QWidget* w)
{
    return w && (w->windowType() == Qt::Tool || (w->windowFlags() & Qt::WindowStaysOnTopHint));
}

void WindowStack::activated(QWidget* w)
{
    if (!isListedWindow(w))
        return;
    // This also drops destroyed windows, so each window appears at most once; for example,
    // activating A, then B, then A gives [A, B].
    m_order.removeIf([w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
    m_order.prepend(w);
}

QList<QWidget*> WindowStack::windows() const
{
    QList<QWidget*> list;
    for (const QPointer<QWidget>& p : m_order)
        if (p && p->isVisible() && isListedWindow(p))
            list.append(p);
    // Visible windows that were never activated follow in Qt's order: with order [B, A] and a
    // visible C, the result is [B, A, C].
    const QList<QWidget*> all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isVisible() && isListedWindow(w) && !list.contains(w))
            list.append(w);
    return list;
}

QWidget* WindowStack::frontmost() const
{
    const QList<QWidget*> list = windows();
    return list.isEmpty() ? nullptr : list.first();
}

QWidget* WindowStack::frontNonFloating() const
{
    const QList<QWidget*> list = windows();
    for (QWidget* w : list)
        if (!isFloating(w))
            return w;
    return nullptr;
}

bool WindowStack::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::WindowActivate || type == QEvent::Hide) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (type == QEvent::WindowActivate && w->isWindow())
            activated(w);
        // A minimised window stays visible; a hidden or closed one does not.
        if (type == QEvent::Hide && !m_checkQueued && isListedWindow(w)) {
            // The flag merges several hides into one queued call, which runs after the current
            // event so that a window shown in place of another counts as visible.
            m_checkQueued = true;
            QMetaObject::invokeMethod(this, &WindowStack::checkForLastWindow, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowStack::checkForLastWindow()
{
    m_checkQueued = false;
    if (windows().isEmpty())
        emit lastWindowClosed();
}

QList<QWidget*> WindowStack::othersThan(const QWidget* w) const
{
    // Its own dialogs and sheets hide with it.
    auto belongsTo = [w](const QWidget* other) {
        // The walk starts at other itself, so w is removed from the result too.
        for (const QWidget* p = other; p; p = p->parentWidget())
            if (p == w)
                return true;
        return false;
    };
    QList<QWidget*> list = windows();
    list.removeIf(belongsTo);
    return list;
}
