/*
 * make and pressOnReturn install event filters parented to the widget, so each filter lives as
 * long as its widget. Mark repaints the widget and then the dotted mark. ReturnPress turns
 * unmodified Return or Enter into an animated click. order chains only the Tab-taking widgets.
 */
#include "controls/KeyboardStop.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace KeyboardStop {

namespace {

// Paints the mark over the widget, after the widget has painted itself.
class Mark : public QObject
{
public:
    Mark(QWidget* widget, int inset) : QObject(widget), m_widget(widget), m_inset(inset) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || event->type() != QEvent::Paint || !m_widget->hasFocus())
            return false;
        static_cast<QObject*>(m_widget)->event(event);
        QPainter painter(m_widget);
        // The extra pixel taken off the right and bottom keeps the 1-pixel outline inset evenly on
        // all sides. For inset 1 on a 100x30 widget, the rect is at (1,1) with size 97x27 and the
        // dots run from x=1 to x=98.
        paintMark(m_widget, painter, m_widget->rect().adjusted(m_inset, m_inset, -m_inset - 1, -m_inset - 1));
        return true;
    }

private:
    QWidget* m_widget;
    int m_inset;
};

bool isReturn(const QKeyEvent* key)
{
    // Keypad is masked out so that the numeric keypad Enter counts; any other modifier
    // disqualifies the key.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Return and Enter click the button.
class ReturnPress : public QObject
{
public:
    explicit ReturnPress(QAbstractButton* button) : QObject(button), m_button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress || !isReturn(static_cast<QKeyEvent*>(event)))
            return false;
        if (m_button->isEnabled())
            m_button->animateClick();
        // The key is consumed even on a disabled button, so Return never reaches the window from
        // here.
        return true;
    }

private:
    QAbstractButton* m_button;
};

} // namespace

void paintMark(QWidget* widget, QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(widget->palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(rect);
    painter.restore();
}

void make(QWidget* widget, int inset)
{
    if (!widget)
        return;
    // TabFocus only, so a click does not move the keyboard focus here.
    widget->setFocusPolicy(Qt::TabFocus);
    widget->installEventFilter(new Mark(widget, inset));
}

void order(const QList<QWidget*>& stops)
{
    QWidget* previous = nullptr;
    for (QWidget* stop : stops) {
        // Null widgets and widgets without Tab focus are skipped, and their neighbours are joined.
        // For a, b, c where b lacks Tab focus, only setTabOrder(a, c) runs.
        if (!stop || !(stop->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void pressOnReturn(QAbstractButton* button)
{
    if (button)
        button->installEventFilter(new ReturnPress(button));
}

} // namespace KeyboardStop
