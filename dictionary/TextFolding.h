#pragma once
#include <QString>

// The one case folding shared by the stored search text (DicTable.searchIn, written when
// the database is built) and the lookup pattern: full Unicode lower-casing (QString::toLower),
// not SQLite's ASCII-only lower(). Accents are not folded here: the lookup pattern matches
// accented variants itself.
inline QString foldForSearch(const QString& text)
{
    return text.toLower();
}

// The stored search text of an entry: its three texts joined by one blank each, folded.
// An empty searchAlt still leaves the trailing blank.
inline QString searchTextOf(const QString& original, const QString& translated, const QString& searchAlt)
{
    return foldForSearch(original + QLatin1Char(' ') + translated + QLatin1Char(' ') + searchAlt);
}
