/*
 * Builds the Window menu's fixed items and attaches per-window handlers to them. AddWindowToMenu
 * gives each window a numbered Registration that owns its handlers through shared_ptr, while the
 * shared Zoom, Minimize and Iconize items and the window's own checkable entry hold only raw
 * pointers to them. RemoveWindowFromMenu detaches those pointers before the handlers are dropped.
 * Items are found again by object name through child, so the names must stay distinct.
 */
#include "windows/WindowMenuItem.h"

#include "app/Menu.h"
#include "settings/Locales.h"
#include "windows/DBCModule.h"
#include "windows/MenuHandlers.h"
#include "windows/NotifyingMenuItem.h"
#include "windows/WindowStack.h"

#include <QApplication>
#include <QWidget>

using DBCModule::Ensure;
using DBCModule::guarded;
using DBCModule::Require;

void WindowMenuItem::registerWithMenuBar()
{
    // Each call installs the same factory again, replacing the previous one.
    Menu::setWindowMenuFactory([] { return new WindowMenuItem; });
}

namespace {
// Any program that links this class gets its Window menu built by it: the factory is set
// during static initialisation, before any code can create the menu bar.
[[maybe_unused]] const bool g_registeredWithMenuBar = (WindowMenuItem::registerWithMenuBar(), true);
} // namespace

void WindowMenuItem::setIconizeFunction(std::function<void()> f)
{
    IconizeFunction::setIconize(std::move(f));
}

WindowMenuItem::WindowMenuItem()
{
    guarded("WindowMenuItem.Constructor", [this] { construct(); });
}

void WindowMenuItem::construct()
{
    // The activation order starts with the menu, before any window opens.
    WindowStack::instance();
    // Items are looked up later by these object names, not by position or text.
    addFixed(QStringLiteral("WindowMinimizeWindow"), Locales::klabelmenuwindow2(), QStringLiteral("M"));
    addFixed(QStringLiteral("WindowIconizeWindow"), Locales::klabelmenuwindowIconize(), QStringLiteral("Option-M"));
    addFixed(QStringLiteral("WindowZoomWindow"), Locales::klabelmenuwindow1(), QString());
    addFixed(QStringLiteral("WindowSeparator1"), QStringLiteral("-"), QString());
    addFixed(QStringLiteral("WindowBringAllToFront"), Locales::klabelmenuwindow3(), QString());
    addFixed(QStringLiteral("WindowSeparator3"), QStringLiteral("-"), QString());
    // The item does not own its handlers, so the menu keeps this one alive for as long as the item
    // can call it.
    m_bringAll = std::make_shared<BringAllToFrontMenuHandler>();
    WindowBringAllToFront()->AddHandler(m_bringAll.get());
    // The menu bar runs enableItems at each of its enable passes (before the menu opens too).
    Ensure(m_bringAll != nullptr);
}

WindowMenuItem::~WindowMenuItem()
{
    // The keys are copied first because each removal erases its entry from WindowHandlerMap while
    // the loop is still running.
    const QList<QWidget*> windows = WindowHandlerMap.keys();
    for (QWidget* w : windows)
        DBCModule::reportAtBoundary("WindowMenuItem.RemoveWindowFromMenu", [&] { RemoveWindowFromMenu(w); });
}

NotifyingMenuItem* WindowMenuItem::addFixed(const QString& name, const QString& text, const QString& shortcut)
{
    auto* item = new NotifyingMenuItem(name, text, this);
    // The text form is stored even when it is empty, so every fixed item carries the property.
    item->setProperty("KeyboardShortcut", shortcut);
    if (!shortcut.isEmpty()) {
        item->setShortcut(Menu::shortcutFromText(shortcut));
        // ApplicationShortcut lets the key work in whichever application window is active, not
        // only in the window holding the menu.
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    addAction(item);
    return item;
}

// Linear search in menu order that returns the first action with this name; it gives nullptr when
// no action has the name or when that action is not a NotifyingMenuItem.
NotifyingMenuItem* WindowMenuItem::child(const QString& name) const
{
    const QList<QAction*> list = actions();
    for (QAction* a : list)
        if (a->objectName() == name)
            return qobject_cast<NotifyingMenuItem*>(a);
    return nullptr;
}

NotifyingMenuItem* WindowMenuItem::WindowZoomWindow() const
{
    return guarded("WindowMenuitem.ZoomWindow", [this] {
        NotifyingMenuItem* item = child(QStringLiteral("WindowZoomWindow"));
        Ensure(item != nullptr);
        return item;
    });
}

NotifyingMenuItem* WindowMenuItem::WindowMinimizeWindow() const
{
    return guarded("WindowMenuItem.MinimizeWindow", [this] {
        NotifyingMenuItem* item = child(QStringLiteral("WindowMinimizeWindow"));
        Ensure(item != nullptr);
        return item;
    });
}

NotifyingMenuItem* WindowMenuItem::WindowIconizeWindow() const
{
    return guarded("WindowMenuItem.WindowIconizeWindow", [this] {
        NotifyingMenuItem* item = child(QStringLiteral("WindowIconizeWindow"));
        Ensure(item != nullptr);
        return item;
    });
}

NotifyingMenuItem* WindowMenuItem::WindowBringAllToFront() const
{
    return guarded("WindowMenuItem.WindowBringAllToFront", [this] {
        NotifyingMenuItem* item = child(QStringLiteral("WindowBringAllToFront"));
        Ensure(item != nullptr);
        return item;
    });
}

QString WindowMenuItem::entryName(QWidget* w) const
{
    const auto it = WindowHandlerMap.find(w);
    // Numbers come from m_nextNumber and are never reused: the third window added is "Window3",
    // and if it is removed and added again it gets a new, higher number. An unlisted window gives
    // an empty string.
    return it == WindowHandlerMap.end() ? QString() : QStringLiteral("Window%1").arg(it->number);
}

void WindowMenuItem::AddWindowToMenu(QWidget* w)
{
    guarded("WindowMenuItem.AddWindowToMenu", [&] {
        Require(w != nullptr);
        if (WindowHandlerMap.contains(w))
            return;   // a window is listed once
        // operator[] inserts a default Registration. The reference stays valid because nothing
        // else is inserted into the map before the lambda ends.
        Registration& reg = WindowHandlerMap[w];
        reg.number = m_nextNumber++;
        auto attach = [&reg](NotifyingMenuItem* item, std::shared_ptr<MenuHandler> handler) {
            item->AddHandler(handler.get());
            reg.entries.append({item, std::move(handler)});
        };
        // Items ask their handlers in the order they were added and the last one whose condition
        // holds acts, so when several listed windows qualify, the most recently added window's
        // handler wins.
        attach(WindowZoomWindow(), std::make_shared<ZoomWindowMenuHandler>(w));
        attach(WindowMinimizeWindow(), std::make_shared<MinimizeWindowMenuHandler>(w));
        attach(WindowIconizeWindow(), std::make_shared<IconizeFunction>());
        // The name must match entryName and the lookup in RemoveWindowFromMenu. The entry is
        // appended at the end of the menu, after every existing action.
        auto* entry = new NotifyingMenuItem(QStringLiteral("Window%1").arg(reg.number),
                                            WindowListMenuHandler::entryText(w->windowTitle()), this);
        entry->setCheckable(true);
        addAction(entry);
        attach(entry, std::make_shared<WindowListMenuHandler>(w));
    });
}

void WindowMenuItem::RemoveWindowFromMenu(QWidget* w)
{
    guarded("WindowMenuItem.RemoveWindowFromMenu", [&] {
        Require(w != nullptr);
        // A window that is not listed is ignored, so removing it twice does nothing.
        if (!WindowHandlerMap.contains(w))
            return;
        Registration& reg = WindowHandlerMap[w];
        if (NotifyingMenuItem* entry = child(QStringLiteral("Window%1").arg(reg.number))) {
            removeAction(entry);
            // deleteLater defers deletion to the event loop, so code still running inside this
            // entry's own action is not left with a deleted object.
            entry->deleteLater();
        }
        // Handlers are detached from the shared items before clear releases the shared_ptrs; in
        // the reverse order the items would keep dangling pointers.
        for (auto& [item, handler] : reg.entries)
            item->RemoveHandler(handler.get());
        reg.entries.clear();
        WindowHandlerMap.remove(w);
    });
}

void WindowMenuItem::enableItems()
{
    DBCModule::reportAtBoundary("NotifyingMenuItem.EnableMenu", [this] {
        // Separators and window entries are NotifyingMenuItems too and get their pass; any plain
        // QAction in the menu is skipped.
        const QList<QAction*> list = actions();
        for (QAction* a : list)
            if (auto* item = qobject_cast<NotifyingMenuItem*>(a))
                item->Event_EnableMenu();
    });
}
