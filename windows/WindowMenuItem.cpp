#include "windows/WindowMenuItem.h"

#include "app/Menu.h"
#include "settings/Locales.h"
#include "windows/NotifyingMenuItem.h"

#include <QApplication>
#include <QWidget>

namespace {
std::function<void()>& iconizeFunction()
{
    static std::function<void()> f;
    return f;
}

QList<QWidget*> visibleWindows()
{
    QList<QWidget*> list;
    const QList<QWidget*> all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isVisible() && w->isWindow() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            list.append(w);
    return list;
}

// Takes the item when cond holds.
void activate(NotifyingMenuItem* item, MenuHandler* h, bool cond)
{
    if (!cond)
        return;
    item->setActiveHandler(h);
    item->setEnabled(true);
}

class BringAllToFrontMenuHandler : public MenuHandler
{
public:
    void MenuEnable(NotifyingMenuItem* item) override { activate(item, this, !visibleWindows().isEmpty()); }
    bool PerformAction(NotifyingMenuItem*) override
    {
        const QList<QWidget*> windows = visibleWindows();
        QWidget* front = QApplication::activeWindow();
        for (QWidget* w : windows)
            if (w != front)
                w->raise();
        if (front)
            front->raise();
        return true;
    }
};

class WindowHandler : public MenuHandler
{
public:
    explicit WindowHandler(QWidget* w) : window(w) {}
    QPointer<QWidget> window;
};

class MinimizeWindowMenuHandler : public WindowHandler
{
public:
    using WindowHandler::WindowHandler;
    void MenuEnable(NotifyingMenuItem* item) override
    {
        activate(item, this, window && window == QApplication::activeWindow());
    }
    bool PerformAction(NotifyingMenuItem*) override
    {
        if (window)
            window->showMinimized();
        return false;
    }
};

class ZoomWindowMenuHandler : public WindowHandler
{
public:
    using WindowHandler::WindowHandler;
    void MenuEnable(NotifyingMenuItem* item) override
    {
        activate(item, this,
                 window && window == QApplication::activeWindow()
                     && (window->windowFlags() & Qt::WindowMaximizeButtonHint));
    }
    bool PerformAction(NotifyingMenuItem*) override
    {
        if (!window)
            return false;
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
        return false;
    }
};

class IconizeFunction : public MenuHandler
{
public:
    // Only offered while something can take the windows' place.
    void MenuEnable(NotifyingMenuItem* item) override
    {
        activate(item, this, iconizeFunction() && !visibleWindows().isEmpty());
    }
    bool PerformAction(NotifyingMenuItem*) override
    {
        if (iconizeFunction())
            iconizeFunction()();
        return false;
    }
};

class WindowListMenuHandler : public WindowHandler
{
public:
    using WindowHandler::WindowHandler;
    void MenuEnable(NotifyingMenuItem* item) override
    {
        activate(item, this, true);
        if (!window)
            return;
        item->setText(window->windowTitle().left(31));
        item->setCheckable(true);
        item->setChecked(window == QApplication::activeWindow());
    }
    bool PerformAction(NotifyingMenuItem*) override
    {
        if (window) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        return true;
    }
};
} // namespace

void WindowMenuItem::registerWithMenuBar()
{
    Menu::setWindowMenuFactory([] { return new WindowMenuItem; });
}

namespace {
// Any program that links this class gets its Window menu built by it: the factory is set
// during static initialisation, before any code can create the menu bar.
[[maybe_unused]] const bool g_registeredWithMenuBar = (WindowMenuItem::registerWithMenuBar(), true);
} // namespace

void WindowMenuItem::setIconizeFunction(std::function<void()> f)
{
    iconizeFunction() = std::move(f);
}

WindowMenuItem::WindowMenuItem()
{
    addFixed(QStringLiteral("WindowMinimizeWindow"), Locales::klabelmenuwindow2(), QStringLiteral("M"));
    addFixed(QStringLiteral("WindowIconizeWindow"), Locales::klabelmenuwindowIconize(), QStringLiteral("Option-M"));
    addFixed(QStringLiteral("WindowZoomWindow"), Locales::klabelmenuwindow1(), QString());
    addFixed(QStringLiteral("WindowSeparator1"), QStringLiteral("-"), QString());
    addFixed(QStringLiteral("WindowBringAllToFront"), Locales::klabelmenuwindow3(), QString());
    addFixed(QStringLiteral("WindowSeparator3"), QStringLiteral("-"), QString());
    m_bringAll = std::make_shared<BringAllToFrontMenuHandler>();
    WindowBringAllToFront()->AddHandler(m_bringAll.get());

    // The menu bar runs enableItems at each of its enable passes (before the menu opens too).
}

WindowMenuItem::~WindowMenuItem()
{
    const QList<QWidget*> windows = WindowHandlerMap.keys();
    for (QWidget* w : windows)
        RemoveWindowFromMenu(w);
}

NotifyingMenuItem* WindowMenuItem::addFixed(const QString& name, const QString& text, const QString& shortcut)
{
    auto* item = new NotifyingMenuItem(name, text, this);
    item->setProperty("KeyboardShortcut", shortcut);
    if (!shortcut.isEmpty()) {
        item->setShortcut(Menu::shortcutFromText(shortcut));
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    addAction(item);
    return item;
}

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
    return child(QStringLiteral("WindowZoomWindow"));
}

NotifyingMenuItem* WindowMenuItem::WindowMinimizeWindow() const
{
    return child(QStringLiteral("WindowMinimizeWindow"));
}

NotifyingMenuItem* WindowMenuItem::WindowIconizeWindow() const
{
    return child(QStringLiteral("WindowIconizeWindow"));
}

NotifyingMenuItem* WindowMenuItem::WindowBringAllToFront() const
{
    return child(QStringLiteral("WindowBringAllToFront"));
}

QString WindowMenuItem::entryName(QWidget* w) const
{
    const auto it = WindowHandlerMap.find(w);
    return it == WindowHandlerMap.end() ? QString() : QStringLiteral("Window%1").arg(it->number);
}

void WindowMenuItem::AddWindowToMenu(QWidget* w)
{
    if (!w || WindowHandlerMap.contains(w))
        return;
    Registration reg;
    reg.number = m_nextNumber++;
    auto zoom = std::make_shared<ZoomWindowMenuHandler>(w);
    WindowZoomWindow()->AddHandler(zoom.get());
    reg.entries.append({WindowZoomWindow(), zoom});
    auto minimize = std::make_shared<MinimizeWindowMenuHandler>(w);
    WindowMinimizeWindow()->AddHandler(minimize.get());
    reg.entries.append({WindowMinimizeWindow(), minimize});
    auto iconize = std::make_shared<IconizeFunction>();
    WindowIconizeWindow()->AddHandler(iconize.get());
    reg.entries.append({WindowIconizeWindow(), iconize});

    auto* entry = new NotifyingMenuItem(QStringLiteral("Window%1").arg(reg.number), w->windowTitle().left(31), this);
    addAction(entry);
    auto list = std::make_shared<WindowListMenuHandler>(w);
    entry->AddHandler(list.get());
    reg.entries.append({entry, list});
    WindowHandlerMap.insert(w, reg);
}

void WindowMenuItem::RemoveWindowFromMenu(QWidget* w)
{
    if (!w || !WindowHandlerMap.contains(w))
        return;
    Registration reg = WindowHandlerMap.take(w);
    const QString name = QStringLiteral("Window%1").arg(reg.number);
    for (auto& [item, handler] : reg.entries)
        item->RemoveHandler(handler.get());
    if (NotifyingMenuItem* entry = child(name)) {
        removeAction(entry);
        entry->deleteLater();
    }
}

void WindowMenuItem::enableItems()
{
    const QList<QAction*> list = actions();
    for (QAction* a : list)
        if (auto* item = qobject_cast<NotifyingMenuItem*>(a))
            item->Event_EnableMenu();
}
