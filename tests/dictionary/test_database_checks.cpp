/*
 * Checks that EIdb::Open refuses a file lacking the dictionary tables, whether it is a zero-byte
 * file or one holding only a stub books table, and leaves the object closed, while a file made by
 * EIdb's creating constructor opens.
 */
#include "dictionary/EIdb.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

TEST(DatabaseChecks, FileWithoutTheDictionaryTablesDoesNotOpen)
{
    QTemporaryDir dir;
    struct Case { const char* name; std::function<void(const QString&)> make; };
    const Case cases[] = {
        {"zero bytes", [](const QString& p) { QFile f(p); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }},
        {"other tables only", [](const QString& p) {
             Database db;
             db.create(p);
             db.exec(QStringLiteral("CREATE TABLE books (RecID INTEGER)"));
             db.close();
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own file, so no case opens another's leftovers.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("db%1.vdb").arg(++n));
        c.make(path);
        EIdb db;
        EXPECT_THROW(db.Open(path), DatabaseError);
        EXPECT_FALSE(db.isOpen());
    }
    // A file built with the tables opens.
    const QString good = QDir(dir.path()).filePath(QStringLiteral("good.vdb"));
    { EIdb built(good); }
    EIdb db;
    EXPECT_NO_THROW(db.Open(good));
    EXPECT_TRUE(db.isOpen());
}
