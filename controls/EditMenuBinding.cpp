/*
 * Forwards a control's Select All and Undo handlers and item enabling to a Menu held by QPointer,
 * so every call first checks that the menu still exists. The destructor removes all handlers
 * registered under the owner.
 */
#include "controls/EditMenuBinding.h"

#include "app/Menu.h"

#include <QKeyEvent>

EditMenuBinding::EditMenuBinding(Menu* menu, QObject* owner, std::function<bool()> selectAll, std::function<void()> enabler)
    : m_menu(menu), m_owner(owner)
{
    if (m_menu)
        m_menu->bindSelectAll(owner, std::move(selectAll), std::move(enabler));
}

EditMenuBinding::~EditMenuBinding()
{
    if (m_menu)
        m_menu->removeOwner(m_owner);
}

void EditMenuBinding::setSelectAllEnabled(bool enabled) const
{
    if (m_menu)
        m_menu->setItemEnabled(QStringLiteral("EditSelectAll"), enabled);
}

void EditMenuBinding::bindUndo(std::function<bool()> undo) const
{
    if (m_menu)
        m_menu->addHandler(m_owner, QStringLiteral("MenuEditUndo"), std::move(undo));
}

void EditMenuBinding::enableUndo() const
{
    if (m_menu)
        m_menu->setItemEnabled(QStringLiteral("MenuEditUndo"), true);
}

bool EditMenuBinding::passShortcutToMenu(QEvent* e) const
{
    if (e->type() != QEvent::ShortcutOverride || !m_menu)
        return false;
    if (!m_menu->hasEnabledShortcut(static_cast<QKeyEvent*>(e)))
        return false;
    // The control does not take an ignored ShortcutOverride as a key press, so Qt goes on to
    // trigger the menu's shortcut.
    e->ignore();
    return true;
}
