#pragma once
#include <QString>

// text cut to at most maxChars characters (Unicode code points), never inside a surrogate pair.
inline QString cutToCharacters(const QString& text, int maxChars)
{
    if (maxChars <= 0) return QString();
    qsizetype i = 0;
    int count = 0;
    const qsizetype n = text.size();
    while (i < n && count < maxChars) {
        i += (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        ++count;
    }
    return i >= n ? text : text.left(i);
}

// Number of characters (code points) of text.
inline int characterCount(const QString& text)
{
    int count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++count)
        i += (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return count;
}

// Point sizes of result text: a page is composed at a size of the preferences' size list, or at
// 0, the view's own size.
namespace ResultTextSize {
inline constexpr int kMin = 8;
inline constexpr int kMax = 36;
inline constexpr bool isComposed(int size) { return size == 0 || (size >= kMin && size <= kMax); }
}
