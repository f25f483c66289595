/*
 * Paints the button normally, then a KeyboardStop mark 3 pixels inside its edges, but only while
 * it has focus.
 */
#include "controls/FocusMarkButton.h"

#include "controls/KeyboardStop.h"

#include <QPainter>

FocusMarkButton::FocusMarkButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void FocusMarkButton::paintEvent(QPaintEvent* e)
{
    QPushButton::paintEvent(e);
    if (!hasFocus())
        return;
    QPainter p(this);
    KeyboardStop::paintMark(this, p, rect().adjusted(3, 3, -4, -4));
}
