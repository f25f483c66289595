#pragma once
#include <QString>
#include <optional>

// Find in the result text, without the view: where the next occurrence of a word lies,
// from the view's selection. Positions and lengths are those of the view (UTF-16 units of
// its text). Letters match whatever their case; there is no wrap-around to the start.
namespace TextFind {

struct Selection
{
    int start = 0;
    int length = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

// 0-based position of the first occurrence of word beginning at or after from (below 0: the
// first character); -1 when there is none or word is empty.
int indexFrom(const QString& text, const QString& word, int from);

// Find in the dialog: the search covers the text from the character just before the current
// selection (from the first character when the selection starts at 0).
std::optional<Selection> findFromSelection(const QString& text, const QString& word, int selStart);

// Find Again: the search starts after the end of the current selection (after the caret when
// nothing is selected).
std::optional<Selection> findAfterSelection(const QString& text, const QString& word, int selStart, int selLength);

// The scroll position (top of the view in the text's coordinates) that shows a match lying
// from matchTop to matchBottom with the lines around it, in a view viewHeight high now at
// scroll: unchanged while the match lies a quarter of the view's height clear of both edges,
// else the match's top a third of the way down the view (never above the text's top; the
// view keeps it within its range at the end).
int scrollToShow(int matchTop, int matchBottom, int viewHeight, int scroll);

} // namespace TextFind
