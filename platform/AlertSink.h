#pragma once
#include <QString>

// Where message boxes and the system beep go. The default shows Qt dialogs once the application
// object exists (platform/widgets), the log before; tests install
// a recording sink (RecordingAlertSink) through Alerts::setSink.
class AlertSink
{
public:
    virtual ~AlertSink() = default;

    // Standard alert: type 0 stop, 1 note, 2 caution, 3 plain; an empty caption gives the
    // platform's default button caption. Modal; reports no result.
    virtual void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption) = 0;

    // One-button message dialog (icon as the alert type); returns when dismissed.
    virtual void messageDialog(int icon, const QString& message, const QString& buttonCaption) = 0;

    virtual void beep() = 0;
};
