#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One EDICT (or KANJIDIC) line mapped onto the fields of a "Dictionary" row.
struct EdictEntry {
    QString original;    // first headword
    QString translated;  // the readings as EDICT writes them, "[みず;み] ", then glosses "a; b", or
                         // numbered senses "1. a; b; 2. c" when there are several
    QString searchAlt;   // readings, then further headwords, blank-separated; "" when none
    bool expression = false; // tagged (exp): belongs to the Phrase Book
};

// Writes dictionary database files: the bundled database from Debian's EDICT files, and
// small fixture databases for tests. Every row goes through BooksTable::add / DicTable::add.
class DictionaryBuilder
{
public:
    // The form of a book's source lines.
    enum class Format { Edict, Kanjidic };
    // A dictionary besides the two built-in books.
    struct Book {
        QString bookName;
        QString fileName;
        QStringList lines;      // source lines in format
        QDateTime modified;     // invalid: now
        Format format = Format::Edict;
    };
    // A row given field by field; book is a books RecID: 1 Main Dictionary, 2 Phrase Book,
    // 3... the extra books in the order given.
    struct Row {
        QString original;
        QString translated;
        QString searchAlt;
        int book = 1;
    };
    struct Stats {
        qint64 entries = 0;  // rows written to "Dictionary"
        qint64 skipped = 0;  // header, blank or malformed lines
        qint64 phrases = 0;  // of entries, those put in the Phrase Book
    };

    static constexpr int kMainDictionaryId = 1;
    static constexpr int kPhraseBookId = 2;

    // The EDICT file's first line ("　？？？ /EDICT, ...").
    static bool isEdictHeader(const QString& line);
    // Maps one line; nothing for the header, blank or malformed lines.
    static std::optional<EdictEntry> parseEdictLine(const QString& line);

    // Maps one KANJIDIC line: the kanji as headword; its on and kun readings as KANJIDIC writes
    // them, "[スイ;みず]", then its meanings "water; ..." as translation; the readings without
    // okurigana dots and affix hyphens as further search words. Nothing for comment or blank lines.
    static std::optional<EdictEntry> parseKanjidicLine(const QString& line);

    // Lines of an EUC-JP EDICT or KANJIDIC file, decoded. Throws DatabaseError when it cannot be read.
    static QStringList readEdictFile(const QString& path);

    // Creates a new database file at dbPath (replacing any file there) holding the books
    // "Main Dictionary" (RecID 1) and "Phrase Book" (2), then extraBooks (3, 4, ...).
    // mainLines go to the Main Dictionary, expressions to the Phrase Book; each extra book's
    // lines go to that book. One transaction; a failed build leaves no file behind.
    // Throws DatabaseError.
    static Stats build(const QString& dbPath, const QStringList& mainLines,
                       const QList<Book>& extraBooks = {}, const QDateTime& mainModified = {});
    // As build, but with rows given field by field (test fixtures).
    static Stats buildRows(const QString& dbPath, const QList<Row>& rows, const QList<Book>& extraBooks = {});
    // The bundled database from EDICT (main), COMPDIC ("Computing Dictionary", RecID 3) and
    // KANJIDIC ("Kanji Dictionary", RecID 4). times > 1 writes every file's entries that many
    // times over (a larger dictionary for measuring lookups).
    static Stats buildFromEdictFiles(const QString& dbPath, const QString& edictPath, const QString& compdicPath,
                                     const QString& kanjidicPath, int times = 1);
};
