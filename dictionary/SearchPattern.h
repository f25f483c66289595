#pragma once

#include "platform/Database.h"

#include <QList>
#include <QString>
#include <QVariantList>

// Turns a query into the lookup's regular-expression pattern and its SQL statement.
class SearchPattern
{
public:
    // Row indexes of the kind-of-match popup.
    enum Kind { BeginWith = 0, Separator = 1, Equal = 2, Contain = 3 };

    // The statement text with ? markers and the values bound to them, in order.
    struct Statement
    {
        QString sql;
        QVariantList params;
    };

    static constexpr int kMaxDisplayed = 120;   // entries composed onto one page
    // The most entries a lookup reports found. A dictionary beyond it is beyond what the program
    // serves: the bundled one has 288,842 entries, and ten million would take the in-memory scan
    // about 900 MiB and the plain statement seconds a lookup.
    static constexpr int kMaxFound = 10'000'000;

    // Puts a backslash before each of  \ . + * ? ^ $ { } ( ) [ ] | ' "
    static QString escapeString(const QString& s);
    // Replaces every letter of an accent group (case-blind) by the group, e.g. "e" or "É" by
    // "(e|é|è|ê|ë)", "ss" or "ß" by "(ss|ß)"; other text is copied unchanged.
    static QString foldAccents(const QString& text);
    // The pattern of a trimmed query: escaped, accent-folded, lower-cased.
    static QString makePattern(const QString& query);

    // Kind used for a popup row: 0, 2 or 3; every other row (the separator, -1, out of range)
    // searches as "begin with".
    static int normalizeKind(int row);

    // The select over Dictionary and books for a pattern, kind and dictionary ids (empty = all).
    // Columns: original, myBook, translated, bookName, searchAlt; ordered by book, headword.
    // Pattern texts and the list of ids are bound parameters.
    static Statement statement(const QString& pattern, int kind, const QList<int>& dictionaries);

    // One lookup's select by statement(): the first kMaxDisplayed rows (columns as statement())
    // and the count of all. Throws DatabaseError.
    static Database::Page select(Database& db, const QString& query, int kind, const QList<int>& dictionaries);
};
