#include "links/LinkPages.h"
#include "links/LinksPanel.h"
#include "platform/RecordingBrowser.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window of the lookup's layout: the result view fills what the panel leaves.
class HostWindow : public QWidget, public LinksPanelHost
{
public:
    HostWindow()
    {
        resultView = new QWidget(this);
        panel = new LinksPanel(this, this);
        resize(680, 520);
        layoutRows();
    }
    void CheckMinSize(bool open) override { calls.append(QStringLiteral("min %1 at %2").arg(open).arg(height())); }
    int windowHeight() const override { return height(); }
    void setWindowHeight(int h) override
    {
        calls.append(QStringLiteral("height %1").arg(h));
        resize(width(), h);
        layoutRows();
    }
    void CheckExpandCollapseStatus() override { calls.append(QStringLiteral("expand")); }
    void setPanelOpenFlag(bool open) override { flag = open; }

    void layoutRows()
    {
        const int below = panel->reservedHeight(panel->isOpen());
        resultView->setGeometry(0, 60, width(), height() - 60 - below);
        panel->setGeometry(0, height() - below, width(), below);
    }

    QWidget* resultView;
    LinksPanel* panel;
    QStringList calls;
    bool flag = true;
};

void press(QWidget* w)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(LinksPanel, HeightArithmetic)
{
    EXPECT_EQ(LinksPanel::windowHeightAfter(520, true, 16, 16, 16), 568);
    EXPECT_EQ(LinksPanel::windowHeightAfter(568, false, 16, 16, 16), 520);
    EXPECT_EQ(LinksPanel::windowHeightAfter(400, true, 10, 20, 30), 460);
}

// The triangle grows and shrinks the window by the three rows (48), the result view keeps its
// height, labels 1 to 12 follow, the status line stays, and the window hooks run in order.
TEST(LinksPanel, TriangleResizesWindowAroundTheResultView)
{
    HostWindow w;
    const int resultHeight = w.resultView->height();
    EXPECT_EQ(w.panel->reservedHeight(true), 80);
    EXPECT_EQ(w.panel->reservedHeight(false), 32);
    w.panel->member(0)->setLinkText(QStringLiteral("Found: 32"));

    w.panel->setOpen(false);
    EXPECT_EQ(w.height(), 520 - 48);
    EXPECT_EQ(w.resultView->height(), resultHeight);
    EXPECT_EQ(w.calls, (QStringList{"min 0 at 520", "height 472", "expand"}));
    EXPECT_FALSE(w.flag);
    for (int k = 1; k <= 12; ++k)
        EXPECT_TRUE(w.panel->member(k)->isHidden()) << k;
    EXPECT_FALSE(w.panel->member(0)->isHidden());
    EXPECT_EQ(w.panel->member(0)->text(), QStringLiteral("Found: 32"));

    w.calls.clear();
    w.panel->triangle()->click();   // a click does what setting the value does
    EXPECT_TRUE(w.panel->isOpen());
    EXPECT_EQ(w.height(), 520);
    EXPECT_EQ(w.resultView->height(), resultHeight);
    EXPECT_EQ(w.calls, (QStringList{"min 1 at 472", "height 520", "expand"}));
    EXPECT_TRUE(w.flag);
    for (int k = 1; k <= 12; ++k)
        EXPECT_FALSE(w.panel->member(k)->isHidden()) << k;
}

// Labels sit in four columns of three, numbered down each column.
TEST(LinksPanel, GridNumbersDownEachColumn)
{
    HostWindow w;
    w.show();
    for (int k = 1; k <= 12; ++k) {
        const QRect r = w.panel->member(k)->geometry();
        const QRect first = w.panel->member(1 + 3 * ((k - 1) / 3))->geometry();
        EXPECT_EQ(r.left(), first.left()) << k;                      // same column as its first
        EXPECT_EQ(r.top(), w.panel->member(1 + (k - 1) % 3)->geometry().top()) << k;   // same row as in column 1
    }
    EXPECT_LT(w.panel->member(1)->geometry().top(), w.panel->member(2)->geometry().top());
    EXPECT_LT(w.panel->member(1)->geometry().left(), w.panel->member(4)->geometry().left());
}

// A press opens the label's own http(s) address and nothing else; captions and help tags are plain text.
TEST(LinksPanel, PressOpensOnlyWebAddresses)
{
    RecordingBrowser browser;
    Browser* previous = Browser::setInstance(&browser);
    HostWindow w;
    QList<LinkPage> pages(12);
    pages[0] = {true, QStringLiteral("<b>Jisho</b>"), QStringLiteral("https://jisho.org/"), QStringLiteral("<img src=x>tip & more")};
    pages[1] = {true, QStringLiteral("Local"), QStringLiteral("file:///etc/passwd"), QString()};
    pages[2] = {true, QStringLiteral("Script"), QStringLiteral("javascript:alert(1)"), QString()};
    pages[3] = {true, QString(), QString(), QString()};   // empty page: text of two CRs
    w.panel->setPages(pages);
    w.panel->member(0)->setLinkText(QStringLiteral("https://example.org/"));

    for (int k : {0, 1, 2, 3, 4, 5})
        press(w.panel->member(k));
    EXPECT_EQ(browser.urls, (QList<QUrl>{QUrl(QStringLiteral("https://jisho.org/"))}));

    EXPECT_EQ(w.panel->member(1)->text(), QStringLiteral("<b>Jisho</b>"));
    EXPECT_EQ(w.panel->member(1)->textFormat(), Qt::PlainText);
    QTextDocument shown;
    shown.setHtml(w.panel->member(1)->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<img src=x>tip & more"));
    EXPECT_TRUE(w.panel->member(4)->holdsLink());    // two CRs are not an empty text
    EXPECT_FALSE(w.panel->member(5)->holdsLink());   // no page
    EXPECT_FALSE(w.panel->member(0)->holdsLink());   // the status line
    EXPECT_EQ(w.panel->member(1)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w.panel->member(5)->cursor().shape(), Qt::ArrowCursor);
    Browser::setInstance(previous);
}

// The keyboard reaches the triangle, then each label with a page, down each column (a label
// without a page is no stop); each shows that it has the keyboard, and Return, Enter or Space do
// what a press does: the triangle turns, a link opens its address.
TEST(LinksPanel, TabReachesTheTriangleAndEveryLinkWhichAnswerTheirKeys)
{
    RecordingBrowser browser;
    Browser* previous = Browser::setInstance(&browser);
    HostWindow w;
    auto* before = new QToolButton(&w);   // a stop ahead of the panel, as the result view is
    before->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(before, w.panel->triangle());
    QList<LinkPage> pages(12);
    for (int k = 1; k <= 12; ++k)
        if (k != 5)   // label 5 has no page
            pages[k - 1] = {true, QStringLiteral("Site %1").arg(k), QStringLiteral("https://example.org/%1").arg(k), QString()};
    w.panel->setPages(pages);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    before->setFocus();
    QList<QWidget*> expected = {w.panel->triangle()};
    for (int k = 1; k <= 12; ++k)
        if (k != 5)
            expected.append(w.panel->member(k));
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter};
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* stop = expected[i];
        SCOPED_TRACE(i);
        const QImage unfocused = stop->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), stop) << QApplication::focusWidget()->metaObject()->className() << " "
                                                      << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_NE(stop->grab().toImage(), unfocused) << "no sign of the focus";
        browser.urls.clear();
        const bool open = w.panel->isOpen();
        QTest::keyClick(stop, keys[i % 3]);
        if (stop == w.panel->triangle()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.panel->isOpen() != open; }, 5000));
            QTest::keyClick(stop, Qt::Key_Space);   // open again for the links
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.panel->isOpen() == open; }, 5000));
            continue;
        }
        const int k = static_cast<LinkLabel*>(stop)->index();
        EXPECT_EQ(browser.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/%1").arg(k))}));
    }
    // A click on a link leaves the keyboard where it was.
    before->setFocus();
    browser.urls.clear();
    QTest::mouseClick(w.panel->member(1), Qt::LeftButton, {}, QPoint(2, 8));
    EXPECT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), before);
    Browser::setInstance(previous);
}

// Reached by Tab, the triangle shows the focus mark: a dotted frame in the highlight colour along
// its edge, whatever the style draws (or not) for a focused tool button; without the keyboard
// it has none.
TEST(LinksPanel, TheTriangleShowsTheFocusMarkAlongItsEdge)
{
    HostWindow w;
    auto* before = new QToolButton(&w);
    before->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(before, w.panel->triangle());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QToolButton* triangle = w.panel->triangle();
    const QColor mark = triangle->palette().color(QPalette::Highlight);
    // Pixels of the mark's colour on the triangle's outermost ring.
    auto markPixels = [&] {
        const QImage image = triangle->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1) && image.pixelColor(x, y) == mark)
                    ++n;
        return n;
    };
    const int edge = 2 * (triangle->width() + triangle->height()) - 4;

    before->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(markPixels(), 0) << "a mark without the keyboard";
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), triangle);
    EXPECT_GE(markPixels(), edge / 3) << "no dotted frame along the edge (" << edge << " pixels)";
    QTest::keyClick(triangle, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(markPixels(), 0) << "the mark stays when the keyboard goes";
}
