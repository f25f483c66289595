/*
 * Widget-free rules of the lookup window: status-line and Find Clipboard text, the kind of match,
 * the dictionary chooser's rows and selection, fitting stored geometry onto a screen, the layout
 * after a resize, and the F6 pane cycle. chooserRows builds the list that existingSelection,
 * chooserRowFor and chooserChoice then read by index, relying on its fixed first four rows (0 all,
 * 2 some). A stored geometry passes through storedGeometry before fitOnScreen or fitFrameOnScreen
 * places it.
 */
#include "mainwindow/MainWindowRules.h"

#include <QSet>

#include <QStringList>
#include <algorithm>

namespace {

// Takes the text by value, so the caller's template is never changed; a template without the
// placeholder comes back as it was.
QString replaceFirst(QString text, const QString& placeholder, const QString& value)
{
    const int at = int(text.indexOf(placeholder));
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

} // namespace

QString MainWindowRules::groupThousands(qint64 n)
{
    const bool negative = n < 0;
    QString digits = QString::number(negative ? -n : n);
    // Commas go in from the right so the earlier positions stay valid: "1234567" gets one at 4
    // ("1234,567"), then at 1 ("1,234,567").
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString MainWindowRules::statusLine(const QString& foundTemplate, const QString& tooManyTemplate, int displayed, int total)
{
    if (total < 1)
        return replaceFirst(foundTemplate, QStringLiteral("%f"), groupThousands(displayed));
    // With displayed 100, total 12345 and "%d of %f", the result is "100 of 12,345": only the
    // total is grouped.
    const QString withDisplayed = replaceFirst(tooManyTemplate, QStringLiteral("%d"), QString::number(displayed));
    return replaceFirst(withDisplayed, QStringLiteral("%f"), groupThousands(total));
}

QString MainWindowRules::clipboardWord(const QString& clipboardText)
{
    // Characters, not UTF-16 units: a character outside the BMP counts once.
    const QList<uint> ucs4 = clipboardText.toUcs4();
    // The limit is applied before trimming, so leading spaces count among the 30 characters; "
    // hello world" gives "hello".
    const int n = std::min<int>(int(ucs4.size()), kClipboardWordLimit);
    QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), n);
    s = s.trimmed();
    const int space = int(s.indexOf(QLatin1Char(' ')));
    return space >= 0 ? s.left(space) : s;
}

int MainWindowRules::validKindOfSearch(int kind)
{
    return (kind == 0 || kind == 2 || kind == 3) ? kind : 0;
}

QList<MainWindowRules::ChooserRow> MainWindowRules::chooserRows(const QString& allText, const QString& someText,
                                                                const QStringList& names, const QList<int>& ids)
{
    QList<ChooserRow> rows;
    // These four rows always come first: chooserRowFor and chooserChoice treat row 0 as all and
    // row 2 as some.
    rows.append({ChooserRow::Text, allText, {}});
    rows.append({ChooserRow::Separator, {}, {}});
    rows.append({ChooserRow::Text, someText, {}});
    rows.append({ChooserRow::Separator, {}, {}});
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == QLatin1String("-"))
            rows.append({ChooserRow::Separator, {}, {}});
        else
            rows.append({ChooserRow::Text, names[i], i < ids.size() ? QVariant(ids[i]) : QVariant()});
    }
    return rows;
}

QList<int> MainWindowRules::existingSelection(const QList<int>& seldict, const QList<ChooserRow>& rows)
{
    QSet<int> books;
    for (const ChooserRow& row : rows) {
        if (row.kind == ChooserRow::Text && row.tag.isValid())
            books.insert(row.tag.toInt());
    }
    // With no tagged rows the selection, duplicates included, is returned untouched.
    if (books.isEmpty())
        return seldict;
    QList<int> kept;
    QSet<int> seen;
    for (int id : seldict) {
        if (books.contains(id) && !seen.contains(id)) {
            kept.append(id);
            seen.insert(id);
        }
    }
    return kept;
}

int MainWindowRules::chooserRowFor(const QList<int>& seldict, const QList<ChooserRow>& rows, int currentRow)
{
    if (seldict.isEmpty())
        return 0;
    // Two or more ids show the some row, even when they repeat one id.
    if (seldict.size() >= 2)
        return 2;
    const int id = seldict.first();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].kind == ChooserRow::Text && rows[r].tag.isValid() && rows[r].tag.toInt() == id)
            return r;
    }
    return currentRow < 0 ? 0 : currentRow;
}

MainWindowRules::ChooserAction MainWindowRules::chooserChoice(int row, const QList<ChooserRow>& rows)
{
    ChooserAction a;
    if (row == 0) {
        a.changesSelection = true;
    } else if (row == 2) {
        a.opensSheet = true;
    } else if (row > 0 && row < rows.size() && rows[row].kind == ChooserRow::Text && rows[row].tag.isValid()) {
        a.changesSelection = true;
        a.selection = {rows[row].tag.toInt()};
    }
    return a;
}

QRect MainWindowRules::fitOnScreen(const QRect& saved, const QRect& available, const QSize& minimum)
{
    if (!available.isValid())
        return saved;
    int w = std::max(saved.width(), minimum.width());
    int h = std::max(saved.height(), minimum.height());
    // The screen wins over the minimum: saved width 2000 on a 1280-wide area gives 1280, and so
    // does a minimum of 1500.
    w = std::max(std::min(w, available.width()), std::min(minimum.width(), available.width()));
    h = std::max(std::min(h, available.height()), std::min(minimum.height(), available.height()));
    const int maxLeft = available.left() + available.width() - w;
    const int maxTop = available.top() + available.height() - h;
    // Area (0,0,1280,800) with width 600 and saved left 1000: the largest left is 680, so the
    // window moves to 680.
    const int left = std::clamp(saved.left(), available.left(), std::max(available.left(), maxLeft));
    const int top = std::clamp(saved.top(), available.top(), std::max(available.top(), maxTop));
    return QRect(left, top, w, h);
}

QRect MainWindowRules::fitFrameOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available,
                                        const QSize& minimum)
{
    if (!available.isValid())
        return wanted;
    // Removing the frame margins from the area keeps the title bar and borders on the screen once
    // the inner rectangle fits.
    return fitOnScreen(wanted, available.marginsRemoved(frame), minimum);
}

QRect MainWindowRules::storedGeometry(qint64 left, qint64 top, qint64 width, qint64 height)
{
    constexpr qint64 kLimit = (1 << 24) - 1;  // the largest widget size
    const qint64 w = std::clamp<qint64>(width, 1, kLimit);
    const qint64 h = std::clamp<qint64>(height, 1, kLimit);
    const qint64 x = std::clamp<qint64>(left, -kLimit, kLimit);
    const qint64 y = std::clamp<qint64>(top, -kLimit, kLimit);
    return QRect(int(x), int(y), int(w), int(h));
}

int MainWindowRules::resultTextSize(qint64 stored)
{
    // A stored size of 0 or less stays 0 rather than rising to the smallest size.
    if (stored <= 0)
        return 0;
    return int(std::clamp<qint64>(stored, kMinTextSize, kMaxTextSize));
}

int MainWindowRules::heightKeptOnScreen(int top, int height, const QRect& available, int heightBefore)
{
    const qint64 bottom = qint64(available.top()) + available.height();
    if (qint64(top) + height <= bottom)
        return height;
    const qint64 room = bottom - top;
    // Area top 0, height 800, window top 300, height 600: room is 500. A heightBefore of 400 gives
    // 500; one of 550 gives 550, so the bottom stays below the screen rather than shrinking past
    // the earlier height.
    return int(std::max<qint64>(room, std::min(height, heightBefore)));
}

MainWindowRules::VerticalLayout MainWindowRules::verticalLayout(int H, bool panelOpen)
{
    VerticalLayout l;
    l.controlGroupHeight = H - kControlGroupTop;
    if (panelOpen) {
        // The three link rows fill the bottom 60 pixels and the result view ends 20 above the
        // first: H 400 puts them at 340, 360 and 380, the result view 273 high, the status line at
        // 322.
        l.linkRowTop[0] = H - 60;
        l.linkRowTop[1] = l.linkRowTop[0] + 20;
        l.linkRowTop[2] = l.linkRowTop[1] + 20;
        l.mainFldHeight = l.linkRowTop[0] - 20 - kMainFldTop;
    } else {
        l.mainFldHeight = H - kMainFldTop - 32;
    }
    l.statusTop = kMainFldTop + l.mainFldHeight + 2;
    l.triangleTop = l.statusTop;
    return l;
}

MainWindowRules::Pane MainWindowRules::nextPane(Pane from, bool forward, const std::function<bool(Pane)>& canTake)
{
    // Stepping back by kPanes - 1 keeps the remainder non-negative: from Search, Shift+F6 tries
    // Toolbar first.
    const int step = forward ? 1 : kPanes - 1;
    for (int i = 1; i < kPanes; ++i) {
        const auto pane = Pane((int(from) + step * i) % kPanes);
        if (canTake(pane))
            return pane;
    }
    return from;
}
