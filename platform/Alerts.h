#pragma once
#include <QString>

class AlertSink;

// Message boxes and the system beep, routed through the current AlertSink.
class Alerts
{
public:
    // Alert type of a question (besides AlertSink's 0 to 3).
    static constexpr int kQuestion = 4;

    // See AlertSink::messageBox.
    static void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption);
    static void messageDialog(int icon, const QString& message, const QString& buttonCaption);
    static void beep();

    // Installs a sink (not owned); nullptr restores the default sink. Returns the previous one.
    static AlertSink* setSink(AlertSink* sink);
    // The default sink (not owned): the log until the application object installs the one
    // that shows dialogs; nullptr restores the log. Returns the previous default.
    static AlertSink* setDefaultSink(AlertSink* sink);
    static AlertSink* sink();

    // A text as the default sink shows it: carriage returns (the program's line breaks)
    // become line feeds.
    static QString displayText(const QString& text);
};
