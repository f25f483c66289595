#pragma once
#include <QAction>
#include <QList>

class NotifyingMenuItem;

// A handler attached to a NotifyingMenuItem: at each enable pass it may make itself the
// item's active handler (and enable the item); choosing the item runs the active handler.
class MenuHandler
{
public:
    virtual ~MenuHandler() = default;
    virtual bool PerformAction(NotifyingMenuItem* item) = 0;
    virtual void MenuEnable(NotifyingMenuItem* item) = 0;
};

// A menu item that does not act by itself: its handlers decide its enabling and its action.
// At every enable pass the active handler is reset and each handler is asked in the order
// added, so the last one whose condition holds acts. Handlers are not owned.
class NotifyingMenuItem : public QAction
{
    Q_OBJECT
public:
    NotifyingMenuItem(const QString& name, const QString& text, QObject* parent = nullptr);

    MenuHandler* ActiveHandler() const { return pActiveHandler; }
    void setActiveHandler(MenuHandler* handler) { pActiveHandler = handler; }
    void AddHandler(MenuHandler* h);
    void RemoveHandler(MenuHandler* h);
    int IndexOf(const MenuHandler* h) const;
    int handlerCount() const { return int(Handlers.size()); }

    // The enable pass for this item (disabled unless a handler enables it).
    void Event_EnableMenu();
    // The item was chosen: the active handler's answer, false without one.
    bool Event_Action();

private:
    MenuHandler* pActiveHandler = nullptr;
    QList<MenuHandler*> Handlers;
};
