/*
 * Sends every alert and beep to one sink, chosen in two tiers: an installed sink wins, otherwise
 * the default sink is used. The default falls back to a log-only sink whenever it is set to
 * nullptr. Both setters return the previous pointer so that callers can restore it, and no sink is
 * owned here.
 */
#include "platform/Alerts.h"
#include "platform/AlertSink.h"

#include <QDebug>

namespace {

// Without a window system the alerts go to the log; start-up installs the one that shows dialogs.
class LogAlertSink : public AlertSink
{
public:
    void messageBox(const QString& heading, const QString& explanation, int, const QString&) override
    {
        qWarning().noquote() << Alerts::displayText(heading) << Alerts::displayText(explanation);
    }
    void messageDialog(int, const QString& message, const QString&) override
    {
        qWarning().noquote() << Alerts::displayText(message);
    }
    void beep() override {}
};

LogAlertSink g_logSink;
AlertSink* g_defaultSink = &g_logSink;
// Set only through setSink; while it is null, sink() falls back to the default.
AlertSink* g_sink = nullptr;

} // namespace

AlertSink* Alerts::setDefaultSink(AlertSink* sink)
{
    AlertSink* previous = g_defaultSink;
    // Because nullptr maps to the log sink, sink() never returns null.
    g_defaultSink = sink ? sink : &g_logSink;
    return previous;
}

AlertSink* Alerts::sink()
{
    return g_sink ? g_sink : g_defaultSink;
}

AlertSink* Alerts::setSink(AlertSink* sink)
{
    AlertSink* previous = g_sink;
    g_sink = sink;
    return previous;
}

void Alerts::messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption)
{
    sink()->messageBox(heading, explanation, alertType, caption);
}

void Alerts::messageDialog(int icon, const QString& message, const QString& buttonCaption)
{
    sink()->messageDialog(icon, message, buttonCaption);
}

QString Alerts::displayText(const QString& text)
{
    // Qt labels break lines on line feeds.
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // CR LF pairs are replaced first; replacing lone CRs first would turn each pair into two line
    // feeds.
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void Alerts::beep()
{
    sink()->beep();
}
