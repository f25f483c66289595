/*
 * Checks the App object that TestApp.cpp creates: that the accessor, the test App and the Qt
 * application instance are one object, and that its properties keep their initial values when
 * start-up never runs. Also checks that message boxes and beeps reach whichever alert sink is
 * installed, that the window icon is the edition picture, and that alert text turns carriage
 * returns into line breaks.
 */
#include "TestApp.h"
#include "app/AppTypeConst.h"
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"

#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

TEST(AppObject, AccessorReturnsTheApplicationObject)
{
    ASSERT_NE(testApp(), nullptr);
    EXPECT_EQ(theApp(), testApp());
    EXPECT_EQ(static_cast<QCoreApplication*>(theApp()), QCoreApplication::instance());
}

TEST(AppObject, PropertiesAreNilBeforeOpen)
{
    // Nothing in this program runs the start-up, so the properties keep their initial values.
    App* app = theApp();
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->EIFolder.isEmpty());
    EXPECT_TRUE(app->EIFolder2.isEmpty());
    EXPECT_TRUE(app->percorsoDB.isEmpty());
    EXPECT_EQ(app->CheckTimer, nullptr);
    EXPECT_EQ(app->theSpeech, nullptr);
    EXPECT_EQ(app->AppType, nullptr);
    EXPECT_EQ(app->prefs, nullptr);
    EXPECT_FALSE(app->updateCheckInProgress);
    EXPECT_FALSE(app->chiusura);
}

TEST(AppObject, MessageBoxGoesToTheAlertSink)
{
    RecordingAlertSink sink;
    // setSink returns the sink it replaces. It is put back before the asserts below so that a
    // failing ASSERT, which returns from the test, cannot leave the recording sink in place for
    // later tests.
    AlertSink* previous = Alerts::setSink(&sink);
    App::showMessageBox(QStringLiteral("Heading"), QStringLiteral("Explanation"), 0, QString());
    theApp()->showMessageBox(QStringLiteral("Second"), QString(), 1, QStringLiteral("Quit"));
    Alerts::beep();
    Alerts::setSink(previous);

    // The beep adds no alert and is only counted in beeps, so the two message boxes give two
    // alerts.
    ASSERT_EQ(sink.alerts.size(), 2);
    EXPECT_EQ(sink.alerts[0].kind, QStringLiteral("messageBox"));
    EXPECT_EQ(sink.alerts[0].heading, QStringLiteral("Heading"));
    EXPECT_EQ(sink.alerts[0].explanation, QStringLiteral("Explanation"));
    EXPECT_EQ(sink.alerts[0].type, 0);
    EXPECT_TRUE(sink.alerts[0].caption.isEmpty());
    EXPECT_EQ(sink.alerts[1].heading, QStringLiteral("Second"));
    EXPECT_EQ(sink.alerts[1].type, 1);
    EXPECT_EQ(sink.alerts[1].caption, QStringLiteral("Quit"));
    EXPECT_EQ(sink.beeps, 1);
}

TEST(AppObject, RemovingTheSinkRestoresTheDefault)
{
    RecordingAlertSink sink;
    AlertSink* previous = Alerts::setSink(&sink);
    EXPECT_EQ(Alerts::sink(), &sink);
    Alerts::setSink(previous);
    // Putting back the saved sink gives a non-null default rather than none.
    EXPECT_NE(Alerts::sink(), &sink);
    EXPECT_NE(Alerts::sink(), nullptr);
}

TEST(AppObject, WindowIconIsTheEditionPicture)
{
    // Every window of the program shows the Japanese-English edition's picture as its icon.
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage shown = icon.pixmap(QSize(96, 96)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected(QStringLiteral(":/catalogue/PICT/228.png"));
    ASSERT_FALSE(expected.isNull());
    // Through a pixmap as the icon goes (premultiplied alpha rounds half-transparent pixels).
    EXPECT_EQ(shown, QPixmap::fromImage(expected).toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST(AppObject, MessageBoxShowsCarriageReturnsAsLineBreaks)
{
    // As the rows show, a lone carriage return becomes a line break, a CR LF pair becomes one line
    // break, and existing line breaks and empty text stay as they are.
    const struct { const char* in; const char* out; } rows[] = {
        {"An error occured reading the preferences file.\r\rPlease relaunch the application.",
         "An error occured reading the preferences file.\n\nPlease relaunch the application."},
        {"a\r\nb", "a\nb"},
        {"a\nb", "a\nb"},
        {"no break", "no break"},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Alerts::displayText(QString::fromLatin1(r.in)), QString::fromLatin1(r.out)) << r.in;
}
