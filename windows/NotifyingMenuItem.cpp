#include "windows/NotifyingMenuItem.h"

NotifyingMenuItem::NotifyingMenuItem(const QString& name, const QString& text, QObject* parent)
    : QAction(parent)
{
    setObjectName(name);
    setMenuRole(QAction::NoRole);
    setProperty("AutoEnable", false);
    setProperty("SelfEnabling", true);
    if (text == QLatin1String("-")) {
        setSeparator(true);   // no text: styles draw a separator's text beside the rule
    } else {
        setText(text);
        connect(this, &QAction::triggered, this, [this] { Event_EnableMenu(); if (isEnabled()) Event_Action(); });
    }
}

void NotifyingMenuItem::AddHandler(MenuHandler* h)
{
    if (h && IndexOf(h) < 0)
        Handlers.append(h);
}

void NotifyingMenuItem::RemoveHandler(MenuHandler* h)
{
    const int i = IndexOf(h);
    if (i >= 0)
        Handlers.removeAt(i);
    if (pActiveHandler == h)
        pActiveHandler = nullptr;
}

int NotifyingMenuItem::IndexOf(const MenuHandler* h) const
{
    for (int i = 0; i < Handlers.size(); ++i)
        if (Handlers[i] == h)
            return i;
    return -1;
}

void NotifyingMenuItem::Event_EnableMenu()
{
    if (isSeparator())
        return;
    pActiveHandler = nullptr;
    setEnabled(false);
    const QList<MenuHandler*> handlers = Handlers;
    for (MenuHandler* h : handlers)
        h->MenuEnable(this);
}

bool NotifyingMenuItem::Event_Action()
{
    return pActiveHandler ? pActiveHandler->PerformAction(this) : false;
}
