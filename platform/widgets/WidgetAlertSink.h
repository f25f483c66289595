#pragma once
#include "platform/AlertSink.h"

// Message boxes as modal Qt dialogs and the system beep. Start-up makes it the default sink
// (Alerts::setDefaultSink) once the application object exists.
class WidgetAlertSink : public AlertSink
{
public:
    void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption) override;
    void messageDialog(int icon, const QString& message, const QString& buttonCaption) override;
    void beep() override;
};
