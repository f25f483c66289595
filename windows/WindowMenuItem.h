#pragma once
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>

class MenuHandler;
class NotifyingMenuItem;

// The Window menu. Its fixed items, in order: Minimize (Ctrl+M), Iconize (Ctrl+Alt+M), Zoom,
// a separator, Bring All to Front, a separator; the menu bar appends its About item after
// them. Windows join with AddWindowToMenu (an entry listing the window, and the window's
// handlers on Minimize, Iconize and Zoom) and leave with RemoveWindowFromMenu.
class WindowMenuItem : public QMenu
{
    Q_OBJECT
public:
    WindowMenuItem();
    ~WindowMenuItem() override;

    // Makes the menu bar build its Window menu with this class. Done automatically when the
    // program starts (static initialisation of this class's unit); calling it again is harmless.
    static void registerWithMenuBar();
    // What Iconize does (shows the mini window); nothing until set. Broken preconditions
    // (a nil window) raise RequireException; an item missing under its name EnsureException.
    static void setIconizeFunction(std::function<void()> f);

    NotifyingMenuItem* WindowZoomWindow() const;
    NotifyingMenuItem* WindowMinimizeWindow() const;
    NotifyingMenuItem* WindowIconizeWindow() const;
    NotifyingMenuItem* WindowBringAllToFront() const;

    void AddWindowToMenu(QWidget* w);
    void RemoveWindowFromMenu(QWidget* w);
    bool isListed(QWidget* w) const { return WindowHandlerMap.contains(w); }
    // Name of a window's entry: "Window" + its number.
    QString entryName(QWidget* w) const;

public slots:
    // Runs the enable pass of every item (the menu bar calls it at each of its passes).
    void enableItems();

private:
    void construct();
    NotifyingMenuItem* child(const QString& name) const;
    NotifyingMenuItem* addFixed(const QString& name, const QString& text, const QString& shortcut);

    struct Registration
    {
        QList<std::pair<NotifyingMenuItem*, std::shared_ptr<MenuHandler>>> entries;
        int number = 0;
    };
    QHash<QWidget*, Registration> WindowHandlerMap;
    std::shared_ptr<MenuHandler> m_bringAll;
    int m_nextNumber = 1;
};
