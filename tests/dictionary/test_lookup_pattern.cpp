/*
 * Checks the pure helpers that turn a typed query into a database lookup. escapeString
 * backslash-escapes regex and quote characters. makePattern lowercases and escapes the query, and
 * widens vowels, n, y, c and "ss" into alternation groups that match their accented forms.
 * normalizeKind maps a combo row to a search kind, and statement builds the SELECT with
 * placeholders plus its bound parameters. The group constants are the exact alternations
 * makePattern must emit, and kSelect and kOrder are the fixed head and tail around each
 * statement's kind-specific WHERE part.
 */
#include "dictionary/SearchPattern.h"

#include <gtest/gtest.h>

namespace {
// Each constant is the group expected in place of one base letter or its accented forms;
// comparison is by string, so the order inside a group matters.
const QString A = QStringLiteral("(a|á|à|â|ä|ã|å)");
const QString E = QStringLiteral("(e|é|è|ê|ë)");
const QString I = QStringLiteral("(i|í|ì|î|ï)");
const QString O = QStringLiteral("(o|ó|ò|ô|ö|õ)");
const QString U = QStringLiteral("(u|ú|ù|û|ü)");
const QString N = QStringLiteral("(n|ñ)");
// This group stands for the two letters "ss" as one unit, so "sss" folds its first two letters
// into SS and keeps the third as a plain "s".
const QString SS = QStringLiteral("(ss|ß)");
const QString Y = QStringLiteral("(y|ÿ)");
const QString C = QStringLiteral("(c|ç)");
const QString kSelect = QStringLiteral(
    "SELECT d.original, d.myBook, d.translated, b.bookName, d.searchAlt FROM [Dictionary] d, [books] b "
    "WHERE d.myBook=b.RecID AND ");
const QString kOrder = QStringLiteral(" ORDER BY d.myBook, d.original");
} // namespace

TEST(LookupPattern, EscapeString)
{
    // Non-ASCII text and characters such as '-' and '/' pass through unchanged; only regex
    // metacharacters, quotes and the backslash itself get a backslash.
    const struct { QString in, out; } cases[] = {
        {"a+b", "a\\+b"},
        {"it's", "it\\'s"},
        {"\\", "\\\\"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {".+*?^${}()[]|", "\\.\\+\\*\\?\\^\\$\\{\\}\\(\\)\\[\\]\\|"},
        {"りんご", "りんご"},
        {"a-b/c", "a-b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchPattern::escapeString(c.in), c.out) << c.in.toStdString();
}

TEST(LookupPattern, MakePatternExamples)
{
    // Output is lowercase with escapeString's escaping, and accented and plain vowels fold into
    // the same group, so "été", "ete" and "ÉTÉ" all give E + "t" + E; letters outside the groups
    // are copied as they are.
    const struct { QString query, pattern; } cases[] = {
        {"Straße", "str" + A + SS + E},
        {"a+b", A + "\\+b"},
        {"it's", I + "t\\'s"},
        {"Rosso", "r" + O + SS + O},
        {"Rosa", "r" + O + "s" + A},
        {"été", E + "t" + E},
        {"ete", E + "t" + E},
        {"ÉTÉ", E + "t" + E},                 // case-blind folding
        {"sss", SS + "s"},
        {"canyon", C + A + N + Y + O + N},
        {"über", U + "b" + E + "r"},
        {"øæý", "øæý"},                        // outside the groups
        {"りんご", "りんご"},
        {"1.", "1\\."},
        {"x'); DROP TABLE books; --", "x\\'\\); dr" + O + "p t" + A + "bl" + E + " b" + O + O + "ks; --"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchPattern::makePattern(c.query), c.pattern) << c.query.toStdString();
}

TEST(LookupPattern, NormalizeKind)
{
    // Rows 2 and 3 keep their value; every other row, including 1, negatives and values past 3,
    // becomes kind 0.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 0}, {99, 0}};
    for (auto [row, kind] : cases)
        EXPECT_EQ(SearchPattern::normalizeKind(row), kind) << row;
}

TEST(LookupStatement, PerKindAndFilter)
{
    const QString p = "str" + A + SS + E;
    struct Case
    {
        int kind;
        QList<int> ids;
        QString sqlMiddle;
        QVariantList params;
    };
    // Kind 0 matches the pattern at the start of searchIn or after a space, '(', '?', '.', ',' or
    // ';', giving two alternatives; kind 2 also needs one of the closing delimiters or the end of
    // text after it, giving four; kind 3 is a single contains match.
    const QString begin = "((d.searchIn REGEXP ? OR d.searchIn REGEXP ?))";
    // A non-empty id list adds a book filter whose one parameter is the ids as a JSON array, bound
    // ahead of the pattern parameters, e.g. ids {3, 7} bind "[3,7]" first.
    const QString kFilter = "d.myBook IN (SELECT value FROM json_each(?)) AND ";
    const QString equal = "((d.searchIn REGEXP ? OR d.searchIn REGEXP ? OR d.searchIn REGEXP ? OR d.searchIn REGEXP ?))";
    const QVariantList beginParams = {"^" + p, "[ (?.,;]" + p};
    const QVariantList equalParams = {"^" + p + "[ )?.,;]", "[ (?.,;]" + p + "[ )?.,;]", "^" + p + "$",
                                      "[ (?.,;]" + p + "$"};
    const Case cases[] = {
        {0, {}, begin, beginParams},
        {1, {}, begin, beginParams},       // the separator row searches as "begin with"
        {-1, {}, begin, beginParams},
        {7, {}, begin, beginParams},
        {2, {3, 7}, kFilter + equal, QVariantList{"[3,7]"} + equalParams},
        {3, {7}, kFilter + "(d.searchIn REGEXP ?)", {"[7]", p}},
        {3, {1, 2, 30}, kFilter + "(d.searchIn REGEXP ?)", {"[1,2,30]", p}},
    };
    for (const Case& c : cases) {
        const SearchPattern::Statement st = SearchPattern::statement(p, c.kind, c.ids);
        EXPECT_EQ(st.sql, kSelect + c.sqlMiddle + kOrder) << c.kind;
        EXPECT_EQ(st.params, c.params) << c.kind;
        // Placeholder count must equal parameter count, or values would bind to the wrong REGEXP
        // or be left unbound.
        EXPECT_EQ(st.sql.count('?'), c.params.size());
    }
}

TEST(LookupStatement, QueryTextNeverInSql)
{
    // The query's words and quotes reach the statement only as a bound pattern, so for kinds 0, 2
    // and 3 the SQL text holds neither "DELETE" nor a single quote.
    const QString p = SearchPattern::makePattern("it's'); DELETE FROM books; --");
    for (int kind : {0, 2, 3}) {
        const SearchPattern::Statement st = SearchPattern::statement(p, kind, {5});
        EXPECT_FALSE(st.sql.contains("DELETE")) << kind;
        EXPECT_FALSE(st.sql.contains('\'')) << kind;
    }
}
