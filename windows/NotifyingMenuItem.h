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
    // True: the choice was handled.
    virtual bool PerformAction(NotifyingMenuItem* item) = 0;
    virtual void MenuEnable(NotifyingMenuItem* item) = 0;
};

// Checks the item and hands both calls to the subclass's Action and EnableMenu.
class AbstractMenuHandler : public MenuHandler
{
public:
    bool PerformAction(NotifyingMenuItem* item) override;
    void MenuEnable(NotifyingMenuItem* item) override;

protected:
    virtual bool Action(NotifyingMenuItem*) { return false; }
    virtual void EnableMenu(NotifyingMenuItem*) {}
    // When cond holds: makes this handler the item's active one and enables the item.
    void takeItemWhen(NotifyingMenuItem* item, bool cond);
};

// A menu item that does not act by itself: its handlers decide its enabling and its action.
// At every enable pass the active handler is reset and each handler is asked in the order
// added, so the last one whose condition holds acts. Handlers are not owned.
// Broken preconditions raise RequireException, broken postconditions EnsureException.
class NotifyingMenuItem : public QAction
{
    Q_OBJECT
public:
    NotifyingMenuItem(const QString& name, const QString& text, QObject* parent = nullptr);

    MenuHandler* ActiveHandler() const;
    void setActiveHandler(MenuHandler* handler);
    void AddHandler(MenuHandler* h);
    void RemoveHandler(MenuHandler* h);
    int IndexOf(const MenuHandler* h) const;
    int handlerCount() const { return int(Handlers.size()); }
    QList<MenuHandler*> handlers() const { return Handlers; }

    // The enable pass for this item (disabled unless a handler enables it).
    void Event_EnableMenu();
    // The item was chosen: the active handler's answer, false without one.
    bool Event_Action();
    // What choosing the item (menu or shortcut) does: the enable pass, then the action when
    // the item is enabled. An exception is reported here and goes no further.
    void choose();

private:
    MenuHandler* pActiveHandler = nullptr;
    QList<MenuHandler*> Handlers;
};
