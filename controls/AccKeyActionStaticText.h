#pragma once
#include <QLabel>
#include <QList>

class ActionNotificationReceiver;

// A label whose text marks an accelerator letter with "&" ("Show &text as:"). Pressing the
// accelerator (Alt + letter) notifies the label's receivers in the order they were added,
// then emits AcceleretorKey. The label keeps its receivers alive when they are QObjects
// given to it as children (LabelForFocusObjBind does so).
class AccKeyActionStaticText : public QLabel
{
    Q_OBJECT
public:
    explicit AccKeyActionStaticText(const QString& text = QString(), QWidget* parent = nullptr);

    void addActionNotificationReceiver(ActionNotificationReceiver* receiver);
    void removeActionNotificationReceiver(ActionNotificationReceiver* receiver);
    int receiverCount() const { return int(r.size()); }

    // The accelerator was pressed.
    void Event_AcceleratorKey();

signals:
    void AcceleretorKey();

protected:
    bool event(QEvent* e) override;

private:
    QList<ActionNotificationReceiver*> r;
};
