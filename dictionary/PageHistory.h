#pragma once

#include "dictionary/EntryList.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One page of the result history. Text, styles, status line and entry list travel together,
// so they can never disagree.
struct PageRecord
{
    QString query;          // the search field's text when the page was added (untrimmed)
    QString statusLine;     // the status line's text when the page was added
    QByteArray pageText;    // the result text, UTF-8, exactly as given to the result view
    QByteArray styleBase64; // the style block in Base64, 76-character lines (see encodeStyleBlock)
    EntryList entries;      // the page's entry list
    int displayed = 0;      // the found counts shown with the page (saved with it at close)
    int total = 0;

    // Style block bytes decoded from styleBase64 (line breaks and other non-Base64 bytes skipped).
    QByteArray styleBlock() const { return decodeStyleBlock(styleBase64); }

    // Base64 of a style block in lines of 76 characters separated by CR LF (no trailing break).
    static QByteArray encodeStyleBlock(const QByteArray& block);
    static QByteArray decodeStyleBlock(const QByteArray& base64);

    bool operator==(const PageRecord&) const = default;
};

// The main window's page history: pages numbered from 1, a current page number (0 = empty).
// Invariant: 0 <= currentPage() <= count(), and currentPage() == 0 only when count() == 0.
class PageHistory
{
public:
    int count() const { return int(m_pages.size()); }   // N
    bool isEmpty() const { return m_pages.isEmpty(); }
    int currentPage() const { return m_pos; }           // pos, 0 when empty

    // Appends a page as page currentPage() + 1 and makes it current. Pages after the current
    // one (left behind by Back) are dropped first, so numbers stay 1..N in order.
    // Returns the new current page number.
    int append(PageRecord page);

    // Back: to pos - 1 when pos >= 2; Forward: to pos + 1 when pos < N. True when moved.
    bool back();
    bool forward();
    bool canGoBack() const { return m_pos > 1; }
    bool canGoForward() const { return m_pos >= 1 && m_pos < count(); }

    // Page by number (1..N); nullptr outside the range.
    const PageRecord* page(int number) const;
    // The current page; nullptr when the history is empty.
    const PageRecord* current() const { return page(m_pos); }

    void clear() { m_pages.clear(); m_pos = 0; }

private:
    QList<PageRecord> m_pages;
    int m_pos = 0;
};
