#include "controls/SafePopupMenu.h"

#include <QMouseEvent>

SafePopupMenu::SafePopupMenu(QWidget* parent)
    : QComboBox(parent)
{
    // activated fires for every user choice, the current row included; code changes only
    // raise currentIndexChanged, which is not passed on.
    connect(this, &QComboBox::activated, this, &SafePopupMenu::onActivated);
}

void SafePopupMenu::onActivated(int index)
{
    if (index < 0)
        return;
    ChangeDone = true;
    emit Change();
}

void SafePopupMenu::mousePressEvent(QMouseEvent* e)
{
    ChangeDone = false;
    const QPoint p = e->position().toPoint();
    emit MouseDown(p.x(), p.y());
    QComboBox::mousePressEvent(e);
}
