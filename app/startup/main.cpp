#include "app/App.h"
#include "app/startup/SingleInstance.h"
#include "mainwindow/MainWindow.h"
#include "platform/ProcessSignals.h"

int main(int argc, char** argv)
{
    ProcessSignals::ignoreFileSizeLimit();
    App app(argc, argv);

    // A second start brings the running program's window back and ends.
    SingleInstance instance;
    if (!instance.claim())
        return 0;
    QObject::connect(&instance, &SingleInstance::reopenRequested, &app,
                     [&app] { app.Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });

    // A logout, kill or shut-down, the terminal going and Ctrl+C quit as the Quit item does.
    // (The session manager's own quit request reaches the application as the same quit.)
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::requested, &app, [] { App::requestQuit(); });

    int rc = 0;
    if (app.Event_Open())
        rc = app.run();
    app.Event_Close();
    MainWindow::destroyInstance();
    return rc;
}
