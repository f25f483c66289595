#include "windows/EISplashScreenWD.h"

#include "app/AppTypeConst.h"
#include "app/WindowPlace.h"
#include "app/Catalogue.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {
int g_tickInterval = 1000;
}

void EISplashScreenWD::setTickInterval(int ms)
{
    g_tickInterval = ms > 0 ? ms : 1000;
}

int EISplashScreenWD::tickInterval()
{
    return g_tickInterval;
}

EISplashScreenWD::EISplashScreenWD()
    : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("EISplashScreenWD"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QGuiApplication::applicationDisplayName());   // shown only in window lists
    setFixedSize(kWidth, kHeight);

    EISplashScreenCanvas = new QLabel(this);
    EISplashScreenCanvas->setObjectName(QStringLiteral("EISplashScreenCanvas"));
    EISplashScreenCanvas->setGeometry(0, 0, kWidth, kHeight);
    EISplashScreenCanvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    EISplashScreenCanvas->setFocusPolicy(Qt::NoFocus);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(g_tickInterval);
    connect(Timer1, &QTimer::timeout, this, &EISplashScreenWD::Timer1_Action);
    Timer1->start();

    EISplashScreenCanvas_Open();
    Event_Open();

    const QRect area = WindowPlace::screenArea(QRect());
    if (area.isValid())
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
}

void EISplashScreenWD::EISplashScreenCanvas_Open()
{
    if (QPixmap* picture = Edition::of(AppTypeConst::builtEditionCode()).splash())
        EISplashScreenCanvas->setPixmap(*picture);
}

void EISplashScreenWD::Event_Open()
{
    theCountDownNumber = 1;
}

int EISplashScreenWD::ShowModal()
{
    // Our own loop instead of exec(): it ends on finished() however the window was
    // closed, and it is not entered when the showing has already ended.
    setModal(true);
    m_finished = false;
    QPointer<EISplashScreenWD> guard(this);
    QEventLoop loop;
    const auto ended = connect(this, &QDialog::finished, &loop, [this, &loop] {
        m_finished = true;
        loop.quit();
    });
    show();
    if (guard && !m_finished)
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        disconnect(ended);
    return guard ? result() : QDialog::Rejected;
}

void EISplashScreenWD::Timer1_Action()
{
    if (theCountDownNumber > 1) {
        --theCountDownNumber;
        return;
    }
    Timer1->stop();
    QPointer<EISplashScreenWD> guard(this);
    close();
    // A window that is not visible accepts its close without finishing: end the
    // showing anyway, or ShowModal would wait for ever.
    if (guard && !m_finished)
        reject();
}
