#include "windows/EISplashScreenWD.h"

#include "app/AppTypeConst.h"
#include "app/Catalogue.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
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

QPixmap* EISplashScreenWD::editionPicture(const QString& editionCode)
{
    const QString letters = editionCode.left(2);
    if (letters == QLatin1String("eg"))
        return Catalogue::SplashScreen_deu();
    if (letters == QLatin1String("es"))
        return Catalogue::SplashScreen_esp();
    if (letters == QLatin1String("ei"))
        return Catalogue::SplashScreen_ita();
    if (letters == QLatin1String("je"))
        return Catalogue::SplashScreen_jap();
    return nullptr;
}

EISplashScreenWD::EISplashScreenWD()
    : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("EISplashScreenWD"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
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

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

void EISplashScreenWD::EISplashScreenCanvas_Open()
{
    if (QPixmap* picture = editionPicture(AppTypeConst::builtEditionCode()))
        EISplashScreenCanvas->setPixmap(*picture);
}

void EISplashScreenWD::Event_Open()
{
    theCountDownNumber = 1;
}

int EISplashScreenWD::ShowModal()
{
    setModal(true);
    return exec();
}

void EISplashScreenWD::Timer1_Action()
{
    if (theCountDownNumber > 1) {
        --theCountDownNumber;
        return;
    }
    Timer1->stop();
    close();
}
