#include "app/App.h"
#include "app/AppTypeConst.h"
#include "platform/Alerts.h"
#include "settings/NuvrikPrefs.h"

App::App(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

App::~App()
{
    // The store writes its unsaved changes when it is destroyed.
    delete prefs;
    prefs = nullptr;
    delete AppType;
    AppType = nullptr;
}

void App::showMessageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption)
{
    Alerts::messageBox(heading, explanation, alertType, caption);
}

App* theApp()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}
