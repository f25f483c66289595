#pragma once

#include "dictionary/EntryList.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

class PageHistory;

// What the lookup (LookupTask) needs of the window it serves. The main window implements it;
// tests use a fake. Every call is made on the GUI thread.
class SearchWindow
{
public:
    virtual ~SearchWindow() = default;

    // --- Input ---------------------------------------------------------------------------
    // Text of the search field FindWordFLD, untrimmed.
    virtual QString searchFieldText() const = 0;
    // Row index of kindOfSearchPOP: 0 "begin with", 1 separator, 2 "equal", 3 "contain";
    // -1 when no row is selected.
    virtual int kindOfSearch() const = 0;
    // Selects a row of kindOfSearchPOP (the lookup sets 0 when the index is out of range).
    virtual void setKindOfSearch(int row) = 0;
    // Ids (books RecID) of the dictionaries to search, in stored order; empty means all.
    // The main window returns Globals::seldict2.
    virtual QList<int> selectedDictionaries() const = 0;
    // Font name and size of the result text: the preferences MainWDTextFont and MainWDTextSize
    // (read as text and converted to a whole number; absent keys give "" and 0).
    virtual QString resultFontName() const = 0;
    virtual int resultFontSize() const = 0;
    // Colours of the hits and of the dictionary labels on a composed page.
    virtual QColor hitColor() const = 0;
    virtual QColor labelColor() const = 0;

    // --- Busy state ----------------------------------------------------------------------
    // SearchArrowsManager: shows (true) or hides (false) the busy indicator, redrawn at once.
    virtual void SearchArrowsManager(bool busy) = 0;
    // Select_Clicked_Word::avoidClickWord of the result view MainFLD.
    virtual void setAvoidClickWord(bool avoid) = 0;

    // --- Status line and counts ------------------------------------------------------------
    // setFound(displayed, total): writes the status line (total < 1: "Found: %f" with displayed,
    // otherwise "Found %f, displayed %d") and remembers both counts.
    virtual void setFound(int displayed, int total) = 0;
    // Current text of the status line (AbbreviationsTEXT(0)).
    virtual QString statusLineText() const = 0;

    // --- Result view ---------------------------------------------------------------------
    // Shows a page: UTF-8 text and its style block (CStyleData::BinaryData), scrolled to the top.
    virtual void setResultTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock) = 0;
    // True when the result view holds no text.
    virtual bool resultViewIsEmpty() const = 0;
    // Empties the result view.
    virtual void clearResultView() = 0;

    // --- Entry list ----------------------------------------------------------------------
    // MainWindow::cParallela, the entry list of the page the result view shows.
    virtual EntryList cParallela() const = 0;
    virtual void setCParallela(const EntryList& list) = 0;

    // --- Page history --------------------------------------------------------------------
    // The window's history, read-only: pages are appended through addHistoryPage alone.
    virtual const PageHistory& history() const = 0;
    // Appends the page now shown (search field, status line, entry list) with its text and
    // Base64 style block, then brings Back/Forward up to date. The one way a page enters the
    // history.
    virtual void addHistoryPage(const QByteArray& pageText, const QByteArray& styleBase64) = 0;
    // showHistoryPage: shows the current history page (text and styles, status line, entry list),
    // writing its query into the search field only when restoreQuery is true; then gives the
    // search field the focus with all its text selected. Only called when the history is not empty.
    virtual void showHistoryPage(bool restoreQuery) = 0;

    // --- Search field --------------------------------------------------------------------
    // Gives the search field the keyboard focus with its whole text selected
    // (SelectAllEditField::selectAll); the end step of every lookup.
    virtual void selectAllSearchField() = 0;

    // --- Flags and feedback --------------------------------------------------------------
    virtual void setUndoDone(bool done) = 0;   // MainWindow::undoDone
    virtual void setNOsearch(bool value) = 0;  // MainWindow::NOsearch
    virtual void beep() = 0;                   // the system beep
};
