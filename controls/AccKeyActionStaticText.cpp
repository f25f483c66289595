/*
 * Makes the label its own buddy so that QLabel turns the accelerator into a Shortcut event.
 * event() consumes that event, calls each receiver's PerformAction in list order and then emits
 * AcceleretorKey.
 */
#include "controls/AccKeyActionStaticText.h"

#include "controls/ActionNotificationReceiver.h"

#include <QEvent>

AccKeyActionStaticText::AccKeyActionStaticText(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // The label is its own buddy, so QLabel registers the mnemonic and sends us its shortcut.
    setBuddy(this);
}

void AccKeyActionStaticText::addActionNotificationReceiver(ActionNotificationReceiver* receiver)
{
    // Null is ignored. A receiver added twice runs twice, and removeAll drops every copy.
    if (receiver)
        r.append(receiver);
}

void AccKeyActionStaticText::removeActionNotificationReceiver(ActionNotificationReceiver* receiver)
{
    r.removeAll(receiver);
}

void AccKeyActionStaticText::Event_AcceleratorKey()
{
    for (int i = 0; i < r.size(); ++i)
        r[i]->PerformAction();
    emit AcceleretorKey();
}

bool AccKeyActionStaticText::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        Event_AcceleratorKey();
        return true;
    }
    return QLabel::event(e);
}
