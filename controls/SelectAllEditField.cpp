#include "controls/SelectAllEditField.h"

#include "app/Menu.h"

#include <QKeyEvent>

SelectAllEditField::SelectAllEditField(QWidget* parent)
    : QLineEdit(parent)
{
    if (Menu* menu = Menu::instance())
        menu->bindSelectAll(this, [this] { return _EditSelectAll_Action(); }, [this] { Event_EnableMenuItems(); });
}

SelectAllEditField::~SelectAllEditField()
{
    if (Menu* menu = Menu::instance())
        menu->removeOwner(this);
}

void SelectAllEditField::selectAll()
{
    setCursorPosition(0);
    setSelection(0, int(text().size()));
}

void SelectAllEditField::Event_EnableMenuItems()
{
    const int selLength = hasSelectedText() ? int(selectedText().size()) : 0;
    if (Menu* menu = Menu::instance())
        menu->setItemEnabled(QStringLiteral("EditSelectAll"), selectAllEnabled(selLength, int(text().size())));
}

bool SelectAllEditField::_EditSelectAll_Action()
{
    selectAll();
    return false;
}

bool SelectAllEditField::event(QEvent* e)
{
    // Key combinations of enabled menu items go to the menu bar (Undo, Copy, Select All ...).
    if (e->type() == QEvent::ShortcutOverride) {
        Menu* menu = Menu::instance();
        if (menu && menu->hasEnabledShortcut(static_cast<QKeyEvent*>(e))) {
            e->ignore();
            return true;
        }
    }
    return QLineEdit::event(e);
}
