/*
 * show installs a Painter filter parented to the box, so it is deleted with the box. On each paint
 * while the box has focus, the filter lets the box paint normally and then draws the style's
 * focused, sunken line-edit frame over the whole widget rect.
 */
#include "controls/FocusFrame.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace FocusFrame {

namespace {

// Paints the focused frame over the box's own, after the box has painted it.
class Painter : public QObject
{
public:
    explicit Painter(QAbstractScrollArea* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::Paint || !m_box->hasFocus())
            return false;
        // The cast to QObject is needed because event() is public there but protected in the
        // widget classes. The box paints first so the frame lands on top, and returning true keeps
        // the box from painting a second time.
        static_cast<QObject*>(m_box)->event(event);
        QStyleOptionFrame option;
        option.initFrom(m_box);
        option.rect = m_box->rect();
        option.lineWidth = m_box->frameWidth();
        option.state |= QStyle::State_HasFocus | QStyle::State_Sunken;
        QPainter painter(m_box);
        m_box->style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, m_box);
        return true;
    }

private:
    QAbstractScrollArea* m_box;
};

} // namespace

void show(QAbstractScrollArea* box)
{
    if (box)
        box->installEventFilter(new Painter(box));
}

} // namespace FocusFrame
