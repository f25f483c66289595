/*
 * Fits designed widget layouts to the real font sizes and places windows around other windows
 * within a screen area. neededHeight estimates each control's height, pushDown moves rectangles
 * down by the growth of those fully above them, and growChildren applies both to a parent's
 * visible child widgets. widenRowFromRight widens a row of buttons leftward. The placement helpers
 * try fixed candidate positions around anchors, clamp each one with keepOnScreen, and take the
 * first that clears, with fallbacks. frameOf and frameMargins read window frames reported by the
 * window system. No state is shared between calls.
 */
#include "app/DesignFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <numeric>

namespace DesignFit {

namespace {

// Height that shows kMinimumLines lines (at least one): frame top and bottom, twice the document
// margin (4 for other field types), the lines and one pixel. A frame of 1+1, margin 4 and 3 lines
// of spacing 16 gives 2 + 8 + 48 + 1 = 59.
int textFieldHeight(const QAbstractScrollArea* field)
{
    // A missing or non-numeric property converts to 0, which is raised to 1.
    const int lines = std::max(1, field->property(kMinimumLines).toInt());
    qreal margin = 4;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        margin = plain->document()->documentMargin();
    else if (const auto* rich = qobject_cast<const QTextEdit*>(field))
        margin = rich->document()->documentMargin();
    const QMargins frame = field->contentsMargins();
    return frame.top() + frame.bottom() + int(2 * margin) + lines * field->fontMetrics().lineSpacing() + 1;
}

} // namespace

int captionWidth(const QWidget* button)
{
    const auto* b = qobject_cast<const QAbstractButton*>(button);
    // A button needs its caption's width plus 16; any other widget keeps its current width.
    return b ? b->fontMetrics().horizontalAdvance(b->text()) + 16 : button->width();
}

// Checks run in order. A label with a picture or no text keeps its height, and scroll areas grow
// only when they are text editors. Then height-for-width at the current width, size hints for
// labels and line edits, and the minimum hint for combo boxes. Buttons get one text line plus 6,
// and anything else keeps its height.
int neededHeight(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (!label->pixmap().isNull())
            return control->height();
        if (label->text().isEmpty())
            return control->height();
    }
    if (const auto* field = qobject_cast<const QAbstractScrollArea*>(control)) {
        if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control))
            return textFieldHeight(field);
        return control->height();
    }
    if (control->hasHeightForWidth())
        return control->heightForWidth(control->width());
    if (qobject_cast<const QLabel*>(control) || qobject_cast<const QLineEdit*>(control))
        return control->sizeHint().height();
    if (qobject_cast<const QComboBox*>(control))
        return control->minimumSizeHint().height();
    // Buttons: their caption with a little room above and below.
    if (qobject_cast<const QAbstractButton*>(control))
        return control->fontMetrics().height() + 6;
    return control->height();
}

// Works top to bottom; the stable sort keeps input order among equal tops. Each rectangle moves
// down by the largest amount that any earlier rectangle, ending in the design at or above its top,
// moved and grew. Heights never shrink, and a missing needed height counts as 0. Example: A at top
// 0, height 20, needs 30, and B at top 25 gives B a shift of 10, so B moves to 35. C at top 10
// beside A is not moved.
QList<QRect> pushDown(const QList<QRect>& design, const QList<int>& neededHeights)
{
    QList<int> order(design.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return design[a].top() < design[b].top(); });
    QList<QRect> out = design;
    for (int n = 0; n < order.size(); ++n) {
        const int i = order[n];
        int shift = 0;
        for (int m = 0; m < n; ++m) {
            const int p = order[m];
            // Only rectangles wholly above count, so controls side by side never push each other
            // down.
            if (design[p].top() + design[p].height() <= design[i].top())
                shift = std::max(shift, out[p].top() + out[p].height() - (design[p].top() + design[p].height()));
        }
        const int height = std::max(design[i].height(), i < neededHeights.size() ? neededHeights[i] : 0);
        out[i] = QRect(design[i].left(), design[i].top() + shift, design[i].width(), height);
    }
    return out;
}

// Hidden children and child windows are left alone. The result is how far the lowest bottom moved,
// 0 when nothing grew.
int growChildren(QWidget* parent)
{
    QList<QWidget*> controls;
    QList<QRect> design;
    QList<int> needed;
    int designBottom = 0;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        controls.append(w);
        design.append(w->geometry());
        needed.append(neededHeight(w));
        designBottom = std::max(designBottom, w->geometry().top() + w->geometry().height());
    }
    const QList<QRect> placed = pushDown(design, needed);
    int bottom = designBottom;
    for (int i = 0; i < controls.size(); ++i) {
        controls[i]->setGeometry(placed[i]);
        bottom = std::max(bottom, placed[i].top() + placed[i].height());
    }
    return bottom - designBottom;
}

// Buttons are listed right to left. The first keeps its right edge, and each is widened to its
// caption width by growing leftward, never narrowed. Each following button's right edge keeps the
// designed gap to the new left edge of the one before. Example: first at 200, width 60, needing
// 80, becomes 180–260. The next, designed to end at 190, keeps its gap of 10 and ends at 170.
void widenRowFromRight(const QList<QWidget*>& buttons)
{
    if (buttons.isEmpty())
        return;
    int right = buttons.first()->geometry().left() + buttons.first()->width();
    for (int i = 0; i < buttons.size(); ++i) {
        QWidget* b = buttons[i];
        const QRect design = b->geometry();
        const int width = std::max(design.width(), captionWidth(b));
        b->setGeometry(right - width, design.top(), width, design.height());
        if (i + 1 < buttons.size()) {
            const QRect next = buttons[i + 1]->geometry();
            right = b->geometry().left() - (design.left() - (next.left() + next.width()));
        }
    }
}

// Clamps the right and bottom edges first and the left and top edges last, so the left and top win
// when the window is larger than the area. Example: area 1000×800 at the origin, window 300×200,
// wanted (900, −50) gives (700, 0). An invalid area leaves the point as it is.
QPoint keepOnScreen(const QPoint& wanted, const QSize& outer, const QRect& available)
{
    if (!available.isValid())
        return wanted;
    int x = std::min(wanted.x(), available.left() + available.width() - outer.width());
    int y = std::min(wanted.y(), available.top() + available.height() - outer.height());
    x = std::max(x, available.left());
    y = std::max(y, available.top());
    return {x, y};
}

QPoint besideRight(const QRect& anchor, const QSize& outer, int gap, const QRect& available)
{
    // Goes to the anchor's right, level with its top. It flips to the left side only when the
    // right side overflows and the left side still fits.
    QPoint at(anchor.left() + anchor.width() + gap, anchor.top());
    if (available.isValid() && at.x() + outer.width() > available.left() + available.width()) {
        const int left = anchor.left() - gap - outer.width();
        if (left >= available.left())
            at.setX(left);
    }
    return keepOnScreen(at, outer, available);
}

// Tries right, left, below and above, the last two centred horizontally, and returns the first
// clamped position that misses the anchor. Failing that, it keeps the candidate whose title strip
// shows the most area outside the anchor, breaking ties by the whole window's visible area. If no
// title strip shows at all, the clamped wanted point stays.
QPoint titleBarShown(const QRect& anchor, const QSize& outer, int titleHeight, int gap, const QRect& available,
                     const QPoint& wanted)
{
    const int middleX = anchor.left() + (anchor.width() - outer.width()) / 2;
    const QPoint candidates[] = {
        {anchor.left() + anchor.width() + gap, anchor.top()},
        {anchor.left() - gap - outer.width(), anchor.top()},
        {middleX, anchor.top() + anchor.height() + gap},
        {middleX, anchor.top() - gap - outer.height()},
    };
    // The area of r that anchor leaves uncovered.
    auto shown = [&anchor](const QRect& r) {
        const QRect covered = r.intersected(anchor);
        // The products are taken in 64 bits so that large rectangles do not overflow int.
        return qint64(r.width()) * r.height() - (covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height());
    };
    QPoint best = keepOnScreen(wanted, outer, available);
    qint64 bestTitle = 0, bestWindow = 0;
    for (const QPoint& candidate : candidates) {
        const QPoint at = keepOnScreen(candidate, outer, available);
        const QRect window(at, outer);
        if (!window.intersects(anchor))
            return at;
        const qint64 title = shown(QRect(at, QSize(outer.width(), titleHeight)));
        const qint64 whole = shown(window);
        // bestTitle starts at 0, so only a candidate that shows part of its title strip can
        // replace the fallback.
        if (title > bestTitle || (title == bestTitle && title > 0 && whole > bestWindow)) {
            bestTitle = title;
            bestWindow = whole;
            best = at;
        }
    }
    return best;
}

// Tries the four sides of the first window, then the four sides of the union of all windows. It
// returns the first clamped position that touches no window, or nothing when the list is empty or
// all eight positions collide.
std::optional<QPoint> clearOfAll(const QList<QRect>& windows, const QSize& outer, int gap, const QRect& available)
{
    if (windows.isEmpty())
        return std::nullopt;
    QRect all;
    for (const QRect& r : windows)
        all |= r;
    for (const QRect& around : {windows.first(), all}) {
        const int middleX = around.left() + (around.width() - outer.width()) / 2;
        const QPoint candidates[] = {
            {around.left() + around.width() + gap, around.top()},
            {around.left() - gap - outer.width(), around.top()},
            {middleX, around.top() + around.height() + gap},
            {middleX, around.top() - gap - outer.height()},
        };
        for (const QPoint& candidate : candidates) {
            const QPoint at = keepOnScreen(candidate, outer, available);
            const QRect r(at, outer);
            if (std::none_of(windows.begin(), windows.end(), [&r](const QRect& w) { return r.intersects(w); }))
                return at;
        }
    }
    return std::nullopt;
}

// Three steps: clear of the anchor and the others; then a position whose title strip misses the
// anchor, checked against the anchor alone; otherwise centred over the anchor and clamped. The
// flag is true only in that last case.
BesideOrOver besideOrOver(const QRect& anchor, const QSize& outer, int titleHeight, int gap, const QRect& available,
                          const QList<QRect>& others)
{
    if (const std::optional<QPoint> clear = clearOfAll(QList<QRect>{anchor} + others, outer, gap, available))
        return {*clear, false};
    const QPoint centred = anchor.center() - QPoint(outer.width() / 2, outer.height() / 2);
    const QPoint at = titleBarShown(anchor, outer, titleHeight, gap, available, centred);
    if (!QRect(at, QSize(outer.width(), titleHeight)).intersects(anchor))
        return {at, false};
    return {keepOnScreen(centred, outer, available), true};
}

// An empty group places the window at the area's top-left without moving anything. Otherwise the
// window is tried right, left, below and above the group's union, level with the first window's
// top for the side positions and the union's left for the others. The first position clear of
// every member returns a zero move.
GroupPlace besideGroup(const QList<QRect>& group, const QSize& outer, int gap, const QRect& available)
{
    if (group.isEmpty())
        return {{}, keepOnScreen(available.topLeft(), outer, available)};
    QRect all;
    for (const QRect& r : group)
        all |= r;
    const int top = group.first().top();
    const QPoint candidates[] = {
        {all.left() + all.width() + gap, top},
        {all.left() - gap - outer.width(), top},
        {all.left(), all.top() + all.height() + gap},
        {all.left(), all.top() - gap - outer.height()},
    };
    for (const QPoint& wanted : candidates) {
        const QPoint at = keepOnScreen(wanted, outer, available);
        const QRect r(at, outer);
        if (std::none_of(group.begin(), group.end(), [&r](const QRect& w) { return r.intersects(w); }))
            return {{}, at};
    }
    // The group moves left to make room on its right, as far as the area allows.
    const int width = all.width() + gap + outer.width();
    // Example: area 0–1000, union left 600 and width 300, gap 10, window width 200. The needed
    // width is 510, left is max(0, min(600, 490)) = 490, so the move is −110 and the window goes
    // to x 800.
    const int left = std::max(available.left(), std::min(all.left(), available.left() + available.width() - width));
    const QPoint move(left - all.left(), 0);
    const QPoint wanted(all.left() + move.x() + all.width() + gap, top);
    return {move, keepOnScreen(wanted, outer, available)};
}

namespace {

// The frame the window system reports for the window now; none where it reports none, or a frame
// that would not hold the window.
QMargins reportedMargins(const QWidget* w)
{
    const QWindow* handle = w->windowHandle();
    // With no native window yet there is nothing to ask the window system, so no margins are
    // reported.
    if (!handle || !handle->handle())
        return {};
    const QMargins m = handle->frameMargins();
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return {};
    return m;
}

} // namespace

// A top-level window gets its geometry plus the reported frame. A child widget gets its geometry
// in its parent's coordinates, and null gets an empty rectangle.
QRect frameOf(const QWidget* window)
{
    if (!window)
        return {};
    return window->isWindow() ? window->geometry().marginsAdded(reportedMargins(window)) : window->geometry();
}

// Uses the window's own reported frame when it is visible. Otherwise it borrows the frame of the
// first other visible plain Qt::Window, in topLevelWidgets() order, that reports one. Dialogs and
// tool windows are skipped, and the result is empty when nothing reports a frame.
QMargins frameMargins(const QWidget* window)
{
    if (window && window->isVisible()) {
        const QMargins own = reportedMargins(window);
        if (!own.isNull())
            return own;
    }
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows) {
        if (w == window || !w->isVisible() || w->windowType() != Qt::Window)
            continue;
        const QMargins other = reportedMargins(w);
        if (!other.isNull())
            return other;
    }
    return {};
}

} // namespace DesignFit
