#include "program/App.h"
#include "program/SingleInstance.h"
#include "mainwindow/MainWindow.h"
#include "platform/ExitSave.h"
#include "platform/ProcessSignals.h"

#include <memory>

int main(int argc, char** argv)
{
    ProcessSignals::catchWriteSignals();
    auto app = std::make_unique<App>(argc, argv);

    // A second start brings the running program's window back and ends; a start that cannot be
    // sure it is alone ends with its reason (never two programs on one preference file).
    SingleInstance instance(App::editionPreferencesFolder());
    switch (instance.claim()) {
    case SingleInstance::Claim::Alone:
        break;
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Refused:
        app->showStartRefused(instance.refusal());
        return 1;
    }
    // An exit() that is not the program's own (Qt's X11 plugin calls exit(1) when the display
    // connection breaks) ends the process at once, under the threads still at work.
    ExitSave::arm();
    // Later starts bring the window back; once a quit is under way (it may wait for a send),
    // they are told so, wait for this run's end and start then.
    app->serveLaterStarts(&instance);

    // A logout, kill or shut-down, the terminal going and Ctrl+C quit as the Quit item does.
    // (The session manager's own quit request reaches the application as the same quit.)
    QuitSignals quitSignals;
    app->takeQuitSignals(&quitSignals);

    int rc = 0;
    if (app->Event_Open()) {
        // From start-up's end on, such an end first saves what a quit saves.
        ExitSave::arm([&app, &instance] {
            instance.setEnding();
            app->saveRunWithoutDisplay();
        });
        // Later starts the program's thread does not get to wait while it starts; from the
        // event loop's first turn on, they are told it is busy.
        QMetaObject::invokeMethod(&instance, &SingleInstance::setRunning, Qt::QueuedConnection);
        rc = app->run();
    }
    // Later starts are told the program is ending until its very end; they start then.
    instance.setEnding();
    app->Event_Close();
    ExitSave::disarm();
    MainWindow::destroyInstance();
    // The lock goes last, after the application has written what it keeps.
    app.reset();
    return rc;
}
