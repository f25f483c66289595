#pragma once
#include "controls/EditMenuBinding.h"

#include <QLineEdit>
#include <memory>

class Menu;

// A single-line text field whose Select All always selects the whole text, from the menu
// (Edit > Select All while it has the focus) or when called by other code. It enables
// Edit > Select All exactly while its selection does not cover the whole text.
// Edit > Undo (Ctrl+Z) undoes the field's own typing first, as in any text field: while it has
// typing to undo, the item is enabled and undoes it; otherwise the item is left to the window.
// The field binds its handlers and enabler in the menu bar it is handed.
class SelectAllEditField : public QLineEdit
{
    Q_OBJECT
public:
    // menu: the menu bar serving Edit > Select All and the shortcuts (none: the field alone).
    explicit SelectAllEditField(QWidget* parent = nullptr, Menu* menu = nullptr);
    ~SelectAllEditField() override;

    // Caret to 0, then the selection over the whole text.
    virtual void selectAll();
    // Enabling rule of Edit > Select All.
    void Event_EnableMenuItems();
    // Menu handler of "EditSelectAll": selects all; answers false.
    bool selectAllMenuAction();
    // Whether the field has typing of its own to undo.
    bool hasOwnUndo() const { return !isReadOnly() && isUndoAvailable(); }
    // Menu handler of "MenuEditUndo": undoes the field's typing; false when it has none.
    bool undoMenuAction();

    // True when Select All would change the selection (selection length != text length).
    static bool selectAllEnabled(int selectionLength, int textLength) { return selectionLength != textLength; }

protected:
    bool event(QEvent* e) override;

private:
    std::unique_ptr<EditMenuBinding> m_menu;
};
