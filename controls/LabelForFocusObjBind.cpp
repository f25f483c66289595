#include "controls/LabelForFocusObjBind.h"

#include "controls/AccKeyActionStaticText.h"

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
