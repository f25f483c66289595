#include "app/App.h"
#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "app/FileTypes.h"
#include "platform/Alerts.h"
#include "platform/widgets/WidgetAlertSink.h"
#include "settings/NuvrikPrefs.h"

#include <QIcon>

namespace {
WidgetAlertSink g_widgetAlerts;

// The first step of start-up, run before the QApplication is made.
int& declareFileTypes(int& argc)
{
    FileTypes::init();
    return argc;
}
} // namespace

App::App(int& argc, char** argv)
    : QApplication(declareFileTypes(argc), argv)
{
    Alerts::setDefaultSink(&g_widgetAlerts);
    if (const QPixmap* icon = Edition::of(AppTypeConst::builtEditionCode()).applicationIcon())
        setWindowIcon(QIcon(*icon));
}

App::~App()
{
    Alerts::setDefaultSink(nullptr);
    // The store writes its unsaved changes when it is destroyed.
    delete prefs;
    prefs = nullptr;
    delete AppType;
    AppType = nullptr;
    FileTypes::release();
}

void App::showMessageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption)
{
    Alerts::messageBox(heading, explanation, alertType, caption);
}

int App::run()
{
    if (m_quitRequested)
        return 0;
    m_inEventLoop = true;
    const int rc = exec();
    m_inEventLoop = false;
    return rc;
}

void App::requestQuit()
{
    App* app = theApp();
    if (app)
        app->m_quitRequested = true;
    // Outside the event loop (a start-up dialog's own loop) a quit would be lost: run() sees
    // the request instead.
    if (!app || app->m_inEventLoop)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

App* theApp()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}
