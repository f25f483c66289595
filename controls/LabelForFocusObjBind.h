#pragma once
#include "controls/ActionNotificationReceiver.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Joins an accelerator label to a control: when the label's accelerator is pressed, the
// control gets the keyboard focus. After bind the label owns the binding (as a child object),
// so the creator can let it go.
class LabelForFocusObjBind : public QObject, public ActionNotificationReceiver
{
    Q_OBJECT
public:
    LabelForFocusObjBind() = default;
    // A binding deleted before its label leaves the label's list.
    ~LabelForFocusObjBind() override;

    // source must be an AccKeyActionStaticText and target a widget; false (nothing bound) otherwise.
    bool bind(QObject* source, QObject* target);
    void PerformAction() override;

    QWidget* target() const { return d; }

private:
    QPointer<QWidget> d;
};
