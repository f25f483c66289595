#include "controls/SafePopupMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

SafePopupMenu::SafePopupMenu(QWidget* parent)
    : QComboBox(parent)
{
    // A change of row (user or code) raises Change; a user's choice that leaves the row as it
    // was raises it through activated alone.
    connect(this, &QComboBox::currentIndexChanged, this, &SafePopupMenu::onIndexChanged);
    connect(this, &QComboBox::activated, this, &SafePopupMenu::onActivated);
}

void SafePopupMenu::raiseChange()
{
    ChangeDone = true;
    emit Change();
}

void SafePopupMenu::onIndexChanged(int index)
{
    if (index < 0)
        return;
    m_userChangeReported = m_stepping || m_popupOpen;
    raiseChange();
}

void SafePopupMenu::onActivated(int index)
{
    // Qt reports a newly chosen row twice (currentIndexChanged, then activated): once is enough.
    const bool reported = m_userChangeReported;
    m_userChangeReported = false;
    if (index < 0 || reported)
        return;
    raiseChange();
}

void SafePopupMenu::mousePressEvent(QMouseEvent* e)
{
    ChangeDone = false;
    const QPoint p = e->position().toPoint();
    emit MouseDown(p.x(), p.y());
    QComboBox::mousePressEvent(e);
}

void SafePopupMenu::showPopup()
{
    m_userChangeReported = false;
    m_popupOpen = true;
    QComboBox::showPopup();
}

void SafePopupMenu::hidePopup()
{
    QComboBox::hidePopup();
    // Qt closes the list before it selects the chosen row: the choice still counts as made in
    // the list until control returns to the event loop.
    QMetaObject::invokeMethod(this, [this] { m_popupOpen = false; }, Qt::QueuedConnection);
}

void SafePopupMenu::keyPressEvent(QKeyEvent* e)
{
    m_userChangeReported = false;
    m_stepping = true;
    QComboBox::keyPressEvent(e);
    m_stepping = false;
}

void SafePopupMenu::wheelEvent(QWheelEvent* e)
{
    m_userChangeReported = false;
    m_stepping = true;
    QComboBox::wheelEvent(e);
    m_stepping = false;
}
