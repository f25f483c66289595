/*
 * Keeps one process-wide string table and language name behind a read-write lock. lookup reads
 * them; setLanguage, installTable and loadTableFile replace the table whole. Table text is split
 * into key/value pairs line by line, and backslash escapes in each value are resolved separately.
 */
#include "platform/Localizer.h"

#include <QFile>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace {
struct LocalizerState
{
    QReadWriteLock lock;
    QHash<QString, QString> table;
    QString language = QStringLiteral("English");
};

LocalizerState& state()
{
    // A function-local static is built on first use, and C++ runs its initialisation once even
    // when threads race to it.
    static LocalizerState s;
    return s;
}

QString unescape(const QByteArray& raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        // A lone backslash at the very end has nothing after it to escape, so it is kept as is.
        if (c != '\\' || i + 1 >= raw.size()) {
            out.append(c);
            continue;
        }
        const char n = raw.at(++i);
        switch (n) {
        case 'r': out.append('\r'); break;
        case 'n': out.append('\n'); break;
        case 't': out.append('\t'); break;
        case '\\': out.append('\\'); break;
        // An unknown escape keeps both characters, so "\q" stays a backslash followed by q.
        default: out.append('\\').append(n); break;
        }
    }
    return QString::fromUtf8(out);
}
} // namespace

QString Localizer::lookup(const QString& key, const QString& englishDefault)
{
    LocalizerState& s = state();
    QReadLocker locker(&s.lock);
    const auto it = s.table.constFind(key);
    return it == s.table.constEnd() ? englishDefault : it.value();
}

bool Localizer::setLanguage(const QString& language)
{
    // The file is loaded before the write lock is taken because installTable takes the same lock
    // itself, and a default QReadWriteLock is not recursive.
    const bool found = loadTableFile(QStringLiteral(":/locales/") + language + QStringLiteral(".txt"));
    LocalizerState& s = state();
    QWriteLocker locker(&s.lock);
    s.language = language;
    if (!found)
        s.table.clear();
    return found;
}

QString Localizer::language()
{
    LocalizerState& s = state();
    QReadLocker locker(&s.lock);
    return s.language;
}

void Localizer::installTable(const QHash<QString, QString>& table)
{
    LocalizerState& s = state();
    QWriteLocker locker(&s.lock);
    s.table = table;
}

void Localizer::clearTable()
{
    installTable({});
}

bool Localizer::loadTableFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    installTable(parseTable(bytes));
    return true;
}

QHash<QString, QString> Localizer::parseTable(const QByteArray& utf8)
{
    QHash<QString, QString> table;
    QByteArray data = utf8;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // Lines with no '=' (eq is -1) or an empty key (eq is 0) are skipped. "a=b=c" gives key
        // "a" and value "b=c".
        if (eq <= 0)
            continue;
        table.insert(QString::fromUtf8(line.left(eq)), unescape(line.mid(eq + 1)));
    }
    return table;
}
