#include "dictionary/LookupTask.h"

#include "dictionary/EIdb.h"
#include "dictionary/LookupFastPath.h"
#include "dictionary/LookupQuery.h"
#include "dictionary/LookupReports.h"
#include "dictionary/PageHistory.h"
#include "dictionary/SearchWindow.h"
#include "platform/Database.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

// One long-lived thread with its own read-only connection, opened as soon as the lookup is
// bound to its database. Only this connection runs lookups in asynchronous mode; the window's
// connection reads just the books. Beside it, a preparing thread with a connection of its own
// loads the in-memory index, hands it over, then checks every page of the file; lookups made
// before the index is ready run the statements, so none waits for the preparation. A damaged
// file is reported once and its index dropped.
struct LookupTask::Worker
{
    QThread thread;
    QObject* context = nullptr;        // lives in thread
    std::unique_ptr<Database> db;      // used only on thread
    QString path;
    LookupTask* owner;
    std::unique_ptr<ScanIndex> index;  // used only on thread
    qint64 fullCache = 0;              // the connection's own page cache (used only on thread)
    bool cacheRestored = false;        // used only on thread
    std::atomic<quint64> latest{0};    // the newest lookup; older queued ones are skipped
    std::atomic<Database*> live{nullptr};   // the open connection, for stopping it at the end
    std::atomic<bool> stopping{false};

    enum Preparation { Loading, IndexReady, NoIndex };
    std::thread preparer;
    std::mutex handover;               // guards the three below
    Database* preparing = nullptr;     // the preparing thread's connection
    std::unique_ptr<ScanIndex> ready;  // the index, until the lookup thread takes it
    Preparation state = Loading;
    std::atomic<bool> damaged{false};

    Worker(const QString& dbPath, LookupTask* lookup) : path(dbPath), owner(lookup)
    {
        context = new QObject;
        context->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, context, &QObject::deleteLater);
        thread.setObjectName(QStringLiteral("lookup"));
        thread.start();
        QMetaObject::invokeMethod(context, [this] {
            try {
                connection();
            } catch (const DatabaseError&) {
                // Reported by the first lookup that needs the connection.
            }
        }, Qt::QueuedConnection);
        preparer = std::thread([this] { prepare(); });
    }
    ~Worker()
    {
        // A select, the preparation or the page check still running is cut short, and queued
        // lookups are skipped, so quitting never waits for a long scan.
        stopping.store(true);
        latest.store(0);
        if (Database* d = live.load())
            d->interrupt();
        {
            const std::lock_guard<std::mutex> lock(handover);
            if (preparing)
                preparing->interrupt();
        }
        preparer.join();
        thread.quit();
        thread.wait();
        db.reset();
    }

    // On thread: the connection, opened on first use, with the index once it is ready.
    Database& connection()
    {
        if (!db) {
            auto d = std::make_unique<Database>();
            d->openReadOnly(path);
            db = std::move(d);
            live.store(db.get());
            db->setStopFlag(&stopping);
            SqlStatement size = db->query(QStringLiteral("PRAGMA cache_size"));
            fullCache = size.next() ? size.integer(0) : 0;
            size = SqlStatement();
            // Statements run before the index is ready keep only a few pages.
            db->exec(QStringLiteral("PRAGMA cache_size = -8192"));
        }
        Preparation now;
        {
            const std::lock_guard<std::mutex> lock(handover);
            if (ready)
                index = std::move(ready);
            now = state;
        }
        if (index && damaged.load()) {
            // A damaged file keeps no index: the statements read what can be read.
            index.reset();
            now = NoIndex;
        }
        if (now == NoIndex && !cacheRestored) {
            // The statements answer every lookup: room for the whole table, read once.
            cacheRestored = true;
            if (fullCache != 0)
                db->exec(QStringLiteral("PRAGMA cache_size = %1").arg(fullCache));
            warm(*db, stopping);
        }
        return *db;
    }

    // On preparer: the index, handed over as soon as it is loaded, then the page check.
    void prepare()
    {
        const auto share = [this](Database* connection) {
            const std::lock_guard<std::mutex> lock(handover);
            preparing = connection;
        };
        Database d;
        QString damage;
        try {
            d.openReadOnly(path);
            d.setStopFlag(&stopping);
            share(&d);
            std::unique_ptr<ScanIndex> loaded;
            try {
                loaded = LookupPreparation::loadIndex(d, stopping);
            } catch (const DatabaseError&) {
                if (stopping.load())
                    throw;
                // A page that cannot be read: the statements run, the page check tells.
            }
            {
                const std::lock_guard<std::mutex> lock(handover);
                state = loaded ? IndexReady : NoIndex;
                ready = std::move(loaded);
            }
            damage = LookupPreparation::checkPages(d, stopping);
            share(nullptr);
        } catch (const DatabaseError&) {
            const std::lock_guard<std::mutex> lock(handover);
            if (state == Loading)
                state = NoIndex;
            preparing = nullptr;
            return;   // stopped, or the file cannot be opened: lookups report it
        }
        if (damage.isEmpty() || stopping.load())
            return;
        damaged.store(true);
        // The lookup object outlives this thread (its worker waits for it).
        QMetaObject::invokeMethod(owner, [p = path, damage] { LookupReports::damagedDatabase(p, damage); },
                                  Qt::QueuedConnection);
    }

    static void warm(Database& d, const std::atomic<bool>& stop)
    {
        const char* const reads[] = {
            "SELECT sum(length(CAST(searchIn AS BLOB))) FROM Dictionary",
            "SELECT sum(RecID) FROM Dictionary INDEXED BY DictionaryRecID WHERE RecID > 0",
            "SELECT count(*) FROM books",
        };
        for (const char* sql : reads) {
            if (stop.load())
                return;
            try {
                d.exec(QString::fromLatin1(sql));
            } catch (const DatabaseError&) {
                // A database without that table or index: nothing to warm.
            }
        }
    }
};

LookupTask::LookupTask(QObject* parent) : QObject(parent) {}

LookupTask::~LookupTask() = default;

void LookupTask::setWin(SearchWindow* w, EIdb* db)
{
    m_win = w;
    m_db = db;
    m_worker.reset();
    ensureWorker();
}

void LookupTask::setAsynchronous(bool async)
{
    m_async = async;
    if (!async)
        m_worker.reset();
    ensureWorker();
}

void LookupTask::ensureWorker()
{
    if (!m_async || !m_db || !m_db->isOpen())
        return;
    const QString path = m_db->database().path();
    if (path.isEmpty() || (m_worker && m_worker->path == path))
        return;
    m_worker = std::make_unique<Worker>(path, this);
}

LookupTask::Outcome LookupTask::runSelect(Database& db, const Request& rq, const ScanIndex* index)
{
    Outcome out;
    try {
        const Database::Page page = LookupFastPath::select(db, index, rq.query, rq.kind, rq.dictionaries);
        out.total = page.total;
        out.rows.reserve(qsizetype(page.rows.size()));
        for (const Database::Row& r : page.rows) {
            ResultRow row;
            // original, myBook, translated, bookName, searchAlt
            row.original = r.size() > 0 ? r[0] : QString();
            row.translated = r.size() > 2 ? r[2] : QString();
            row.bookName = r.size() > 3 ? r[3] : QString();
            row.searchAlt = r.size() > 4 ? r[4] : QString();
            out.rows.append(row);
        }
    } catch (const DatabaseError& e) {
        out = Outcome();
        out.failed = true;
        out.error = e.message();
    }
    return out;
}

void LookupTask::Run()
{
    if (!m_win)
        return;
    SearchWindow& w = *m_win;

    // Query.
    const QString query = lookupQueryOf(w.searchFieldText());
    if (query.isEmpty()) {
        w.beep();
        return;
    }

    // Kind of match: anything but "begin with", "equal" and "contain" searches as "begin with".
    const int row = w.kindOfSearch();
    m_kind = SearchPattern::normalizeKind(row);
    if (row != m_kind)
        w.setKindOfSearch(m_kind);

    // The entry list shown before this lookup (kept from the first of overlapping lookups).
    if (!m_running)
        m_kept = w.cParallela();
    w.setCParallela(EntryList());

    w.setAvoidClickWord(true);
    w.SearchArrowsManager(true);
    m_running = true;

    m_style = PageStyle{SearchPattern::makePattern(query), m_kind, ResultPageTexts::current(w.hitColor(), w.labelColor()),
                        w.resultFontName(), w.resultFontSize()};
    const Request rq{query, m_kind, w.selectedDictionaries()};
    const quint64 seq = ++m_seq;

    if (!m_db || !m_db->isOpen()) {
        Outcome none;
        none.failed = true;
        none.error = QStringLiteral("no database");
        finish(seq, none);
        return;
    }

    ensureWorker();
    if (!m_async || !m_worker) {
        finish(seq, runSelect(m_db->database(), rq));
        return;
    }

    Worker* worker = m_worker.get();
    worker->latest.store(seq);
    QMetaObject::invokeMethod(worker->context, [this, worker, rq, seq, style = m_style] {
        if (worker->latest.load() != seq)
            return;   // a newer lookup is queued behind this one
        Outcome outcome;
        try {
            Database& db = worker->connection();
            outcome = runSelect(db, rq, worker->index.get());
        } catch (const DatabaseError& e) {
            outcome.failed = true;
            outcome.error = e.message();
        }
        // The page is composed here too, so that the GUI thread only shows it.
        if (!outcome.failed && outcome.total > 0 && !outcome.rows.isEmpty() && worker->latest.load() == seq)
            outcome.page = compose(outcome.rows, style);
        // Back to the GUI thread in one step; dropped when the lookup object is gone.
        QMetaObject::invokeMethod(this, [this, seq, outcome] { finish(seq, outcome); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

ResultPage LookupTask::compose(const QList<ResultRow>& rows, const PageStyle& style)
{
    return composeResultPage(rows, style.pattern, style.kind, style.texts, style.fontName, style.fontSize);
}

void LookupTask::finish(quint64 seq, const Outcome& outcome)
{
    if (seq != m_seq || !m_win)
        return;   // superseded by a newer lookup
    SearchWindow& w = *m_win;

    if (!outcome.failed && outcome.total > 0 && !outcome.rows.isEmpty()) {
        // Found.
        w.setUndoDone(false);
        const qint64 n = outcome.total;
        if (n > SearchPattern::kMaxDisplayed)
            w.setFound(SearchPattern::kMaxDisplayed, int(qMin<qint64>(n, SearchPattern::kMaxFound)));
        else
            w.setFound(int(n), 0);

        ResultPage page = outcome.page ? *outcome.page : compose(outcome.rows, m_style);
        w.setResultTextAndStyle(page.text, page.styleBlock);
        const QString fieldText = w.searchFieldText();
        page.entries.addQuery(fieldText);
        w.setCParallela(page.entries);

        w.addHistoryPage(page.text, PageRecord::encodeStyleBlock(page.styleBlock));
        w.setNOsearch(true);
    } else {
        // Nothing found, or the select failed: the previous entry list comes back.
        w.setCParallela(m_kept);
        if (outcome.failed)
            LookupReports::failedLookup(lookupQueryOf(w.searchFieldText()), outcome.error);
        if (!outcome.failed && !w.resultViewIsEmpty()) {
            w.beep();
            w.clearResultView();
        }
    }

    // End steps, always.
    m_running = false;
    m_kept = EntryList();
    w.selectAllSearchField();
    w.setAvoidClickWord(false);
    w.SearchArrowsManager(false);
    if (w.resultViewIsEmpty() && !w.history().isEmpty())
        w.showHistoryPage(false);
    emit lookupFinished();
}
