/*
 * Binds a single-line field to a menu bar. The constructor hands an EditMenuBinding the Select All
 * handler and the enabler, then binds Undo; the enabler sets Select All from the selection and
 * text lengths and enables Undo only while the field has typing to undo. event() offers each event
 * to the binding before the line edit.
 */
#include "controls/SelectAllEditField.h"

SelectAllEditField::SelectAllEditField(QWidget* parent, Menu* menu)
    : QLineEdit(parent)
    , m_menu(std::make_unique<EditMenuBinding>(menu, this, [this] { return selectAllMenuAction(); }, [this] { Event_EnableMenuItems(); }))
{
    m_menu->bindUndo([this] { return undoMenuAction(); });
}

SelectAllEditField::~SelectAllEditField() = default;

void SelectAllEditField::selectAll()
{
    setCursorPosition(0);
    setSelection(0, int(text().size()));
}

void SelectAllEditField::Event_EnableMenuItems()
{
    const int selLength = hasSelectedText() ? int(selectedText().size()) : 0;
    m_menu->setSelectAllEnabled(selectAllEnabled(selLength, int(text().size())));
    // Undo is only ever enabled here; when the field has nothing to undo, the item's state is left
    // to the window.
    if (hasOwnUndo())
        m_menu->enableUndo();
}

bool SelectAllEditField::undoMenuAction()
{
    if (!hasOwnUndo())
        return false;
    undo();
    return true;
}

bool SelectAllEditField::selectAllMenuAction()
{
    selectAll();
    return false;
}

bool SelectAllEditField::event(QEvent* e)
{
    // Key combinations of enabled menu items go to the menu bar (Undo, Copy, Select All ...).
    if (m_menu && m_menu->passShortcutToMenu(e))   // events arrive before the binding is made
        return true;
    return QLineEdit::event(e);
}
