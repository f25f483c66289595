// Times one lookup (pattern, scan or statement, the first 120 rows with the count of all, page
// composition) over the bundled database, for each query, kind of match and dictionary filter,
// through both paths side by side: the in-memory scan the lookup worker uses ("fast") and the
// plain statement ("plain"), which answers before the index is ready and is the reference. The
// counts and pages are compared; a difference is reported and makes the exit status 1.
//   bench_lookup [--db=<file>] [--rounds=N] [--memory=fast|plain] [--fast-only] [--scan-only] [--kernel=NAME]
//                [--query=TEXT]...
// --memory: only the resident memory after that path's warm-up (fast: page check and index;
// plain: every page of the file read into the cache), then exit.
// --fast-only: time only the in-memory scan (its counts and pages still compared with the plain
// statement's).
// --scan-only: time the scan itself (the needle and the scan of the folded text; wall time and the
// thread's processor time, which a loaded machine disturbs less), then apart the fetch of the
// page's rows and the page's composition; nothing is compared.
// --kernel: the scan kernel (plain, SSE2, AVX2; the fastest the processor has by default).
// --query: only the cases of these queries (each of them given once, in UTF-8), as for a profile.
// A database four times the bundled size: `cmake --build build --target database_4x`, then
// --db=build/benchmarks/database_4x.vdb.
#include "dictionary/EIdb.h"
#include "dictionary/LookupFastPath.h"
#include "dictionary/ResultPage.h"
#include "benchmarks/BenchCases.h"
#include "dictionary/SearchPattern.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <map>
#include <vector>

namespace {

using bench::Filter;
using bench::Kind;
using bench::kFilters;
using bench::kKinds;
using bench::kQueries;
using bench::median;

enum Path { Fast, Plain, PathCount };
const char* const kPathNames[] = {"fast", "plain"};

Database* g_db = nullptr;
ScanIndex* g_index = nullptr;
QList<QByteArray> g_only;   // --query: the queries to run (all when empty)

bool runs(const char* query)
{
    return g_only.isEmpty() || g_only.contains(QByteArray(query));
}

struct Result {
    qint64 total = 0;
    QByteArray page;
};

Result lookup(Path path, const QString& query, int kind, const QList<int>& ids)
{
    const QString pattern = SearchPattern::makePattern(query);
    Database::Page page;
    if (path == Fast) {
        page = LookupFastPath::select(*g_db, g_index, query, kind, ids);
    } else {
        page = SearchPattern::select(*g_db, query, kind, ids);
    }
    QList<ResultRow> rows;
    rows.reserve(qsizetype(page.rows.size()));
    for (const Database::Row& r : page.rows) rows.append({r[0], r[2], r[3], r[4]});
    const ResultPage composed = composeResultPage(rows, pattern, kind, ResultPageTexts(), QStringLiteral("Baskerville"), 16);
    return {page.total, composed.text};
}

// A line of /proc/self/status in MiB ("VmRSS": resident now, "VmHWM": the peak so far).
double statusMiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double residentMiB() { return statusMiB("VmRSS"); }

// The processor time of this thread in ms.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The scan alone for each case (its needle and the scan; median wall and processor time), then
// the rows' fetch and the page's composition that follow it in a lookup (median wall time).
void timeScans(int rounds)
{
    std::printf("\n%-10s %-7s %-12s %8s | %9s %9s %9s %9s  (median ms of %d rounds)\n", "kind", "filter", "query",
                "hits", "scan", "scan cpu", "fetch", "compose", rounds);
    enum { Scan, ScanCpu, Fetch, Compose, Columns };
    std::map<std::string, std::vector<double>> perKind[Columns];
    std::vector<double> all[Columns];
    for (const Kind& k : kKinds)
        for (const Filter& f : kFilters)
            for (const char* text : kQueries) {
                if (!runs(text)) continue;
                const QString q = QString::fromUtf8(text);
                std::vector<double> times[Columns];
                qint64 total = -1;
                for (int i = 0; i < rounds; ++i) {
                    QElapsedTimer t;
                    const double cpu = threadMs();
                    t.start();
                    const QString pattern = SearchPattern::makePattern(q);
                    ScanIndex::Hits hits;
                    const auto needle = ScanIndex::needleOf(pattern, k.row);
                    if (needle)
                        g_index->scan(*needle, f.ids, SearchPattern::kMaxDisplayed, hits);
                    times[Scan].push_back(t.nsecsElapsed() / 1e6);
                    times[ScanCpu].push_back(threadMs() - cpu);
                    total = needle ? hits.total : -1;
                    t.restart();
                    const Database::Rows fetched = LookupFastPath::rowsById(*g_db, hits.ids);
                    times[Fetch].push_back(t.nsecsElapsed() / 1e6);
                    t.restart();
                    QList<ResultRow> rows;
                    rows.reserve(qsizetype(fetched.size()));
                    for (const Database::Row& r : fetched) rows.append({r[0], r[2], r[3], r[4]});
                    composeResultPage(rows, pattern, k.row, ResultPageTexts(), QStringLiteral("Baskerville"), 16);
                    times[Compose].push_back(t.nsecsElapsed() / 1e6);
                }
                double med[Columns];
                for (int c = 0; c < Columns; ++c) {
                    med[c] = median(times[c]);
                    perKind[c][k.name].push_back(med[c]);
                    all[c].push_back(med[c]);
                }
                std::printf("%-10s %-7s %-12s %8lld | %9.3f %9.3f %9.3f %9.3f%s\n", k.name, f.name, text,
                            static_cast<long long>(total), med[Scan], med[ScanCpu], med[Fetch], med[Compose],
                            total < 0 ? "  (not on the scan)" : "");
            }
    std::printf("\n%-22s | %9s %9s %9s %9s\n", "median", "scan", "scan cpu", "fetch", "compose");
    for (const Kind& k : kKinds)
        std::printf("%-22s | %9.3f %9.3f %9.3f %9.3f\n", k.name, median(perKind[Scan][k.name]),
                    median(perKind[ScanCpu][k.name]), median(perKind[Fetch][k.name]), median(perKind[Compose][k.name]));
    std::printf("%-22s | %9.3f %9.3f %9.3f %9.3f\n", "all cases", median(all[Scan]), median(all[ScanCpu]),
                median(all[Fetch]), median(all[Compose]));
}

// The worker without an index: every page of the table and of its RecID index.
void warmAllPages(Database& db)
{
    for (const char* sql : {"SELECT sum(length(CAST(searchIn AS BLOB))) FROM Dictionary",
                            "SELECT sum(RecID) FROM Dictionary INDEXED BY DictionaryRecID WHERE RecID > 0",
                            "SELECT count(*) FROM books"}) {
        try {
            db.exec(QString::fromLatin1(sql));
        } catch (const DatabaseError&) {
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QString dbPath = QStringLiteral(DICT_DEFAULT_DB);
    QString memory;
    int rounds = 5;
    bool fastOnly = false;
    bool scanOnly = false;
    QString kernelName;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--db=", 5) == 0) dbPath = QString::fromLocal8Bit(argv[i] + 5);
        else if (std::strncmp(argv[i], "--memory=", 9) == 0) memory = QString::fromLatin1(argv[i] + 9);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strcmp(argv[i], "--fast-only") == 0) fastOnly = true;
        else if (std::strcmp(argv[i], "--scan-only") == 0) scanOnly = true;
        else if (std::strncmp(argv[i], "--kernel=", 9) == 0) kernelName = QString::fromLatin1(argv[i] + 9);
        else if (std::strncmp(argv[i], "--query=", 8) == 0) g_only.append(QByteArray(argv[i] + 8));
        else {
            std::fprintf(stderr, "usage: bench_lookup [--db=<file>] [--rounds=N] [--memory=fast|plain] [--fast-only]"
                                 " [--scan-only] [--kernel=plain|SSE2|AVX2] [--query=TEXT]...\n");
            return 2;
        }
    }
    QGuiApplication app(argc, argv);
    std::printf("database: %s (%.1f MiB)\n", qPrintable(dbPath), QFile(dbPath).size() / 1048576.0);

    {
        // Opening must stay cheap (a raw key, no slow key derivation): median of 20 opens.
        std::vector<double> opens;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            Database probe;
            try { probe.openReadOnly(dbPath); } catch (const DatabaseError&) { break; }
            opens.push_back(t.nsecsElapsed() / 1e6);
        }
        if (!opens.empty()) std::printf("database open: %.2f ms median of %zu\n", median(opens), opens.size());
    }

    // The lookup worker's preparing connection: the index, then a first lookup on it.
    const double baseline = residentMiB();
    Database db;
    std::unique_ptr<ScanIndex> index;
    try {
        QElapsedTimer t;
        t.start();
        db.openReadOnly(dbPath);
        if (memory == QLatin1String("plain")) {
            warmAllPages(db);
            std::printf("resident memory after the plain path's warm-up: %.1f MiB (%.1f MiB before opening)\n",
                        residentMiB(), baseline);
            return 0;
        }
        const std::atomic<bool> stop{false};
        index = LookupPreparation::loadIndex(db, stop);
        const double preparedMs = t.nsecsElapsed() / 1e6;
        if (index) {
            g_db = &db;
            g_index = index.get();
            lookup(Fast, QStringLiteral("water"), SearchPattern::BeginWith, {});
        }
        std::printf("start-up: index ready %.0f ms after opening; first lookup on it answered at %.0f ms\n", preparedMs,
                    t.nsecsElapsed() / 1e6);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "bench_lookup: %s\n", e.what());
        return 1;
    }
    if (!index) {
        std::fprintf(stderr, "bench_lookup: no index\n");
        return 1;
    }
    const double resident = residentMiB();
    const double peak = statusMiB("VmHWM");
    for (const ScanKernel k : ScanKernels::available())
        if (kernelName.compare(QLatin1String(ScanKernels::name(k)), Qt::CaseInsensitive) == 0)
            g_index->setKernel(k);
    if (!kernelName.isEmpty() && kernelName.compare(QLatin1String(ScanKernels::name(g_index->kernel())),
                                                    Qt::CaseInsensitive) != 0) {
        std::fprintf(stderr, "bench_lookup: no kernel %s on this processor\n", qPrintable(kernelName));
        return 2;
    }
    std::printf("index: %lld rows, %.1f MiB; kernel %s\n", static_cast<long long>(g_index->rowCount()),
                g_index->memoryBytes() / 1048576.0, ScanKernels::name(g_index->kernel()));
    std::printf("memory: %.1f MiB resident before opening; after the index and a first lookup %.1f MiB "
                "(worker's share %.1f MiB); peak %.1f MiB (%.1f MiB above the start)\n",
                baseline, resident, resident - baseline, peak, peak - baseline);
    if (memory == QLatin1String("fast")) return 0;
    if (scanOnly) {
        timeScans(rounds);
        return 0;
    }
    {
        // The page check alone, on its own connection.
        QElapsedTimer t;
        t.start();
        Database other;
        other.openReadOnly(dbPath);
        SqlStatement check = other.query(QStringLiteral("PRAGMA cipher_integrity_check"));
        while (check.next()) {}
        std::printf("page check alone: %.0f ms\n", t.nsecsElapsed() / 1e6);
    }
    {
        // Lookups made while the index loads run the plain statement on the worker's own
        // connection (a small page cache, nothing read yet).
        std::printf("a lookup before the index is ready (plain statement, cold connection):");
        for (const char* text : {"water", "apple", "computer", "to", "a"}) {
            Database cold;
            cold.openReadOnly(dbPath);
            cold.exec(QStringLiteral("PRAGMA cache_size = -8192"));
            QElapsedTimer t;
            t.start();
            SearchPattern::select(cold, QString::fromUtf8(text), SearchPattern::BeginWith, {});
            std::printf(" \"%s\" %.0f ms;", text, t.nsecsElapsed() / 1e6);
        }
        std::printf("\n");
    }
    if (!fastOnly)
        warmAllPages(db);   // the other paths as today's worker runs them

    int differences = 0;
    std::printf("\n%-10s %-7s %-12s %8s | %9s %9s  (median ms of %d rounds)\n", "kind", "filter", "query",
                "hits", "fast", "plain", rounds);
    std::map<std::string, std::vector<double>> perKind[PathCount];
    double worst[PathCount] = {};
    double worstMedian[PathCount] = {};
    std::string worstQuery[PathCount];
    for (const Kind& k : kKinds)
        for (const Filter& f : kFilters)
            for (const char* text : kQueries) {
                if (!runs(text)) continue;
                const QString q = QString::fromUtf8(text);
                double med[PathCount] = {};
                Result results[PathCount];
                for (int p = 0; p < PathCount; ++p) {
                    const bool timed = !fastOnly || p == Fast;
                    std::vector<double> times;
                    for (int i = 0; i < (timed ? rounds : 1); ++i) {
                        QElapsedTimer t;
                        t.start();
                        results[p] = lookup(Path(p), q, k.row, f.ids);
                        times.push_back(t.nsecsElapsed() / 1e6);
                    }
                    if (!timed) continue;
                    med[p] = median(times);
                    worst[p] = std::max(worst[p], *std::max_element(times.begin(), times.end()));
                    perKind[p][k.name].push_back(med[p]);
                    if (med[p] > worstMedian[p]) {
                        worstMedian[p] = med[p];
                        worstQuery[p] = std::string(k.name) + " / " + f.name + " / " + text;
                    }
                }
                const bool same = results[Fast].total == results[Plain].total && results[Fast].page == results[Plain].page;
                differences += !same;
                std::printf("%-10s %-7s %-12s %8lld | %9.2f %9.2f%s\n", k.name, f.name, text,
                            static_cast<long long>(results[Plain].total), med[Fast], med[Plain], same ? "" : "  DIFFERENT");
            }
    std::printf("\n%-22s | %9s %9s\n", "median per kind", kPathNames[Fast], kPathNames[Plain]);
    for (const Kind& k : kKinds)
        std::printf("%-22s | %9.2f %9.2f\n", k.name, median(perKind[Fast][k.name]), median(perKind[Plain][k.name]));
    std::printf("%-22s | %9.2f %9.2f\n", "worst query (median)", worstMedian[Fast], worstMedian[Plain]);
    std::printf("%-22s | %9.2f %9.2f\n", "worst single lookup", worst[Fast], worst[Plain]);
    for (int p = 0; p < PathCount; ++p)
        if (!worstQuery[p].empty())
            std::printf("worst query, %s: %s (%.2f ms)\n", kPathNames[p], worstQuery[p].c_str(), worstMedian[p]);
    std::printf("differences: %d\n", differences);
    return differences ? 1 : 0;
}
