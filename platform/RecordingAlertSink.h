#pragma once
#include "platform/AlertSink.h"
#include <QList>

// Alert sink for tests: records every call instead of showing anything.
class RecordingAlertSink : public AlertSink
{
public:
    struct Alert
    {
        QString kind; // "messageBox" or "messageDialog"
        QString heading;
        QString explanation;
        int type = 0;
        QString caption;
    };

    void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption) override
    {
        alerts.append({QStringLiteral("messageBox"), heading, explanation, alertType, caption});
    }
    void messageDialog(int icon, const QString& message, const QString& buttonCaption) override
    {
        // A dialog has no explanation, so that field stays empty and the icon is kept in type.
        alerts.append({QStringLiteral("messageDialog"), message, QString(), icon, buttonCaption});
    }
    void beep() override { ++beeps; }

    QList<Alert> alerts;
    int beeps = 0;
};
