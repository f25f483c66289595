/*
 * Checks the bundled database built from the system's edict, compdic and kanjidic files. Entry
 * counts per book are compared with the files' line counts, then the added-book list and sample
 * entries for 犬 and 水 are checked. The test is skipped when the database or any source file is
 * missing.
 */
#include "dictionary/BooksTable.h"
#include "dictionary/DicTable.h"
#include "dictionary/EIdb.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QString bundledDatabase()
{
    return QStringLiteral(DICT_BUILD_DIR "/resources/database_01.vdb");
}

// Counts newline bytes, so a last line without '\n' is not counted; returns -1 when the file
// cannot be read, which the caller uses to skip.
qint64 lineCount(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().count('\n');
}

TEST(DatabaseFull, HoldsTheWholeEdictContent)
{
    if (!QFileInfo::exists(bundledDatabase())) GTEST_SKIP() << "bundled database not built";
    const qint64 edict = lineCount(QStringLiteral("/usr/share/edict/edict"));
    const qint64 compdic = lineCount(QStringLiteral("/usr/share/edict/compdic"));
    const qint64 kanjidic = lineCount(QStringLiteral("/usr/share/edict/kanjidic"));
    if (edict < 0 || compdic < 0 || kanjidic < 0) GTEST_SKIP() << "edict files absent";
    EIdb db;
    db.Open(bundledDatabase());
    // EDICT and KANJIDIC have one header line each; COMPDIC has none.
    EXPECT_EQ(db.dic->count(), (edict - 1) + compdic + (kanjidic - 1));
    // Book 3 holds every compdic line, and book 4 every kanjidic line except its header.
    EXPECT_EQ(db.database().select(QStringLiteral("SELECT count(*) FROM Dictionary WHERE myBook=3")).at(0).at(0).toLongLong(),
              compdic);
    EXPECT_EQ(db.database().select(QStringLiteral("SELECT count(*) FROM Dictionary WHERE myBook=4")).at(0).at(0).toLongLong(),
              kanjidic - 1);
    // The number of expressions cannot be derived from line counts, so the phrase book is only
    // required to be well filled.
    EXPECT_GT(db.database().select(QStringLiteral("SELECT count(*) FROM Dictionary WHERE myBook=2")).at(0).at(0).toLongLong(),
              1000);

    QStringList names;
    QList<int> ids;
    db.booksT->getList(names, ids);
    EXPECT_EQ(names, QStringList({"Computing Dictionary", "Kanji Dictionary"}));
    EXPECT_EQ(ids, QList<int>({3, 4}));

    const Database::Rows dog = db.database().select(
        QStringLiteral("SELECT translated, searchAlt FROM Dictionary WHERE original=? AND myBook=1"), {QStringLiteral("犬")});
    ASSERT_FALSE(dog.empty());
    bool found = false;
    // Several main-book rows may have 犬 as original; the test passes if any of them glosses "dog"
    // with the reading いぬ.
    for (const Database::Row& r : dog) found = found || (r[0].contains(QStringLiteral("dog")) && r[1] == QStringLiteral("いぬ"));
    EXPECT_TRUE(found);

    // Kanji headwords show their reading; a kanji of KANJIDIC its on and kun readings.
    const Database::Rows water = db.database().select(
        QStringLiteral("SELECT translated, myBook FROM Dictionary WHERE original=? AND searchAlt LIKE ?"),
        {QStringLiteral("水"), QStringLiteral("%みず%")});
    QStringList shown;
    for (const Database::Row& r : water) shown.append(r[1] + QLatin1Char(':') + r[0]);
    // Each shown value is "book:translated". The main-book entry starts with numbered senses, and
    // the kanji-book entry starts with its on reading before みず.
    for (const QString& start : {QStringLiteral("1:[みず] 1. water"), QStringLiteral("4:[スイ;みず")})
        EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [&](const QString& s) { return s.startsWith(start); }))
            << start.toStdString() << " in " << shown.join(QLatin1Char('|')).toStdString();
}

} // namespace
