#pragma once

#include "FixtureDb.h"
#include "dictionary/BooksTable.h"
#include "dictionary/DicTable.h"
#include "dictionary/EIdb.h"
#include "dictionary/LookupFastPath.h"
#include "dictionary/PageHistory.h"
#include "dictionary/SearchPattern.h"
#include "dictionary/SearchWindow.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A small dictionary file for lookup tests: books 1 "Main Dictionary", 2 "Phrase Book",
// 3 "Extra", 4 "Bulk"; bulk entries five0..4, many000..119, more000..120.
struct LookupFixtureDb
{
    QTemporaryDir dir;
    QString path;
    qint64 main = 0, phrase = 0, extra = 0, bulk = 0;

    LookupFixtureDb()
    {
        path = dir.filePath(QStringLiteral("lookup.vdb"));
        EIdb db(path);
        const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5));
        main = db.booksT->add(BooksTable::kMainDictionary(), BooksTable::kMainDictionary(), when);
        phrase = db.booksT->add(BooksTable::kPhraseBook(), BooksTable::kPhraseBook(), when);
        extra = db.booksT->add(QStringLiteral("Extra"), QStringLiteral("extra.txt"), when);
        bulk = db.booksT->add(QStringLiteral("Bulk"), QStringLiteral("bulk.txt"), when);
        db.database().begin();
        db.dic->add(QStringLiteral("red"), QStringLiteral("rosso"), QStringLiteral("rose"), main);
        db.dic->add(QStringLiteral("apple"), QStringLiteral("1. fruit; 2. tree"), QStringLiteral("ringo"), main);
        db.dic->add(QStringLiteral("rosebud"), QStringLiteral("bud"), QString(), main);
        db.dic->add(QStringLiteral("it's"), QStringLiteral("it is"), QString(), phrase);
        db.dic->add(QStringLiteral("cat"), QStringLiteral("neko"), QString(), extra);
        db.dic->add(QStringLiteral("thing"), QStringLiteral("(ose) thing"), QString(), extra);
        db.dic->add(QStringLiteral("Straße"), QStringLiteral("street"), QString(), extra);
        db.dic->add(QStringLiteral("りんご"), QStringLiteral("apple"), QStringLiteral("ringo"), extra);
        for (int i = 0; i < 5; ++i)
            db.dic->add(QStringLiteral("five%1").arg(i), QStringLiteral("x"), QString(), bulk);
        for (int i = 0; i < 120; ++i)
            db.dic->add(QStringLiteral("many%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("x"), QString(), bulk);
        for (int i = 0; i < 121; ++i)
            db.dic->add(QStringLiteral("more%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("x"), QString(), bulk);
        db.database().commit();
    }

    std::unique_ptr<EIdb> open() const
    {
        auto db = std::make_unique<EIdb>();
        db->Open(path);
        return db;
    }
};

// A window that records what the lookup does to it.
class FakeSearchWindow : public SearchWindow
{
public:
    QString field;
    int kind = 0;
    QList<int> dictionaries;
    QString font = QStringLiteral("Serif");
    int size = 14;

    bool busy = false;
    int busyOnCalls = 0;
    bool avoidClick = false;
    QList<std::pair<int, int>> foundCalls;
    QString status = QStringLiteral("Found: 32");
    QByteArray viewText;
    QByteArray viewStyle;
    EntryList list;
    PageHistory pages;
    int addPageCalls = 0;
    QList<bool> showCalls;
    int selectAllCalls = 0;
    int beeps = 0;
    int undoDone = -1;    // -1 never set
    int noSearch = -1;
    QList<int> kindSets;

    QString searchFieldText() const override { return field; }
    int kindOfSearch() const override { return kind; }
    void setKindOfSearch(int row) override { kind = row; kindSets.append(row); }
    QList<int> selectedDictionaries() const override { return dictionaries; }
    QString resultFontName() const override { return font; }
    int resultFontSize() const override { return size; }
    QColor hitColor() const override { return QColor(1, 2, 3); }
    QColor labelColor() const override { return QColor(4, 5, 6); }
    void SearchArrowsManager(bool b) override { busy = b; busyOnCalls += b ? 1 : 0; }
    void setAvoidClickWord(bool a) override { avoidClick = a; }
    void setFound(int displayed, int total) override
    {
        foundCalls.append({displayed, total});
        status = total < 1 ? QStringLiteral("Found: %1").arg(displayed)
                           : QStringLiteral("Found %1, displayed %2").arg(total).arg(displayed);
    }
    QString statusLineText() const override { return status; }
    void setResultTextAndStyle(const QByteArray& t, const QByteArray& s) override { viewText = t; viewStyle = s; }
    bool resultViewIsEmpty() const override { return viewText.isEmpty(); }
    void clearResultView() override { viewText.clear(); viewStyle.clear(); }
    EntryList cParallela() const override { return list; }
    void setCParallela(const EntryList& l) override { list = l; }
    const PageHistory& history() const override { return pages; }
    // Records the page as the main window does: from the field, status line and entry list.
    void addHistoryPage(const QByteArray& pageText, const QByteArray& styleBase64) override
    {
        ++addPageCalls;
        pages.append(PageRecord{field, status, pageText, styleBase64, list, foundCalls.isEmpty() ? 0 : foundCalls.last().first,
                                foundCalls.isEmpty() ? 0 : foundCalls.last().second});
    }
    void showHistoryPage(bool restoreQuery) override
    {
        showCalls.append(restoreQuery);
        const PageRecord* p = pages.current();
        viewText = p->pageText;
        viewStyle = p->styleBlock();
        status = p->statusLine;
        list = p->entries;
        if (restoreQuery)
            field = p->query;
    }
    void selectAllSearchField() override { ++selectAllCalls; }
    void setUndoDone(bool d) override { undoDone = d; }
    void setNOsearch(bool v) override { noSearch = v; }
    void beep() override { ++beeps; }
};

// Opens the bundled database; false when it has not been built.
inline bool openBundledDatabase(EIdb& db)
{
    const QString path = QStringLiteral(DICT_BUILD_DIR "/resources/database_01.vdb");
    if (!QFileInfo::exists(path))
        return false;
    db.Open(path);
    return true;
}

// The reference: the plain statement's page for a query.
inline Database::Page plainStatementPage(Database& db, const QString& query, int kind, const QList<int>& ids)
{
    const auto st = SearchPattern::statement(SearchPattern::makePattern(query), kind, ids);
    return db.selectPage(st.sql, st.params, SearchPattern::kMaxDisplayed);
}

// The page of one lookup by each scan kernel the processor has (named), each run on index;
// used: whether the scan answered (the same for every kernel).
inline std::vector<std::pair<std::string, Database::Page>> pagesByKernel(Database& db, ScanIndex& index,
                                                                          const QString& query, int kind,
                                                                          const QList<int>& ids, bool* used)
{
    std::vector<std::pair<std::string, Database::Page>> pages;
    const ScanKernel before = index.kernel();
    for (const ScanKernel kernel : ScanKernels::available()) {
        index.setKernel(kernel);
        pages.emplace_back(ScanKernels::name(kernel), LookupFastPath::select(db, &index, query, kind, ids, used));
    }
    index.setKernel(before);
    return pages;
}

// Compares every scan kernel's page with the plain statement's; whether the scan answered.
inline bool expectScanSameAsStatement(Database& db, ScanIndex& index, const QString& query, int kind,
                                      const QList<int>& ids)
{
    bool used = false;
    const Database::Page slow = plainStatementPage(db, query, kind, ids);
    for (const auto& [kernel, fast] : pagesByKernel(db, index, query, kind, ids, &used)) {
        EXPECT_EQ(fast.total, slow.total) << query.toStdString() << " kind " << kind << " " << kernel;
        EXPECT_EQ(fast.rows, slow.rows) << query.toStdString() << " kind " << kind << " " << kernel;
    }
    return used;
}

// A fixture of rows in the books 1 and 2 and a third, "Extra".
inline std::unique_ptr<FixtureDb> fixtureWithExtraBook(const QList<DictionaryBuilder::Row>& rows)
{
    DictionaryBuilder::Book extra;
    extra.bookName = QStringLiteral("Extra");
    extra.fileName = QStringLiteral("extra.txt");
    return FixtureDb::fromRows(rows, {extra});
}

// Rows at the edges of matching: word edges at a text's ends and beside every separator, ties
// of book and headword, letters that match case-blind in more than one form, several books.
inline QList<DictionaryBuilder::Row> edgeCaseRows()
{
    QList<DictionaryBuilder::Row> rows = {
        {"dog", "", "", 1},           {"dog", "second dog, same headword", "", 1},
        {"(dog)", "dog?", "", 3},     {"x;dog", "a,dog.b", "", 3},
        {"hotdog", "dogs", "", 1},    {"a", "a a a", "", 2},
        {"Straße", "street", "strasse", 1}, {"ſs", "long s", "", 3},
        {"\u212a", "kelvin sign", "", 3}, {"Café", "café au lait", "カフェ", 1},
        {"犬", "dog", "いぬ", 1},      {"犬", "hound", "けん", 2},
        {"子犬", "puppy", "こいぬ", 1}, {"水", "water", "みず", 1},
        {"a+b", "sum", "", 3},        {"it's", "it is", "", 2},
        {"ÿ", "y", "", 3},            {"end", "ends with a blank ", "", 1},
    };
    for (int i = 0; i < 130; ++i)   // more than one page
        rows.append({QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')), "a", "", i % 2 ? 1 : 3});
    return rows;
}

// The lookup worker's preparation; the index it loads (nullptr when the file does not qualify).
inline std::unique_ptr<ScanIndex> preparedIndex(Database& db)
{
    const std::atomic<bool> stop{false};
    LookupPreparation prepared = LookupPreparation::run(db, stop);
    EXPECT_TRUE(prepared.damage.isEmpty()) << prepared.damage.toStdString();
    return std::move(prepared.index);
}

// The sweeps over the bundled database run in parts, each its own test: every part stays well
// within a test's time on a busy machine, and the parts run side by side. Part p takes the
// queries whose number is p modulo kBundledParts.
constexpr int kBundledParts = 4;
inline bool inBundledPart(qsizetype query, int part)
{
    return query % kBundledParts == part;
}
