#include "app/App.h"
#include "app/startup/SingleInstance.h"
#include "mainwindow/MainWindow.h"

int main(int argc, char** argv)
{
    App app(argc, argv);

    // A second start brings the running program's window back and ends.
    SingleInstance instance;
    if (!instance.claim())
        return 0;
    QObject::connect(&instance, &SingleInstance::reopenRequested, &app,
                     [&app] { app.Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });

    int rc = 0;
    if (app.Event_Open())
        rc = app.exec();
    app.Event_Close();
    MainWindow::destroyInstance();
    return rc;
}
