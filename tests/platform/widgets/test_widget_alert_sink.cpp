#include "platform/widgets/WidgetAlertSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The message box of the sink now on the screen, if any.
QMessageBox* shownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

// A window just closed can still be the active one (its deactivation not yet through). A box
// said then belongs to no window: it is not the closed window's child, and it waits on when
// that window is deleted (a queued deletion runs inside the box's loop), until it is answered.
TEST(WidgetAlertSink, ABoxBelongsToNoWindowOffTheScreen)
{
    WidgetAlertSink sink([] {}, [] { return nullptr; });
    QPointer<QWidget> closed = new QWidget;
    closed->setWindowTitle(QStringLiteral("closed"));
    closed->show();
    closed->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(closed.data()));
    closed->hide();
    QApplication::setActiveWindow(closed.data());
    ASSERT_EQ(QApplication::activeWindow(), closed.data());
    ASSERT_FALSE(closed->isVisible());

    QPointer<QMessageBox> box;
    QWidget* parent = nullptr;
    bool answered = false;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (!box) {
            if ((box = shownBox()))
                parent = box->parentWidget();
            if (box && closed)
                closed->deleteLater();
        } else if (!closed && box->isVisible()) {
            answered = true;
            sink.endWaits();
        }
    });
    turns.start(10);
    sink.messageBox(QStringLiteral("Changes to the settings cannot be saved."), QString(), 0, QString());
    turns.stop();
    ASSERT_FALSE(closed) << "the closed window was never deleted";
    EXPECT_EQ(parent, nullptr) << "the box belonged to the closed window";
    EXPECT_TRUE(answered) << "the box went with the closed window";
    EXPECT_EQ(shownBox(), nullptr);
}
