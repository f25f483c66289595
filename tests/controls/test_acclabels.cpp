/*
 * Tests labels with an access key and the bindings that move focus from a label to a control. An
 * Alt+letter on an AccKeyActionStaticText, or a direct call to Event_AcceleratorKey, emits
 * AcceleretorKey once and notifies its ActionNotificationReceivers in the order they were added. A
 * LabelForFocusObjBind is such a receiver: bind attaches it to a label, and when notified it
 * focuses its control. The tests show that the label keeps the binding, that the binding goes when
 * its label is deleted, and that it leaves the label's list when it is deleted itself.
 */
#include "controls/AccKeyActionStaticText.h"
#include "controls/ActionNotificationReceiver.h"
#include "controls/LabelForFocusObjBind.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {
class AccLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        start = new QLineEdit;
        fontLabel = new AccKeyActionStaticText(QStringLiteral("Show &text as:"));
        fonts = new QComboBox;
        sizeLabel = new AccKeyActionStaticText(QStringLiteral("&Size:"));
        sizes = new QComboBox;
        plain = new AccKeyActionStaticText(QStringLiteral("&Plain:"));
        // The casts give the initializer list a single element type, QWidget*.
        for (QWidget* w : {static_cast<QWidget*>(start), static_cast<QWidget*>(fontLabel),
                           static_cast<QWidget*>(fonts), static_cast<QWidget*>(sizeLabel),
                           static_cast<QWidget*>(sizes), static_cast<QWidget*>(plain)})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The field starts with the focus, so each test can tell whether an access key moved it.
        start->setFocus();
    }
    QWidget window;
    QLineEdit* start = nullptr;
    AccKeyActionStaticText* fontLabel = nullptr;
    AccKeyActionStaticText* sizeLabel = nullptr;
    AccKeyActionStaticText* plain = nullptr;
    QComboBox* fonts = nullptr;
    QComboBox* sizes = nullptr;
};
} // namespace

TEST_F(AccLabelTest, AcceleratorMovesFocusToTheBoundControl)
{
    {
        auto* b1 = new LabelForFocusObjBind;
        ASSERT_TRUE(b1->bind(fontLabel, fonts));
        auto* b2 = new LabelForFocusObjBind;
        ASSERT_TRUE(b2->bind(sizeLabel, sizes));
    } // the creator lets the bindings go; the labels keep them
    // Alt+S reaches "&Size:" and Alt+T reaches "Show &text as:".
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(sizes->hasFocus());
    QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(fonts->hasFocus());
}

TEST_F(AccLabelTest, LabelWithoutBindingOnlyRaisesItsEvent)
{
    QSignalSpy spy(plain, &AccKeyActionStaticText::AcceleretorKey);
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(start->hasFocus());
}

TEST_F(AccLabelTest, TwoBindingsNotifyInOrder)
{
    auto* b1 = new LabelForFocusObjBind;
    // Both bindings run on one notification. Each moves the focus in turn, so the last one bound
    // decides where it ends.
    b1->bind(sizeLabel, fonts);
    auto* b2 = new LabelForFocusObjBind;
    b2->bind(sizeLabel, sizes);
    QSignalSpy spy(sizeLabel, &AccKeyActionStaticText::AcceleretorKey);
    // Called directly, with no key press, and still emits the signal once.
    sizeLabel->Event_AcceleratorKey();
    EXPECT_TRUE(sizes->hasFocus()); // the control bound last ends with the focus
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(sizeLabel->receiverCount(), 2);
}

TEST_F(AccLabelTest, BindRejectsWrongSourcesAndLivesWithTheLabel)
{
    LabelForFocusObjBind bad;
    // bind fails on a null source and on a source that is not an access-key label, and then adds
    // no receiver.
    EXPECT_FALSE(bad.bind(nullptr, fonts));
    EXPECT_FALSE(bad.bind(start, fonts));
    EXPECT_EQ(fontLabel->receiverCount(), 0);

    QPointer<LabelForFocusObjBind> b = new LabelForFocusObjBind;
    b->bind(fontLabel, fonts);
    EXPECT_FALSE(b.isNull());
    // Deleting the label deletes the binding with it, which the QPointer shows by turning null.
    delete fontLabel;
    fontLabel = nullptr;
    EXPECT_TRUE(b.isNull());
}

namespace {
// Records its turn in a shared log.
class RecordingReceiver : public ActionNotificationReceiver
{
public:
    // The log is held by reference and must outlive the receiver.
    RecordingReceiver(QStringList& log, QString id) : log(log), id(std::move(id)) {}
    void PerformAction() override
    {
        log << id;
        if (onAction)
            onAction();
    }
    QStringList& log;
    QString id;
    std::function<void()> onAction;
};
} // namespace

TEST_F(AccLabelTest, ReceiversRunInTheOrderAddedAndTheListIsReadEachPass)
{
    QStringList log;
    RecordingReceiver a(log, QStringLiteral("a")), b(log, QStringLiteral("b")), c(log, QStringLiteral("c"));
    // A receiver added during the notification is notified in the same pass.
    a.onAction = [&] {
        // The count is 2 only during the first pass, so c is added once. Because the list is read
        // afresh, c runs in that same pass: a, b, c.
        if (plain->receiverCount() == 2)
            plain->addActionNotificationReceiver(&c);
    };
    plain->addActionNotificationReceiver(&a);
    plain->addActionNotificationReceiver(&b);
    QSignalSpy spy(plain, &AccKeyActionStaticText::AcceleretorKey);
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(log, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(spy.count(), 1);

    plain->removeActionNotificationReceiver(&a);
    log.clear();
    plain->Event_AcceleratorKey();
    EXPECT_EQ(log, QStringList({QStringLiteral("b"), QStringLiteral("c")}));
    // The receivers are locals that end before the fixture's label, so they are taken off the
    // label first.
    plain->removeActionNotificationReceiver(&b);
    plain->removeActionNotificationReceiver(&c);
}

TEST_F(AccLabelTest, ADeletedBindingLeavesTheLabel)
{
    auto* b1 = new LabelForFocusObjBind;
    ASSERT_TRUE(b1->bind(sizeLabel, sizes));
    auto* b2 = new LabelForFocusObjBind;
    ASSERT_TRUE(b2->bind(sizeLabel, fonts));
    EXPECT_EQ(sizeLabel->receiverCount(), 2);
    // Deleting a binding removes it from the label, leaving one receiver, and Alt+S then focuses
    // only sizes.
    delete b2;
    EXPECT_EQ(sizeLabel->receiverCount(), 1);
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(sizes->hasFocus());
}
