/*
 * bind parents the binding to the label and registers it as a receiver. PerformAction then gives
 * the target the focus with ShortcutFocusReason. Because the target is held by QPointer, a target
 * that has already been deleted is skipped.
 */
#include "controls/LabelForFocusObjBind.h"

#include "controls/AccKeyActionStaticText.h"

LabelForFocusObjBind::~LabelForFocusObjBind()
{
    // While the label itself is being destroyed it is no longer an AccKeyActionStaticText here.
    if (auto* label = qobject_cast<AccKeyActionStaticText*>(parent()))
        label->removeActionNotificationReceiver(this);
}

bool LabelForFocusObjBind::bind(QObject* source, QObject* target)
{
    auto* label = qobject_cast<AccKeyActionStaticText*>(source);
    auto* widget = qobject_cast<QWidget*>(target);
    if (!label || !widget)
        return false;
    setParent(label);
    label->addActionNotificationReceiver(this);
    d = widget;
    return true;
}

void LabelForFocusObjBind::PerformAction()
{
    if (d)
        d->setFocus(Qt::ShortcutFocusReason);
}
