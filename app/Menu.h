#pragma once
#include "app/QuitControl.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// The application's one menu bar: File, Edit, Window and Help (About ends the Help menu, except
// on the Mac, where it follows the Window menu's own items). Alt and a title's underlined
// letter open its menu. Every item carries a unique
// name (its objectName); handlers are bound and items are found by that name.
//
// Handlers: addHandler(owner, name, handler). The owner decides when the handler applies:
//   - a control (a non-window widget): while it, or a widget inside it, has the keyboard focus;
//   - a window (a top-level widget): while it is the active window;
//   - the application object (qApp) or nullptr: always.
// Choosing an item asks the control's handlers, then the window's, then the application's;
// the first handler that answers true ends the search.
//
// Enabling: before a menu opens, when the focus moves and before a key combination is matched
// against the shortcuts, refresh() runs the enable pass: items with AutoEnable are enabled, the
// others disabled; the standard edit items follow the focused text field; then the enablers of
// the application, of the active window and of the focused control run (in that order, so the
// most specific one has the last word). While the menu bar holds the focus (Alt, F10), the
// focused control is the one it took the focus from.
class Menu : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<bool()>;
    using Enabler = std::function<void()>;
    using WindowMenuFactory = std::function<QMenu*()>;

    // The shared instance, created on the first call (needs the QApplication).
    static Menu* instance();
    // Releases the shared instance (done automatically when the application object goes).
    static void destroyInstance();
    // Makes the Window menu. Set it before the first instance() call; without one, the Window
    // menu is a plain menu without the fixed window items.
    static void setWindowMenuFactory(WindowMenuFactory factory);

    // The item or menu title carrying that name, or nullptr.
    QAction* item(const QString& name) const;
    // The top-level menu whose title item carries that name ("UntitledMenu9", "UntitledMenu2",
    // "WindowMenu", "HelpMenu"), or nullptr.
    QMenu* menu(const QString& name) const;
    // The four menus in bar order.
    QList<QMenu*> menus() const { return m_menus; }
    // Items flagged AutoEnable are enabled by every enable pass.
    static bool autoEnable(const QAction* action);
    // The shortcut as written in the menu table ("Cmd+W", "Option-M"); "" for none.
    static QString shortcutText(const QAction* action);
    // Cmd becomes Ctrl and Option becomes Alt; a bare key gets Ctrl.
    static QKeySequence shortcutFromText(const QString& text);

    // A menu bar widget showing the shared menus (for a window that shows a menu bar); F10
    // opens its first menu.
    QMenuBar* createMenuBar(QWidget* parent = nullptr);
    void installOn(QMainWindow* window);

    void addHandler(QObject* owner, const QString& name, Handler handler);
    void removeHandlers(QObject* owner);
    void addEnabler(QObject* owner, Enabler enabler);
    void removeEnablers(QObject* owner);
    // Every handler and enabler of owner (a control or window going away).
    void removeOwner(QObject* owner);
    // Edit > Select All for a text control: its action, and its enabling while it has focus.
    void bindSelectAll(QObject* owner, Handler action, Enabler enabler);

    // Helpers for enablers.
    void setItemEnabled(const QString& name, bool enabled);
    bool isItemEnabled(const QString& name) const;

    // The enable pass.
    void refresh();
    // Choosing the item: runs the enable pass, then the handlers (see above). True when a
    // handler answered true or a standard edit action ran. Disabled items do nothing.
    bool choose(const QString& name);
    // The owner of the program's end, which the Quit item asks when no handler takes it (without
    // one the application's quit). Its key works in every window of the program, the modal
    // ones and those without a menu bar included.
    void setQuitControl(QuitControl* quit) { m_quit = quit; }
    // True when an enabled item has the key combination of event as its shortcut (text fields
    // let such keys go to the menu).
    bool hasEnabledShortcut(const QKeyEvent* event) const;

signals:
    // Emitted during every enable pass, after the named items were reset; items that enable
    // themselves (the Window menu's) update their state here.
    void enablePass();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Menu();
    ~Menu() override;

    // Builders of the four menus, called in this order by the constructor.
    void buildFileMenu();
    void buildEditMenu();
    void buildWindowMenu();
    void buildHelpMenu();

    void addAboutItem(QMenu* menu);
    // The title with "&" before its access letter (Alt and the letter open the menu).
    QString mnemonicTitle(const QString& text) const;
    QMenu* addMenu(QMenu* menu, const QString& name, const QString& text, bool autoEnable);
    QAction* addItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut,
                     bool autoEnable, int role = 0);
    void onFocusChanged(QWidget* old, QWidget* now);

    struct HandlerEntry
    {
        QPointer<QObject> owner;
        bool appLevel = false;
        QString name;
        Handler handler;
    };
    struct EnablerEntry
    {
        QPointer<QObject> owner;
        bool appLevel = false;
        Enabler enabler;
    };

    QWidget* activeWindow() const;
    // The focused control the Edit items follow: the focus widget, or, while the menu bar or a
    // menu holds the focus, the control that had it before.
    QWidget* editFocus() const;
    // editFocus() and its ancestors inside its window, innermost first.
    QList<QObject*> focusChain() const;
    QList<HandlerEntry> handlersFor(const QString& name) const;

    bool isQuitKey(const QKeyEvent* event) const;

    QPointer<QuitControl> m_quit;
    QList<QMenu*> m_menus;
    QList<QAction*> m_items; // items built here (not the Window menu's own items)
    QList<HandlerEntry> m_handlers;
    QList<EnablerEntry> m_enablers;
    QPointer<QWidget> m_editFocus;
    bool m_refreshing = false;
    const QEvent* m_lastShortcutEvent = nullptr;
    quint64 m_lastShortcutStamp = 0;
};
