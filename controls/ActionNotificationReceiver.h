#pragma once

// Something an AccKeyActionStaticText notifies when its accelerator key is pressed.
class ActionNotificationReceiver
{
public:
    virtual ~ActionNotificationReceiver() = default;
    virtual void PerformAction() = 0;
};
