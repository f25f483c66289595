#include "platform/Alerts.h"
#include "platform/AlertSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(int type)
{
    switch (type) {
    case 0: return QMessageBox::Critical;
    case 1: return QMessageBox::Information;
    case 2: return QMessageBox::Warning;
    case Alerts::kQuestion: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

class QtAlertSink : public AlertSink
{
public:
    void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setIcon(iconFor(alertType));
        box.setText(Alerts::displayText(heading));
        box.setInformativeText(Alerts::displayText(explanation));
        if (caption.isEmpty())
            box.setDefaultButton(box.addButton(QMessageBox::Ok));
        else
            box.setDefaultButton(box.addButton(caption, QMessageBox::AcceptRole));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    void messageDialog(int icon, const QString& message, const QString& buttonCaption) override
    {
        messageBox(message, QString(), icon, buttonCaption);
    }

    void beep() override { QApplication::beep(); }
};

QtAlertSink g_defaultSink;
AlertSink* g_sink = nullptr;

} // namespace

AlertSink* Alerts::sink()
{
    return g_sink ? g_sink : &g_defaultSink;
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
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void Alerts::beep()
{
    sink()->beep();
}
