#pragma once

#include <QList>

class QAbstractButton;
class QPainter;
class QRect;
class QWidget;

// Controls a mouse user clicks and a keyboard user reaches with Tab: they take the keyboard
// from Tab alone (a click leaves it where it was), show that they have it with a focus mark
// whatever the style draws, and answer Return and Space as a click.
namespace KeyboardStop {

// The focus mark: a dotted frame in the highlight colour along rect.
void paintMark(QWidget* widget, QPainter& painter, const QRect& rect);

// From now on widget is a Tab stop that draws the focus mark `inset` pixels inside its edge
// while it has the keyboard.
void make(QWidget* widget, int inset = 1);

// Return and Enter press the button as Space does (a button outside a dialog would leave them
// to the window).
void pressOnReturn(QAbstractButton* button);

// Puts the stops that now take the keyboard by Tab in this order (Qt leaves the others out of
// any order; call again when one of them starts taking it).
void order(const QList<QWidget*>& stops);

} // namespace KeyboardStop
