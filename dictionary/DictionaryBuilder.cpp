/*
 * Turns EDICT and KANJIDIC text into a new dictionary database file. Source files are decoded from
 * EUC-JP into lines. Each line is parsed into an EdictEntry (headword, translation led by
 * readings, search words, expression flag) and written through DicTable::add. buildFile wraps
 * every build: a fresh EIdb at "<dbPath>.part", the two built-in books first, the caller's writes
 * inside one transaction, then a rename onto dbPath. build, buildRows and buildFromEdictFiles
 * differ only in where their rows come from.
 */
#include "dictionary/DictionaryBuilder.h"
#include "dictionary/BooksTable.h"
#include "dictionary/DicTable.h"
#include "dictionary/EIdb.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Leading tag tokens of a gloss, "(n) (2) (sl) text": no blank inside the parentheses.
const QRegularExpression& leadingTag()
{
    // Matches one parenthesised tag, without blanks or nested parentheses, at the very start, plus
    // any blanks after it. For "(n) (1) water" it matches "(n) " and captures "n". The caller
    // removes the match and matches again to peel off tags one by one.
    static const QRegularExpression re(QStringLiteral("^\\(([^()\\s]+)\\)\\s*"));
    return re;
}

// A headword or reading without its trailing annotations: "漢字(P)", "あ(iK)".
QString stripAnnotations(QString word)
{
    // Removes all trailing parenthesised groups at once, so "漢字(P)(iK)" becomes "漢字". Groups
    // followed by other text stay.
    static const QRegularExpression re(QStringLiteral("(\\([^()]*\\))+$"));
    word.remove(re);
    return word.trimmed();
}

// Any tag that toInt accepts counts as a sense number, so "(2)" starts a new sense and "(n)" does
// not.
bool isSenseNumber(const QString& tag)
{
    bool ok = false;
    tag.toInt(&ok);
    return ok;
}

// "[reading1;reading2] text"; text alone when there is no reading.
QString withReadings(const QStringList& readings, const QString& text)
{
    if (readings.isEmpty()) return text;
    const QString head = QLatin1Char('[') + readings.join(QLatin1Char(';')) + QLatin1Char(']');
    // Readings without glosses give just "[みず]", with no trailing blank.
    return text.isEmpty() ? head : head + QLatin1Char(' ') + text;
}

QString tempPathFor(const QString& dbPath)
{
    return dbPath + QStringLiteral(".part");
}

// Runs write on a new database at a temporary path, then moves it onto dbPath.
template <typename Write>
DictionaryBuilder::Stats buildFile(const QString& dbPath, const QDateTime& mainModified, Write write)
{
    const QString temp = tempPathFor(dbPath);
    // A .part file left by an earlier run is removed, since EIdb(file) throws when the file
    // already exists.
    QFile::remove(temp);
    DictionaryBuilder::Stats stats;
    try {
        {
            EIdb db(temp);
            // With no journal and no sync, a crash can leave a damaged .part file. That file is
            // never dbPath itself, and the next build removes it.
            db.database().execScript(QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"));
            db.database().begin();
            // Added first into an empty table, the two built-in books receive RecIDs 1 and 2,
            // which kMainDictionaryId and kPhraseBookId rely on.
            db.booksT->add(BooksTable::kMainDictionary(), BooksTable::kMainDictionary(),
                           mainModified.isValid() ? mainModified : QDateTime::currentDateTime());
            db.booksT->add(BooksTable::kPhraseBook(), BooksTable::kPhraseBook(), QDateTime::currentDateTime());
            write(db, stats);
            db.database().commit();
            db.database().exec(QStringLiteral("ANALYZE"));
        }
        // The old file is removed first because QFile::rename does not overwrite an existing
        // target. If the rename then fails, the old file is already gone, and the catch removes
        // the .part file.
        QFile::remove(dbPath);
        if (!QFile::rename(temp, dbPath))
            throw DatabaseError(QStringLiteral("cannot move the new database to %1").arg(dbPath));
    } catch (...) {
        // Any failure in parsing, writing or moving deletes the partial file and rethrows the same
        // exception.
        QFile::remove(temp);
        throw;
    }
    return stats;
}

void addLines(EIdb& db, const QStringList& lines, qint64 book, bool phrasesApart, DictionaryBuilder::Stats& stats,
              DictionaryBuilder::Format format = DictionaryBuilder::Format::Edict)
{
    for (const QString& line : lines) {
        const std::optional<EdictEntry> e = format == DictionaryBuilder::Format::Kanjidic
            ? DictionaryBuilder::parseKanjidicLine(line)
            : DictionaryBuilder::parseEdictLine(line);
        // A header, blank or malformed line is counted as skipped and writes no row.
        if (!e) {
            ++stats.skipped;
            continue;
        }
        // Only lines passed with phrasesApart (the main dictionary's) send (exp) entries to the
        // Phrase Book. Extra books keep all their lines.
        const bool phrase = phrasesApart && e->expression;
        db.dic->add(e->original, e->translated, e->searchAlt, phrase ? DictionaryBuilder::kPhraseBookId : book);
        ++stats.entries;
        if (phrase) ++stats.phrases;
    }
}

} // namespace

bool DictionaryBuilder::isEdictHeader(const QString& line)
{
    return line.startsWith(QStringLiteral("\u3000？？？")) || line.startsWith(QStringLiteral("？？？"));
}

std::optional<EdictEntry> DictionaryBuilder::parseEdictLine(const QString& rawLine)
{
    const QString line = rawLine.trimmed();
    // The header test is applied to the raw line, so both header forms, with and without the
    // leading ideographic space, are caught.
    if (line.isEmpty() || isEdictHeader(rawLine)) return std::nullopt;
    const qsizetype slash = line.indexOf(QStringLiteral(" /"));
    // The " /" separator must exist and follow at least one character. Otherwise the line is
    // malformed.
    if (slash <= 0) return std::nullopt;

    // Headwords and readings: "HEAD1;HEAD2 [READ1;READ2]".
    QString left = line.left(slash).trimmed();
    QString readingPart;
    // The reading part is the text after the first "[" up to the next "]". Without a "]", the rest
    // of the left side is taken.
    const qsizetype bracket = left.indexOf(QLatin1Char('['));
    if (bracket >= 0) {
        const qsizetype close = left.indexOf(QLatin1Char(']'), bracket);
        readingPart = left.mid(bracket + 1, close < 0 ? -1 : close - bracket - 1);
        left = left.left(bracket).trimmed();
    }
    QStringList headwords;
    for (const QString& h : left.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString w = stripAnnotations(h);
        // Empty and repeated headwords are dropped, keeping the first-seen order. A line left with
        // no headword at all is malformed.
        if (!w.isEmpty() && !headwords.contains(w)) headwords.append(w);
    }
    if (headwords.isEmpty()) return std::nullopt;

    QStringList readings;
    QStringList alt;
    for (const QString& r : readingPart.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString w = stripAnnotations(r);
        if (!w.isEmpty() && !readings.contains(w)) readings.append(w);
        // searchAlt lists readings first, leaving out one equal to the first headword (already the
        // original), then the remaining headwords. "日本;日本国 [にほん;にっぽん]" gives "にほん にっぽん 日本国".
        if (!w.isEmpty() && w != headwords.first() && !alt.contains(w)) alt.append(w);
    }
    for (qsizetype i = 1; i < headwords.size(); ++i)
        if (!alt.contains(headwords.at(i))) alt.append(headwords.at(i));

    // Glosses: "/(n) (1) gloss/gloss/(v) (2) gloss/(P)/EntL123X/".
    QList<QStringList> senses;
    bool expression = false;
    bool first = true;
    for (const QString& g : line.mid(slash + 2).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString gloss = g.trimmed();
        // A "(P)" standing alone as a gloss and the "EntL…" sequence id are not glosses and are
        // skipped before first is cleared.
        if (gloss.isEmpty() || gloss == QLatin1String("(P)") || gloss.startsWith(QLatin1String("EntL"))) continue;
        // The first kept gloss always opens a sense. Later glosses open one only when a numeric
        // tag such as "(2)" leads them.
        bool newSense = senses.isEmpty();
        for (QRegularExpressionMatch m = leadingTag().match(gloss); m.hasMatch(); m = leadingTag().match(gloss)) {
            const QString tag = m.captured(1);
            if (isSenseNumber(tag)) {
                newSense = true;
            } else if (first) {
                for (const QString& code : tag.split(QLatin1Char(',')))
                    if (code == QLatin1String("exp")) expression = true;
            }
            gloss.remove(0, m.capturedLength(0));
        }
        first = false;
        gloss = gloss.trimmed();
        // A segment made only of tags adds no gloss, and its newSense flag is not carried to the
        // next segment.
        if (gloss.isEmpty()) continue;
        if (newSense) senses.append(QStringList());
        senses.last().append(gloss);
    }
    EdictEntry entry;
    entry.original = headwords.first();
    entry.searchAlt = alt.join(QLatin1Char(' '));
    entry.expression = expression;
    QString glosses;
    // With no senses, the numbering branch yields "", so the translation is only the readings.
    if (senses.size() == 1) {
        glosses = senses.first().join(QStringLiteral("; "));
    } else {
        QStringList numbered;
        for (qsizetype i = 0; i < senses.size(); ++i)
            numbered.append(QString::number(i + 1) + QStringLiteral(". ") + senses.at(i).join(QStringLiteral("; ")));
        glosses = numbered.join(QStringLiteral("; "));
    }
    // The reading leads the translation as EDICT writes it, "[みず] water", so the page shows it;
    // a headword without glosses still gets its row.
    entry.translated = withReadings(readings, glosses);
    return entry;
}

std::optional<EdictEntry> DictionaryBuilder::parseKanjidicLine(const QString& rawLine)
{
    // "亜 3021 U4e9c B1 ... ア つ.ぐ T1 や つぎ {Asia} {rank next}": the kanji, codes, on and
    // kun readings, name readings after a T marker, meanings in braces.
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return std::nullopt;
    const qsizetype brace = line.indexOf(QLatin1Char('{'));
    // Fields are the blank-separated words before the first "{". At least the kanji and one more
    // field are needed.
    const QStringList fields = line.left(brace < 0 ? line.size() : brace).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 2) return std::nullopt;

    // The range U+3041..U+30FF covers hiragana and katakana.
    auto isKana = [](QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x30FF; };
    QStringList readings;
    QStringList alt;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString& f = fields.at(i);
        // Reading collection stops at the T1/T2 marker, so name readings are not included.
        if (f == QLatin1String("T1") || f == QLatin1String("T2")) break;
        const QString bare = QString(f).remove(QLatin1Char('.')).remove(QLatin1Char('-'));
        // A field is a reading only if, with "." and "-" removed, it is all kana, so codes like
        // "U4e9c" or "B1" fail. "つ.ぐ" is kept as written in readings and as "つぐ" in alt.
        if (bare.isEmpty() || !std::all_of(bare.cbegin(), bare.cend(), isKana)) continue;
        if (!readings.contains(f)) readings.append(f);
        if (!alt.contains(bare)) alt.append(bare);
    }
    QStringList meanings;
    static const QRegularExpression meaning(QStringLiteral("\\{([^{}]*)\\}"));
    // Meanings are searched from the first brace onward. Each "{…}" gives its trimmed inner text.
    for (auto it = meaning.globalMatch(line, brace < 0 ? line.size() : brace); it.hasNext();) {
        const QString m = it.next().captured(1).trimmed();
        if (!m.isEmpty()) meanings.append(m);
    }
    EdictEntry entry;
    entry.original = fields.first();
    entry.translated = withReadings(readings, meanings.join(QStringLiteral("; ")));
    entry.searchAlt = alt.join(QLatin1Char(' '));
    return entry;
}

QStringList DictionaryBuilder::readEdictFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw DatabaseError(QStringLiteral("cannot read %1").arg(path));
    QStringDecoder decode("EUC-JP");
    if (!decode.isValid()) throw DatabaseError(QStringLiteral("no EUC-JP decoder"));
    // The whole file is decoded at once. Decoding errors are checked only afterwards, so one bad
    // byte rejects the file.
    const QString text = decode(file.readAll());
    if (decode.hasError()) throw DatabaseError(QStringLiteral("%1 is not valid EUC-JP").arg(path));
    // Blank lines are dropped here, so they never reach the parsers or the skipped count. A "\r"
    // left by CRLF endings is removed by the parsers' trimmed().
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

DictionaryBuilder::Stats DictionaryBuilder::build(const QString& dbPath, const QStringList& mainLines,
                                                  const QList<Book>& extraBooks, const QDateTime& mainModified)
{
    return buildFile(dbPath, mainModified, [&](EIdb& db, Stats& stats) {
        // Extra books are inserted before any entry, so they receive RecIDs 3, 4, … in list order.
        // ids maps each book's lines to its RecID.
        QList<qint64> ids;
        for (const Book& b : extraBooks)
            ids.append(db.booksT->add(b.bookName, b.fileName,
                                      b.modified.isValid() ? b.modified : QDateTime::currentDateTime()));
        addLines(db, mainLines, kMainDictionaryId, true, stats);
        for (qsizetype i = 0; i < extraBooks.size(); ++i)
            addLines(db, extraBooks.at(i).lines, ids.at(i), false, stats, extraBooks.at(i).format);
    });
}

DictionaryBuilder::Stats DictionaryBuilder::buildRows(const QString& dbPath, const QList<Row>& rows,
                                                      const QList<Book>& extraBooks)
{
    return buildFile(dbPath, QDateTime(), [&](EIdb& db, Stats& stats) {
        QList<qint64> ids;
        for (const Book& b : extraBooks)
            ids.append(db.booksT->add(b.bookName, b.fileName,
                                      b.modified.isValid() ? b.modified : QDateTime::currentDateTime()));
        // Rows are written unparsed. Foreign keys are on, so a book that is not a books RecID
        // makes add throw and fails the whole build.
        for (const Row& r : rows) {
            db.dic->add(r.original, r.translated, r.searchAlt, r.book);
            ++stats.entries;
            if (r.book == kPhraseBookId) ++stats.phrases;
        }
        for (qsizetype i = 0; i < extraBooks.size(); ++i)
            addLines(db, extraBooks.at(i).lines, ids.at(i), false, stats, extraBooks.at(i).format);
    });
}

DictionaryBuilder::Stats DictionaryBuilder::buildFromEdictFiles(const QString& dbPath, const QString& edictPath,
                                                                const QString& compdicPath, const QString& kanjidicPath,
                                                                int times)
{
    const auto repeated = [times](const QStringList& lines) {
        QStringList out;
        // times below 1 still gives one copy. times 3 over 10 lines gives 30 lines, each copy with
        // its own RecID.
        for (int i = 0; i < std::max(1, times); ++i)
            out += lines;
        return out;
    };
    Book kanji;
    kanji.bookName = QStringLiteral("Kanji Dictionary");
    kanji.fileName = QFileInfo(kanjidicPath).fileName();
    kanji.modified = QFileInfo(kanjidicPath).lastModified();
    kanji.lines = repeated(readEdictFile(kanjidicPath));
    kanji.format = Format::Kanjidic;
    Book computing;
    computing.bookName = QStringLiteral("Computing Dictionary");
    computing.fileName = QFileInfo(compdicPath).fileName();
    computing.modified = QFileInfo(compdicPath).lastModified();
    computing.lines = repeated(readEdictFile(compdicPath));
    // Computing comes before kanji, giving COMPDIC RecID 3 and KANJIDIC 4. All three files are
    // read before build is called, so an unreadable file throws before any .part file exists.
    return build(dbPath, repeated(readEdictFile(edictPath)), {computing, kanji}, QFileInfo(edictPath).lastModified());
}
