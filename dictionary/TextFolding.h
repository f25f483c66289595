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

// The base letter of a letter of the lookup's accent groups (á à â ä ã å -> a, é è ê ë -> e,
// í ì î ï -> i, ó ò ô ö õ -> o, ú ù û ü -> u, ñ -> n, ÿ -> y, ç -> c); any other code point as it is.
inline char32_t accentBaseOf(char32_t c)
{
    switch (c) {
    case U'á': case U'à': case U'â': case U'ä': case U'ã': case U'å': return U'a';
    case U'é': case U'è': case U'ê': case U'ë': return U'e';
    case U'í': case U'ì': case U'î': case U'ï': return U'i';
    case U'ó': case U'ò': case U'ô': case U'ö': case U'õ': return U'o';
    case U'ú': case U'ù': case U'û': case U'ü': return U'u';
    case U'ñ': return U'n';
    case U'ÿ': return U'y';
    case U'ç': return U'c';
    default: return c;
    }
}

// One code point as the lookup's in-memory scan holds it: case-folded (simple Unicode case
// folding, the equivalence of the case-blind REGEXP), then reduced to its accent group's base
// letter. ß stays ß (ẞ folds to it): the scan tells it from "ss" and matches either where the
// lookup pattern has the group (ss|ß).
inline char32_t scanFoldOf(char32_t c)
{
    return accentBaseOf(QChar::toCaseFolded(c));
}
