#pragma once
// Small dictionary databases for tests, written by the program's own builder into a
// temporary folder that disappears with the object.
//   auto db = FixtureDb::fromLines({"犬 [いぬ] /(n) dog/"});
//   EIdb eidb; eidb.Open(db->path());       // or: auto eidb = db->open();
#include "dictionary/DictionaryBuilder.h"
#include "dictionary/EIdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

class FixtureDb
{
public:
    // EDICT lines into the Main Dictionary ((exp) lines into the Phrase Book), then extra books.
    static std::unique_ptr<FixtureDb> fromLines(const QStringList& mainLines,
                                                const QList<DictionaryBuilder::Book>& extraBooks = {})
    {
        auto f = std::unique_ptr<FixtureDb>(new FixtureDb);
        f->m_stats = DictionaryBuilder::build(f->m_path, mainLines, extraBooks);
        return f;
    }
    // Rows given field by field (book: 1 Main Dictionary, 2 Phrase Book, 3... extra books).
    static std::unique_ptr<FixtureDb> fromRows(const QList<DictionaryBuilder::Row>& rows,
                                               const QList<DictionaryBuilder::Book>& extraBooks = {})
    {
        auto f = std::unique_ptr<FixtureDb>(new FixtureDb);
        f->m_stats = DictionaryBuilder::buildRows(f->m_path, rows, extraBooks);
        return f;
    }

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    DictionaryBuilder::Stats stats() const { return m_stats; }

    // The database opened read-only, as the program opens it.
    std::unique_ptr<EIdb> open() const
    {
        auto db = std::make_unique<EIdb>();
        db->Open(m_path);
        return db;
    }

private:
    FixtureDb() : m_path(QDir(m_dir.path()).filePath(QStringLiteral("database_01.vdb"))) {}
    QTemporaryDir m_dir;
    QString m_path;
    DictionaryBuilder::Stats m_stats;
};
