/*
 * A QAction whose enabling and action are decided by a list of handlers. When triggered, choose
 * polls again: Event_EnableMenu disables the item, clears the active handler and asks each handler
 * through MenuEnable; a handler whose condition holds claims the item with takeItemWhen, and the
 * last to claim it wins. If that left the item enabled, Event_Action runs the active handler's
 * PerformAction. reportAtBoundary keeps any exception from reaching Qt's event dispatch.
 */
#include "windows/NotifyingMenuItem.h"

#include "windows/DBCModule.h"

using DBCModule::Ensure;
using DBCModule::guarded;
using DBCModule::Require;

bool AbstractMenuHandler::PerformAction(NotifyingMenuItem* item)
{
    return guarded("AbstractMenuHandler.PerformAction", [&] {
        Require(item != nullptr);
        return Action(item);
    });
}

void AbstractMenuHandler::MenuEnable(NotifyingMenuItem* item)
{
    guarded("AbstractMenuHandler.MenuEnable", [&] {
        Require(item != nullptr);
        EnableMenu(item);
    });
}

void AbstractMenuHandler::takeItemWhen(NotifyingMenuItem* item, bool cond)
{
    // A false condition leaves the item untouched, so an earlier handler's claim stands; a later
    // true claim replaces it.
    if (!cond)
        return;
    item->setActiveHandler(this);
    item->setEnabled(true);
}

NotifyingMenuItem::NotifyingMenuItem(const QString& name, const QString& text, QObject* parent)
    : QAction(parent)
{
    setObjectName(name);
    setMenuRole(QAction::NoRole);
    setProperty("AutoEnable", false);
    setProperty("SelfEnabling", true);
    // A separator gets no triggered connection, so it never polls or acts.
    if (text == QLatin1String("-")) {
        setSeparator(true);   // no text: styles draw a separator's text beside the rule
    } else {
        setText(text);
        connect(this, &QAction::triggered, this, &NotifyingMenuItem::choose);
    }
}

MenuHandler* NotifyingMenuItem::ActiveHandler() const
{
    return guarded("NotifyingMenuItem.GetActiveHandler", [&] { return pActiveHandler; });
}

void NotifyingMenuItem::setActiveHandler(MenuHandler* handler)
{
    guarded("NotifyingMenuItem.SetActiveHandler", [&] {
        pActiveHandler = handler;
        Ensure(ActiveHandler() == handler);
    });
}

void NotifyingMenuItem::AddHandler(MenuHandler* h)
{
    guarded("NotifyingMenuItem.AddHandler", [&] {
        Require(h != nullptr);
        // A handler already in the list is not added twice.
        if (IndexOf(h) == -1)
            Handlers.append(h);
        Ensure(IndexOf(h) > -1);
    });
}

void NotifyingMenuItem::RemoveHandler(MenuHandler* h)
{
    guarded("NotifyingMenuItem.RemoveHandler", [&] {
        Require(h != nullptr);
        const int i = IndexOf(h);
        if (i > -1)
            Handlers.removeAt(i);
        // A handler that has left can no longer act.
        if (pActiveHandler == h)
            pActiveHandler = nullptr;
        Ensure(IndexOf(h) == -1);
    });
}

int NotifyingMenuItem::IndexOf(const MenuHandler* h) const
{
    return guarded("NotifyingMenuItem.IndexOf", [&] {
        for (int i = 0; i < Handlers.size(); ++i)
            if (Handlers[i] == h)
                return i;
        return -1;
    });
}

void NotifyingMenuItem::Event_EnableMenu()
{
    guarded("NotifyingMenuItem.EnableMenu", [&] {
        if (isSeparator())
            return;
        // Cleared first, so when no handler claims the item it ends disabled with no handler.
        setActiveHandler(nullptr);
        setEnabled(false);
        // A handler may leave the list while it is asked: the pass works on the list as it began.
        const QList<MenuHandler*> handlers = Handlers;
        for (MenuHandler* h : handlers)
            h->MenuEnable(this);
    });
}

bool NotifyingMenuItem::Event_Action()
{
    return guarded("NotifyingMenuItem.Action", [&] {
        // With no active handler nothing runs and the result is false.
        return pActiveHandler ? pActiveHandler->PerformAction(this) : false;
    });
}

void NotifyingMenuItem::choose()
{
    DBCModule::reportAtBoundary("NotifyingMenuItem.Action", [this] {
        // Polled right before acting, since windows may have changed since the menu was shown;
        // only a claimed item goes on to act.
        Event_EnableMenu();
        if (isEnabled())
            Event_Action();
    });
}
