#include "StartupFixture.h"

#include "app/startup/SingleInstance.h"

#include <QUuid>

using SecondStart = StartupFixture;

TEST_F(SecondStart, BringsTheRunningWindowBack)
{
    buildDatabase();
    ASSERT_TRUE(open());
    const QString name = QStringLiteral("dict-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QObject::connect(&running, &SingleInstance::reopenRequested, app.get(),
                     [this] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    MainWindow* w = window();
    w->close();
    ASSERT_FALSE(w->isVisible());

    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    SingleInstance second(name);
    EXPECT_TRUE(second.notifyRunning());
    ASSERT_TRUE(reopened.count() > 0 || reopened.wait(3000));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(SecondStart, NoRunningProgramMeansAFirstStart)
{
    const QString name = QStringLiteral("dict-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance alone(name);
    EXPECT_FALSE(alone.notifyRunning(200));
    EXPECT_TRUE(alone.listen());
    EXPECT_TRUE(alone.isListening());
    // The default name is per edition, user and preferences folder.
    EXPECT_TRUE(SingleInstance::defaultName().startsWith(QStringLiteral("dictionary_app-je902-")));
}
