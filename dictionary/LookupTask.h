#pragma once

#include "dictionary/ResultPage.h"
#include "dictionary/SearchPattern.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class EIdb;
class SearchWindow;

// The lookup (the design's SearchThread; not a thread of its own): reads the query and kind of
// match from its window, runs one select on the dictionary database and hands the composed
// page and entry list back to the window, which appends the page to its history
// (SearchWindow::addHistoryPage). Window calls happen on the GUI thread only.
//
// Asynchronous mode (the default): the select runs on a long-lived worker thread with its own
// read-only connection to the same file, and its rows come back to the GUI thread in one
// queued call. A Run() while a select is under way supersedes it: the older result is dropped
// (and an older select still queued is not run at all).
// Synchronous mode runs the select on the caller's connection before Run() returns.
class LookupTask : public QObject
{
    Q_OBJECT
public:
    explicit LookupTask(QObject* parent = nullptr);
    ~LookupTask() override;

    // Binds the lookup to its window and the window's database (not owned).
    void setWin(SearchWindow* w, EIdb* db);
    SearchWindow* win() const { return m_win; }
    EIdb* db() const { return m_db; }

    // Asynchronous mode keeps one worker thread with its own connection for the whole run,
    // opened and warmed in the background as soon as the lookup is bound to an open database.
    void setAsynchronous(bool async);
    bool isAsynchronous() const { return m_async; }

    // Starts one lookup.
    void Run();
    // A lookup has started and not yet ended.
    bool isRunning() const { return m_running; }

    // See SearchPattern::escapeString.
    static QString escapeString(const QString& s) { return SearchPattern::escapeString(s); }

    // The rows the select handed back.
    struct Outcome
    {
        QList<ResultRow> rows;   // at most SearchPattern::kMaxDisplayed
        qint64 total = 0;        // all matching rows
        bool failed = false;     // engine error: nothing is shown
        QString error;
        std::optional<ResultPage> page;   // the rows composed where they were read, when they were
    };

signals:
    // Emitted after the end steps of a lookup (found, not found or failed).
    void lookupFinished();

private:
    struct Worker;
    struct Request
    {
        QString query;
        int kind = 0;
        QList<int> dictionaries;
    };
    // What a page is composed with, read from the window when the lookup starts.
    struct PageStyle
    {
        QString pattern;
        int kind = 0;
        ResultPageTexts texts;
        QString fontName;
        int fontSize = 0;
    };
    static ResultPage compose(const QList<ResultRow>& rows, const PageStyle& style);
    void ensureWorker();
    void finish(quint64 seq, const Outcome& outcome);
    static Outcome runSelect(class Database& db, const Request& rq, const class ScanIndex* index = nullptr);

    SearchWindow* m_win = nullptr;
    EIdb* m_db = nullptr;
    bool m_async = true;
    bool m_running = false;
    quint64 m_seq = 0;
    // State of the lookup under way.
    EntryList m_kept;
    int m_kind = 0;
    PageStyle m_style;
    std::unique_ptr<Worker> m_worker;
};
