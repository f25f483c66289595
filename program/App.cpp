#include "program/App.h"
#include "program/DeveloperSettings.h"
#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "app/FileTypes.h"
#include "app/KeyboardHandBack.h"
#include "app/QuitControl.h"
#include "platform/Alerts.h"
#include "platform/EndWrites.h"
#include "platform/ProcessSignals.h"
#include "platform/widgets/WidgetAlertSink.h"
#include "program/SingleInstance.h"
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
    g_widgetAlerts.resumeWaits();
    Alerts::setDefaultSink(&g_widgetAlerts);
    // Where the keyboard goes as a window of the program closes, and the keys that reach it.
    KeyboardHandBack::install();
    m_quit = new QuitControl(this);
    connect(m_quit, &QuitControl::quitting, this, [] { g_widgetAlerts.endWaits(); });
    connect(m_quit, &QuitControl::ending, this, &App::endRun);
    if (const QPixmap* icon = Edition::of(AppTypeConst::builtEditionCode()).applicationIcon())
        setWindowIcon(QIcon(*icon));
}

App::~App()
{
    Alerts::setDefaultSink(nullptr);
    // The store's unsaved changes: the end's last write.
    if (prefs && prefs->changed() && !prefs->isDamaged())
        writePreferences();
    delete prefs;
    prefs = nullptr;
    EndWrites::end();
    delete AppType;
    AppType = nullptr;
    FileTypes::release();
}

void App::showMessageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption)
{
    Alerts::messageBox(heading, explanation, alertType, caption);
}

void App::showStartRefused(const QString& reason)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    const AppTypeConst edition;
    setApplicationDisplayName(edition.ApplicationName);
    Alerts::messageBox(edition.addAppName(QStringLiteral("%a cannot start.")), reason + u'.', 0, QString());
}

int App::run()
{
    if (m_quit->isQuitting())
        return 0;
    m_inEventLoop = true;
    const int rc = exec();
    m_inEventLoop = false;
    return rc;
}

void App::takeQuitSignals(QuitSignals* quitSignals)
{
    connect(quitSignals, &QuitSignals::requested, m_quit, [this] { m_quit->request(QuitControl::Source::Signal); });
    // From the end on, signals are let pass for a while, so that its writes finish.
    QuitSignals::setEndWritesLimit(DeveloperSettings::endWritesLimitMs());
    connect(m_quit, &QuitControl::ending, quitSignals, [] { QuitSignals::endAtNext(); });
}

void App::serveLaterStarts(SingleInstance* instance)
{
    m_lockedFolder = instance->folderIdentity();
    m_lockedPrefs = instance->lockedFolder();
    connect(instance, &SingleInstance::reopenRequested, this,
            [this] { Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    connect(m_quit, &QuitControl::quitting, instance, &SingleInstance::setEnding);
}

bool App::event(QEvent* e)
{
    if (e->type() == QEvent::Quit) {
        m_quit->request(QuitControl::Source::Session);
        e->accept();
        return true;
    }
    return QApplication::event(e);
}

void App::endRun()
{
    g_widgetAlerts.endWaits();
    // Every loop ends, a dialog's too; outside the loop (start-up) run() sees the quit.
    if (m_inEventLoop)
        QCoreApplication::exit(0);
}

App* theApp()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}
