/*
 * Provides a gtest fixture that shows a Select_Clicked_Word view and records its alerts and
 * browser calls. SetUp swaps the global alert sink and browser for recording ones and restores the
 * previous ones in TearDown. showPage keeps a copy of the page's entries for the view's entry
 * provider. The click helpers scroll a character into view, take the middle of that character from
 * cursor rectangles, and send mouse events to the viewport.
 */
#pragma once
// A shown result view with recorded alerts and browser calls, and helpers to click its text.
#include "controls/Select_Clicked_Word.h"
#include "dictionary/ResultPage.h"
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"
#include "platform/RecordingBrowser.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

class ResultViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setSink and setInstance return the previous object, which TearDown puts back.
        previousSink = Alerts::setSink(&alerts);
        previousBrowser = Browser::setInstance(&browser);
        view.resize(700, 500);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override
    {
        Alerts::setSink(previousSink);
        Browser::setInstance(previousBrowser);
    }

    void showPage(const ResultPage& page)
    {
        entries = page.entries;
        // The provider reads the member through this, so it sees the entries of the last page
        // shown for as long as the fixture lives.
        view.setEntryListProvider([this] { return entries; });
        view.SetTextAndStyle(page.text, page.styleBlock);
    }

    // Gives -1 when s is not found, as QString::indexOf does.
    int find(const QString& s, int from = 0) { return int(view.page().text().indexOf(s, from)); }

    // Viewport point in the middle of the character at position c.
    QPoint pointOf(int c)
    {
        QTextCursor a(view.document());
        a.setPosition(c);
        QTextCursor b(view.document());
        b.setPosition(c + 1);
        const QRect ra = view.cursorRect(a);
        const QRect rb = view.cursorRect(b);
        // Averages the x of the cursor before c and after c. For example, 10 and 18 give 14, the
        // middle of the glyph.
        return QPoint((ra.x() + rb.x()) / 2, ra.center().y());
    }
    void ensureVisible(int c)
    {
        QTextCursor cur(view.document());
        cur.setPosition(c);
        view.setTextCursor(cur);
        view.ensureCursorVisible();
    }
    // pointOf after scrolling the character into view.
    QPoint visiblePointOf(int c)
    {
        ensureVisible(c);
        return pointOf(c);
    }
    void click(int c) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, visiblePointOf(c)); }
    void doubleClick(int c)
    {
        const QPoint p = visiblePointOf(c);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, p);
        // A single click comes first, as a real double-click follows a press.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, p);
    }
    void moveWithButton(const QPoint& p)
    {
        // No button changes, but the left button is reported as held, which makes this a drag
        // step. sendEvent delivers it at once.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), view.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
    }

    RecordingAlertSink alerts;
    AlertSink* previousSink = nullptr;
    RecordingBrowser browser;
    Browser* previousBrowser = nullptr;
    EntryList entries;
    Select_Clicked_Word view;
};
