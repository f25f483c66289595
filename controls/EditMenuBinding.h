#pragma once

#include <QPointer>
#include <functional>

class Menu;
class QEvent;
class QObject;

// A text control's tie to the menu bar it is handed: Edit > Select All bound to the control
// (its action, and its enabling while it has the focus), and the key combinations of enabled
// menu items passed on to the menu bar. Without a menu bar it does nothing.
class EditMenuBinding
{
public:
    EditMenuBinding(Menu* menu, QObject* owner, std::function<bool()> selectAll, std::function<void()> enabler);
    ~EditMenuBinding();
    EditMenuBinding(const EditMenuBinding&) = delete;
    EditMenuBinding& operator=(const EditMenuBinding&) = delete;

    void setSelectAllEnabled(bool enabled) const;
    // For a control's event(): true, with the event ignored, when e is the shortcut override
    // of an enabled menu item, so the menu bar gets the key combination.
    bool passShortcutToMenu(QEvent* e) const;

private:
    QPointer<Menu> m_menu;
    QObject* m_owner;
};
