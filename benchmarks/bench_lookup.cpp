// Times one lookup (pattern, statement, select of the first 120 rows with the count of all,
// page composition) for each kind of match over the bundled database, with the database
// already in the page cache.
//   bench_lookup [--db=<file>] [--plain] [google benchmark options]
// Prints the median per kind first, then Google Benchmark's own report.
#include "dictionary/EIdb.h"
#include "dictionary/ResultPage.h"
#include "dictionary/SearchPattern.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Query {
    const char* label;
    const char* text;
};

// English words, kana, one kanji; "contain" adds a one-letter query with very many hits.
const Query kQueries[] = {{"english", "dog"}, {"english", "water"}, {"english", "computer"},
                          {"kana", "いぬ"},   {"kana", "たべる"},   {"kanji", "犬"}};
const Query kManyHits = {"one-letter", "a"};

struct Kind {
    const char* name;
    int row;
};
const Kind kKinds[] = {{"begin with", SearchPattern::BeginWith},
                       {"equal", SearchPattern::Equal},
                       {"contain", SearchPattern::Contain}};

EIdb* g_db = nullptr;
bool g_plain = false;   // --plain: the statement without the candidate preselection

Database::Page plainSelect(const QString& pattern, int kind)
{
    const SearchPattern::Statement st = SearchPattern::statement(pattern, kind, {});
    return g_db->database().selectPage(st.sql, st.params, SearchPattern::kMaxDisplayed);
}

struct LookupResult {
    qint64 total = 0;
    qsizetype pageBytes = 0;
};

LookupResult lookup(const QString& query, int kind)
{
    const QString pattern = SearchPattern::makePattern(query);
    const Database::Page page = g_plain ? plainSelect(pattern, kind) : SearchPattern::select(g_db->database(), query, kind, {});
    QList<ResultRow> rows;
    rows.reserve(static_cast<qsizetype>(page.rows.size()));
    for (const Database::Row& r : page.rows) rows.append({r[0], r[2], r[3], r[4]});
    const ResultPage composed = composeResultPage(rows, pattern, kind, ResultPageTexts(), QStringLiteral("Baskerville"), 16);
    return {page.total, composed.text.size()};
}

std::vector<Query> queriesFor(int kind)
{
    std::vector<Query> qs(std::begin(kQueries), std::end(kQueries));
    if (kind == SearchPattern::Contain) qs.push_back(kManyHits);
    return qs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printSummary()
{
    const int rounds = 7;
    std::printf("%-11s %-11s %-10s %8s %10s\n", "kind", "query", "text", "hits", "median ms");
    for (const Kind& k : kKinds) {
        std::vector<double> all;
        for (const Query& q : queriesFor(k.row)) {
            std::vector<double> times;
            LookupResult r;
            for (int i = 0; i < rounds; ++i) {
                QElapsedTimer t;
                t.start();
                r = lookup(QString::fromUtf8(q.text), k.row);
                times.push_back(t.nsecsElapsed() / 1e6);
            }
            all.insert(all.end(), times.begin(), times.end());
            std::printf("%-11s %-11s %-10s %8lld %10.1f\n", k.name, q.label, q.text, static_cast<long long>(r.total),
                        median(times));
        }
        std::printf("%-11s %-22s %8s %10.1f\n", k.name, "ALL (median per kind)", "", median(all));
    }
    std::fflush(stdout);
}

void BM_Lookup(benchmark::State& state, int kind, Query q)
{
    const QString text = QString::fromUtf8(q.text);
    LookupResult r;
    for (auto _ : state) {
        r = lookup(text, kind);
        benchmark::DoNotOptimize(r.pageBytes);
    }
    state.counters["hits"] = static_cast<double>(r.total);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QString dbPath = QStringLiteral(DICT_DEFAULT_DB);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--db=", 5) == 0) dbPath = QString::fromLocal8Bit(argv[i] + 5);
        else if (std::strcmp(argv[i], "--plain") == 0) g_plain = true;
        else args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    QGuiApplication app(n, args.data());

    EIdb db;
    try {
        db.Open(dbPath);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "bench_lookup: %s\n", e.what());
        return 1;
    }
    g_db = &db;

    QElapsedTimer warm;
    warm.start();
    // Reads every page into the cache, as the lookup's worker does after start-up.
    plainSelect(QStringLiteral("zzzz"), SearchPattern::Contain);
    for (const char* sql : {"SELECT sum(length(block)) FROM SearchKeys_data",
                            "SELECT sum(RecID) FROM Dictionary INDEXED BY DictionaryRecID WHERE RecID > 0"}) {
        try {
            db.database().exec(QString::fromLatin1(sql));
        } catch (const DatabaseError&) {
        }
    }
    std::printf("first lookup (cache filling): %.1f ms\n", warm.nsecsElapsed() / 1e6);
    printSummary();

    for (const Kind& k : kKinds)
        for (const Query& q : queriesFor(k.row))
            benchmark::RegisterBenchmark((std::string(k.name) + "/" + q.label + "/" + q.text).c_str(), BM_Lookup, k.row, q)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
