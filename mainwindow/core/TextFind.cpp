/*
 * Finds the next case-insensitive occurrence of a word relative to a selection, and picks a scroll
 * offset that shows it. The two find functions differ only in where indexFrom starts searching.
 */
#include "mainwindow/core/TextFind.h"

namespace TextFind {

int indexFrom(const QString& text, const QString& word, int from)
{
    if (word.isEmpty())
        return -1;
    from = qMax(0, from);
    if (from >= text.size())
        return -1;
    // Simple case folding keeps every length, so the match is exactly word's length long.
    return int(text.indexOf(word, from, Qt::CaseInsensitive));
}

namespace {
std::optional<Selection> at(int found, const QString& word)
{
    if (found < 0)
        return std::nullopt;
    return Selection{found, int(word.size())};
}
} // namespace

std::optional<Selection> findFromSelection(const QString& text, const QString& word, int selStart)
{
    // With selStart 0 the start becomes -1, which indexFrom clamps to 0.
    return at(indexFrom(text, word, selStart - 1), word);
}

std::optional<Selection> findAfterSelection(const QString& text, const QString& word, int selStart, int selLength)
{
    return at(indexFrom(text, word, selStart + qMax(0, selLength)), word);
}

int scrollToShow(int matchTop, int matchBottom, int viewHeight, int scroll)
{
    const int margin = viewHeight / 4;
    if (matchTop >= scroll + margin && matchBottom <= scroll + viewHeight - margin)
        return scroll;
    // With viewHeight 300 the margin is 75, and a match at 500 outside it scrolls to 400.
    return qMax(0, matchTop - viewHeight / 3);
}

} // namespace TextFind
