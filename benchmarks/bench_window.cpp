// Times the main window from Find to the painted result page, per query, kind of match and
// dictionary filter, on the bundled database: the program starts in a fresh home (offscreen
// unless QT_QPA_PLATFORM says otherwise), its window is shown, and each lookup goes through the
// Find action (lookup on the worker, page composition, document build and layout in the result
// view) up to one paint of the view's visible part.
//   bench_window [--db=<file>] [--rounds=N]
// Beside the whole time: the window's share, from the lookup's rows arriving on the GUI thread
// to the painted page, and its steps done again one by one on the same page: composing the page
// (done on the lookup's worker in the program), putting it into the view, painting the visible
// part.
#include "program/App.h"
#include "app/Globals.h"
#include "program/StartupHooks.h"
#include "controls/SelectAllEditField.h"
#include "controls/Select_Clicked_Word.h"
#include "dictionary/LookupTask.h"
#include "dictionary/ResultPage.h"
#include "benchmarks/BenchCases.h"
#include "dictionary/SearchPattern.h"
#include "mainwindow/LookupForm.h"
#include "mainwindow/MainWindow.h"
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"
#include "settings/PrefsIntArray.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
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

constexpr double kFrameMs = 16.0;

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Notes when the lookup's result reaches the GUI thread (its one queued call).
class Arrival : public QObject
{
public:
    QElapsedTimer since;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall)
            since.start();
        return false;
    }
};

// Find as the user presses it; returns when the lookup has ended (false: it did not in 10 s).
bool find(MainWindow* w, const QString& query)
{
    w->lookupForm->FindWordFLD->setText(query);
    QEventLoop loop;
    bool done = false;
    const auto c = QObject::connect(w->lookupTask, &LookupTask::lookupFinished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    w->FindBTN_Action();
    if (!done && w->lookupTask->isRunning())
        loop.exec();
    QObject::disconnect(c);
    return done;
}

// The page the window shows, composed again from its entry list.
ResultPage composeShown(MainWindow* w, const QString& query, int kind)
{
    const EntryList entries = w->cParallela();
    QList<ResultRow> rows;
    for (int e = 0; e < entries.entryCount(); ++e)
        rows.append({entries.headword(e), entries.translation(e), entries.dictionary(e), entries.searchAlt(e)});
    return composeResultPage(rows, SearchPattern::makePattern(query), kind,
                             ResultPageTexts::current(Globals::colBlue, Globals::colGreen), w->resultFontName(),
                             w->resultFontSize());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QString dbPath = QStringLiteral(DICT_DEFAULT_DB);
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--db=", 5) == 0) dbPath = QString::fromLocal8Bit(argv[i] + 5);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    }

    // A fresh home: preferences, support files and the database in a folder of their own.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    const QString prefs = home.filePath(QStringLiteral("prefs"));
    const QString support = home.filePath(QStringLiteral("support"));
    const QString resources = home.filePath(QStringLiteral("resources"));
    for (const QString& d : {prefs, support, resources}) QDir().mkpath(d);
    if (!QFile::copy(dbPath, QDir(resources).filePath(QStringLiteral("database_01.vdb")))) {
        std::fprintf(stderr, "bench_window: cannot copy %s\n", qPrintable(dbPath));
        return 1;
    }
    qputenv("DICT_PREFS_DIR", prefs.toUtf8());
    qputenv("DICT_SUPPORT_DIR", support.toUtf8());
    qputenv("DICT_RESOURCES_DIR", resources.toUtf8());
    RecordingAlertSink alerts;
    Alerts::setSink(&alerts);
    StartupHooks::showSplash() = false;

    App app(argc, argv);
    QElapsedTimer startup;
    startup.start();
    if (!app.Event_Open()) {
        std::fprintf(stderr, "bench_window: the program did not start\n");
        return 1;
    }
    MainWindow* w = MainWindow::existing();
    if (!w) return 1;
    w->show();
    w->raise();
    for (int i = 0; i < 100 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    QElapsedTimer shown;
    shown.start();
    Select_Clicked_Word* view = w->MainFLD;
    Arrival arrival;
    w->lookupTask->installEventFilter(&arrival);
    QWidget* viewport = view->viewport();
    // The first lookup also waits for the worker's preparation.
    if (!find(w, QStringLiteral("water"))) {
        std::fprintf(stderr, "bench_window: the first lookup did not end\n");
        return 1;
    }
    viewport->repaint();
    std::printf("window %dx%d, result view %dx%d; start-up to the first painted page: %.0f ms (%.0f ms after the "
                "window appeared)\n", w->width(), w->height(), viewport->width(), viewport->height(), ms(startup),
                ms(shown));
    {
        // Lookups made while the worker loads its index run the statements; the table below
        // times the program once the index is ready (a lookup of the first query fast again).
        QElapsedTimer ready;
        ready.start();
        for (;;) {
            QElapsedTimer t;
            t.start();
            if (!find(w, QStringLiteral("water")) || ms(t) < 20 || ready.elapsed() > 30000) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        std::printf("index ready (a lookup fast again) %.0f ms after the first page\n", ms(ready));
    }

    std::printf("\n%-10s %-7s %-13s %4s | %8s %8s | %8s %8s %8s   (median ms of %d rounds)\n", "kind", "filter",
                "query", "rows", "find>pnt", "window", "compose", "document", "paint", rounds);
    std::map<std::string, std::vector<double>> perKind, perKindWindow;
    std::vector<double> allTotals, allWindow, allCompose, allDocument, allPaint;
    double worst = 0, worstWindow = 0;
    std::string worstName, worstWindowName;
    int overFrame = 0, windowOverFrame = 0, failures = 0;
    for (const Kind& k : kKinds)
        for (const Filter& f : kFilters)
            for (const char* text : kQueries) {
                const QString q = QString::fromUtf8(text);
                w->lookupForm->kindOfSearchPOP->setCurrentIndex(k.row);
                if (!Globals::seldict2) Globals::seldict2 = std::make_shared<PrefsIntArray>();
                Globals::seldict2->arr = f.ids;
                std::vector<double> total, window, compose, document, paint;
                int rows = 0;
                for (int r = 0; r < rounds; ++r) {
                    // Another page first, so that each Find replaces a page as it does in use.
                    find(w, QStringLiteral("zebra"));
                    viewport->repaint();
                    QCoreApplication::processEvents();

                    QElapsedTimer t;
                    t.start();
                    if (!find(w, q)) {
                        ++failures;
                        break;
                    }
                    viewport->repaint();
                    total.push_back(ms(t));
                    window.push_back(ms(arrival.since));
                    QCoreApplication::processEvents();   // the layout's later steps, as the event loop runs them
                    rows = w->cParallela().entryCount();

                    // The GUI thread's steps again, one by one.
                    t.restart();
                    const ResultPage page = composeShown(w, q, k.row);
                    compose.push_back(ms(t));
                    view->SetTextAndStyle(QByteArray(), QByteArray());
                    viewport->repaint();
                    t.restart();
                    view->SetTextAndStyle(page.text, page.styleBlock);
                    document.push_back(ms(t));
                    t.restart();
                    viewport->repaint();
                    paint.push_back(ms(t));
                    QCoreApplication::processEvents();
                }
                const double med = median(total);
                const double medWindow = median(window);
                perKind[k.name].push_back(med);
                perKindWindow[k.name].push_back(medWindow);
                allTotals.push_back(med);
                allWindow.push_back(medWindow);
                windowOverFrame += medWindow >= kFrameMs;
                allCompose.push_back(median(compose));
                allDocument.push_back(median(document));
                allPaint.push_back(median(paint));
                overFrame += med >= kFrameMs;
                const std::string name = std::string(k.name) + " / " + f.name + " / " + text;
                if (med > worst) {
                    worst = med;
                    worstName = name;
                }
                if (medWindow > worstWindow) {
                    worstWindow = medWindow;
                    worstWindowName = name;
                }
                std::printf("%-10s %-7s %-13s %4d | %8.2f %8.2f | %8.2f %8.2f %8.2f%s\n", k.name, f.name, text, rows, med,
                            medWindow, median(compose), median(document), median(paint),
                            med >= kFrameMs ? "  OVER A FRAME" : "");
                std::fflush(stdout);
            }
    std::printf("\n%-22s | %8s %8s\n", "median per kind", "find>pnt", "window");
    for (const Kind& k : kKinds)
        std::printf("%-22s | %8.2f %8.2f\n", k.name, median(perKind[k.name]), median(perKindWindow[k.name]));
    std::printf("%-22s | %8.2f %8.2f  compose %.2f, document %.2f, paint %.2f\n", "median of all", median(allTotals),
                median(allWindow), median(allCompose), median(allDocument), median(allPaint));
    std::printf("worst query (median): find>pnt %.2f ms (%s); window %.2f ms (%s)\n", worst, worstName.c_str(),
                worstWindow, worstWindowName.c_str());
    std::printf("queries at or over one frame (%.0f ms): find>pnt %d, window %d, of %zu; lookups that did not end: %d\n",
                kFrameMs, overFrame, windowOverFrame, allTotals.size(), failures);

    app.Event_Close();
    MainWindow::destroyInstance();
    Alerts::setSink(nullptr);
    return failures ? 1 : 0;
}
