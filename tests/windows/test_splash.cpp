#include "windows/EISplashScreenWD.h"

#include "app/Catalogue.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

TEST(Splash, ClosesOnTheFirstTickAndShowModalReturnsOnce)
{
    EISplashScreenWD::setTickInterval(60);
    EISplashScreenWD* w = EISplashScreenWD::instance();
    EXPECT_EQ(EISplashScreenWD::instance(), w);   // one instance
    EXPECT_EQ(w->theCountDownNumber, 1);
    EXPECT_EQ(w->size(), QSize(495, 219));
    EXPECT_TRUE(w->Timer1->isActive());
    // ShowModal returns on the timer's first tick (counted, not timed). A showing that the
    // tick does not end is ended by the guard, which records it.
    int ticks = 0;
    QObject::connect(w->Timer1, &QTimer::timeout, [&ticks] { ++ticks; });
    bool guardEnded = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, w, [w, &guardEnded] {
        guardEnded = true;
        w->done(QDialog::Rejected);
    });
    guard.start(5000);
    w->ShowModal();
    guard.stop();
    EXPECT_FALSE(guardEnded);
    EXPECT_EQ(ticks, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(EISplashScreenWD::exists());
    EISplashScreenWD::setTickInterval(1000);
}

TEST(Splash, ATickAfterTheWindowWasHiddenStillEndsShowModal)
{
    // Hidden while showing (e.g. by the window system), the splash accepts a close
    // without finishing; its tick must still end ShowModal. A safety timer ends a
    // loop that was left waiting.
    EISplashScreenWD::setTickInterval(40);
    EISplashScreenWD* w = EISplashScreenWD::instance();
    QTimer::singleShot(0, w, [w] { w->hide(); });
    bool safetyFired = false;
    QTimer::singleShot(3000, w, [w, &safetyFired] {
        safetyFired = true;
        w->done(QDialog::Rejected);
    });
    w->ShowModal();
    EXPECT_FALSE(safetyFired);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(EISplashScreenWD::exists());
    EISplashScreenWD::setTickInterval(1000);
}

TEST(Splash, CountdownOfNClosesOnTheNthTick)
{
    EISplashScreenWD* w = EISplashScreenWD::instance();
    w->Timer1->stop();
    const int starts[] = {3, 1, 0, -5};
    const int ticksToClose[] = {3, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        w = EISplashScreenWD::instance();
        w->Timer1->stop();
        w->show();
        w->theCountDownNumber = starts[i];
        int ticks = 0;
        while (w->isVisible() && ticks < 10) {
            w->Timer1_Action();
            ++ticks;
        }
        EXPECT_EQ(ticks, ticksToClose[i]) << starts[i];
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(EISplashScreenWD::exists());
    }
}

TEST(Splash, CanvasShowsTheBuildsEditionPicture)
{
    EISplashScreenWD* w = EISplashScreenWD::instance();
    ASSERT_NE(Catalogue::SplashScreen_jap(), nullptr);
    EXPECT_EQ(w->EISplashScreenCanvas->pixmap().cacheKey(), Catalogue::SplashScreen_jap()->cacheKey());
    w->Timer1->stop();
    w->close();
}
