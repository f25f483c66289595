#pragma once
#include "platform/AlertSink.h"
#include "platform/widgets/VisualBell.h"

#include <QList>
#include <QPointer>
#include <functional>

class QDialog;
class QFont;
class QMessageBox;
class QString;
class QWidget;

// Message boxes as modal Qt dialogs, and the beep: the system beep and a visual bell over the
// active window, one flash per beep. Start-up makes it the default sink
// (Alerts::setDefaultSink) once the application object exists.
class WidgetAlertSink : public AlertSink
{
public:
    // systemBeep: the sound (QApplication::beep when empty); bellWindow: the window the
    // visual bell flashes (the active window when empty).
    explicit WidgetAlertSink(std::function<void()> systemBeep = {}, std::function<QWidget*()> bellWindow = {});

    void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption) override;
    void messageDialog(int icon, const QString& message, const QString& buttonCaption) override;
    void beep() override;

    // Once the program is ending nothing waits for an answer: the open boxes close (their
    // loops end) and later messages go to the terminal.
    void endWaits();
    // Messages are shown again (a new run in the same process).
    void resumeWaits() { m_ended = false; }
    bool endingWaits() const { return m_ended; }

    const VisualBell& visualBell() const { return m_bell; }

    // The width a window needs for its whole title in the title bar (an estimate: the window
    // manager draws it), and a message box widened to it.
    static int titleWidth(const QString& title, const QFont& font);
    static void widenForTitle(QMessageBox& box);

private:
    std::function<void()> m_systemBeep;
    std::function<QWidget*()> m_bellWindow;
    VisualBell m_bell;
    QList<QPointer<QDialog>> m_open;
    bool m_ended = false;
};
