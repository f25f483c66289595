/*
 * Builds the regular-expression pattern for a dictionary query and the SQL select that applies it.
 * makePattern escapes regex metacharacters and quotes, replaces each accentable letter by an
 * alternation group, then runs foldForSearch. The escaping has to come first, so the parentheses
 * and bars that foldAccents inserts stay live regex syntax. statement() wraps the pattern in
 * REGEXP tests on d.searchIn according to the kind of match, and adds an optional bound filter on
 * dictionary ids. select() runs that statement through selectPage, capped at kMaxDisplayed rows.
 */
#include "dictionary/SearchPattern.h"

#include "dictionary/TextFolding.h"
#include "platform/Regex.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// Entry g-1 is the replacement for capture group g of accentMatcher's expression, so the two lists
// must keep the same order.
const char* const kAccentGroups[] = {
    "(a|á|à|â|ä|ã|å)", "(e|é|è|ê|ë)", "(i|í|ì|î|ï)", "(o|ó|ò|ô|ö|õ)", "(u|ú|ù|û|ü)",
    "(n|ñ)", "(ss|ß)", "(y|ÿ)", "(c|ç)",
};

const Regex& accentMatcher()
{
    // Built once on first use and shared by every later call.
    static const Regex re(QByteArray("(a|á|à|â|ä|ã|å)|(e|é|è|ê|ë)|(i|í|ì|î|ï)|(o|ó|ò|ô|ö|õ)|(u|ú|ù|û|ü)"
                                     "|(n|ñ)|(ss|ß)|(y|ÿ)|(c|ç)"),
                          Regex::TreatTargetAsOneLine);
    return re;
}

const QString kSelect = QStringLiteral(
    "SELECT d.original, d.myBook, d.translated, b.bookName, d.searchAlt FROM [Dictionary] d, [books] b "
    "WHERE d.myBook=b.RecID AND ");
const QString kOrder = QStringLiteral(" ORDER BY d.myBook, d.original");
const QString kBefore = QStringLiteral("[ (?.,;]");
const QString kAfter = QStringLiteral("[ )?.,;]");

} // namespace

QString SearchPattern::escapeString(const QString& s)
{
    static const QString special = QStringLiteral("\\.+*?^${}()[]|'\"");
    QString out;
    out.reserve(s.size() * 2);
    for (const QChar c : s) {
        if (special.contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

QString SearchPattern::foldAccents(const QString& text)
{
    const QByteArray src = text.toUtf8();
    const Regex& re = accentMatcher();
    QByteArray out;
    out.reserve(src.size() * 4);
    qsizetype pos = 0;
    while (pos < src.size()) {
        const RegexMatch m = re.search(src, pos);
        // A zero-length match would leave pos where it is, so the loop stops rather than spin.
        if (!m || m.length() == 0)
            break;
        // Bytes between matches are copied unchanged.
        out.append(src.mid(pos, m.start() - pos));
        // The group that took part in the match tells the accent group.
        for (int g = 1; g <= 9; ++g) {
            if (m.subExpressionStart(g) >= 0) {
                out.append(kAccentGroups[g - 1]);
                break;
            }
        }
        // Example: "café" becomes "(c|ç)(a|á|à|â|ä|ã|å)f(e|é|è|ê|ë)".
        pos = m.end();
    }
    out.append(src.mid(pos));
    // A query's leading U+FEFF is a character of the query, not a byte order mark.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(out);
}

QString SearchPattern::makePattern(const QString& query)
{
    return foldForSearch(foldAccents(escapeString(query)));
}

int SearchPattern::normalizeKind(int row)
{
    // Example: the separator row 1, or -1 for no selection, gives BeginWith (0).
    return (row == Equal || row == Contain) ? row : BeginWith;
}

Database::Page SearchPattern::select(Database& db, const QString& query, int kind, const QList<int>& dictionaries)
{
    const Statement st = statement(makePattern(query), kind, dictionaries);
    return db.selectPage(st.sql, st.params, kMaxDisplayed);
}

SearchPattern::Statement SearchPattern::statement(const QString& pattern, int kind, const QList<int>& dictionaries)
{
    Statement st;
    st.sql = kSelect;
    if (!dictionaries.isEmpty()) {
        // One bound list ("[3,7]"), so the statement stays the same size however many are chosen.
        st.sql += QStringLiteral("d.myBook IN (SELECT value FROM json_each(?)) AND ");
        QStringList list;
        for (int id : dictionaries)
            list.append(QString::number(id));
        st.params.append(QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    const QString& p = pattern;
    switch (normalizeKind(kind)) {
    case Equal:
        // Equal makes the pattern match as a whole word, so each start (line start or a kBefore
        // character) is paired with each end (line end or a kAfter character). For "cat" the tests
        // are "^cat[ )?.,;]", "[ (?.,;]cat[ )?.,;]", "^cat$" and "[ (?.,;]cat$".
        st.sql += QStringLiteral("((d.searchIn REGEXP ? OR d.searchIn REGEXP ? OR d.searchIn REGEXP ? "
                                 "OR d.searchIn REGEXP ?))");
        st.params.append(QVariantList{QString(QLatin1Char('^') + p + kAfter), QString(kBefore + p + kAfter),
                                      QString(QLatin1Char('^') + p + QLatin1Char('$')),
                                      QString(kBefore + p + QLatin1Char('$'))});
        break;
    case Contain:
        st.sql += QStringLiteral("(d.searchIn REGEXP ?)");
        st.params.append(QVariantList{p});
        break;
    default:
        // Begin-with matches at the start of searchIn or right after one of the kBefore
        // characters.
        st.sql += QStringLiteral("((d.searchIn REGEXP ? OR d.searchIn REGEXP ?))");
        st.params.append(QVariantList{QString(QLatin1Char('^') + p), QString(kBefore + p)});
        break;
    }
    st.sql += kOrder;
    return st;
}
