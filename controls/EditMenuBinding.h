#pragma once

#include <QPointer>
#include <functional>

class Menu;
class QEvent;
class QObject;

// A text control's tie to the menu bar it is handed: Edit > Select All bound to the control
// (its action, and its enabling while it has the focus), optionally Edit > Undo for its own
// typing, and the key combinations of enabled menu items passed on to the menu bar. Without a
// menu bar it does nothing.
class EditMenuBinding
{
public:
    EditMenuBinding(Menu* menu, QObject* owner, std::function<bool()> selectAll, std::function<void()> enabler);
    ~EditMenuBinding();
    EditMenuBinding(const EditMenuBinding&) = delete;
    EditMenuBinding& operator=(const EditMenuBinding&) = delete;

    void setSelectAllEnabled(bool enabled) const;
    // Edit > Undo for the control's own undo: undo runs first while the control has the focus
    // (true: it undid something), and enableUndo() enables the item from the control's enabler.
    void bindUndo(std::function<bool()> undo) const;
    void enableUndo() const;
    // For a control's event(): true, with the event ignored, when e is the shortcut override
    // of an enabled menu item, so the menu bar gets the key combination.
    bool passShortcutToMenu(QEvent* e) const;

private:
    QPointer<Menu> m_menu;
    QObject* m_owner;
};
