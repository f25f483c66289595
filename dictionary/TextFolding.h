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

// The candidate key of a text, indexed by trigrams to preselect rows for a lookup: every
// character case-folded (simple Unicode case folding, the equivalence the case-blind REGEXP
// uses), then the letters of the lookup's accent groups reduced to their base letter
// (á à â ä ã å -> a, ..., ß -> ss). Whatever the lookup pattern of a query q matches in a
// text t, searchKeyOf(t) contains searchKeyOf(q.toLower()) at that place, so rows whose key
// lacks the query's key cannot match.
inline QString searchKeyOf(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        c = QChar::toCaseFolded(c);
        switch (c) {
        case U'á': case U'à': case U'â': case U'ä': case U'ã': case U'å': c = U'a'; break;
        case U'é': case U'è': case U'ê': case U'ë': c = U'e'; break;
        case U'í': case U'ì': case U'î': case U'ï': c = U'i'; break;
        case U'ó': case U'ò': case U'ô': case U'ö': case U'õ': c = U'o'; break;
        case U'ú': case U'ù': case U'û': case U'ü': c = U'u'; break;
        case U'ñ': c = U'n'; break;
        case U'ÿ': c = U'y'; break;
        case U'ç': c = U'c'; break;
        case U'ß': out.append(QStringLiteral("ss")); continue;
        default: break;
        }
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}
