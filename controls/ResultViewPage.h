#pragma once
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

// The page a result view shows, without the widget: the UTF-8 page text decoded to document
// positions, its style runs mapped from byte offsets to positions, and the rules that turn a
// click into an action (word under a double click, link under a single click).
//
// Positions count UTF-16 units of text(), which equal the positions of a QTextDocument built
// with one block break per CR/LF: a 3-byte kanji is one position, a 4-byte character two.
class ResultViewPage
{
public:
    struct Run
    {
        int start = 0;   // first position
        int end = 0;     // one past the last position
        QString font;    // "" keeps the view's font
        int size = 0;    // 0 keeps the view's size
        bool bold = false;
        bool italic = false;
        QColor color = Qt::black; // as written (8-bit components)
    };

    enum class LinkKind { None, WebSearch, ImageSearch, ModifyEntry };
    struct LinkHit
    {
        LinkKind kind = LinkKind::None;
        int entry = 0;      // 1-based entry number: the ordinal of the clicked link among the page's links of that kind
        int spanStart = -1; // first position of the clicked link
        int spanEnd = -1;
    };

    // Link colours as written into pages.
    static QColor webLinkColor() { return QColor(146, 146, 147); }
    static QColor modifyLinkColor() { return QColor(147, 147, 147); }

    void setPage(const QByteArray& utf8Text, const QByteArray& styleBlock);
    void clear();

    const QString& text() const { return m_text; }
    const QList<Run>& runs() const { return m_runs; }
    // Position of a byte offset of the page text (offsets inside a character map to the
    // character; offsets past the end to the end).
    int positionForByte(int byteOffset) const;

    // Decodes UTF-8 one character at a time: each invalid byte becomes U+FFFD, so the mapping
    // always matches the text. byteToPos gets one entry per byte plus one for the end.
    static QString decodeUtf8(const QByteArray& utf8, QList<int>* byteToPos);

    // The 126 word characters.
    static const QString& wordCharacters();
    static bool isNotAletter(QChar c);
    // A character that ends a line of the page (CR, LF, or the paragraph end a view reports).
    static bool isLineBreak(QChar c);
    // The word around a caret position: from after the nearest delimiter at or before the
    // character before the caret to before the nearest delimiter from the character after it.
    // Returns [start, end) positions; empty when both neighbours are delimiters.
    std::pair<int, int> wordAt(int caret) const;

    // The link under the character at position c, if any.
    LinkHit linkAt(int c) const;
    // The links as the keyboard visits them, in text order, each with the span of its words: a
    // search link's web words and its image words are two (the separator between them goes with
    // neither), as they are two for a click.
    QList<LinkHit> links() const;

    // Search addresses: http://host/search?hl=en&q=<word>&btnG=Google+Search and
    // http://host/images?hl=en&q=<word>&btnG=Search+Images&gbv=2; the headword is
    // percent-encoded as UTF-8 (everything but letters, digits and "-._~").
    static QUrl searchUrl(LinkKind kind, const QString& host, const QString& headword);

private:
    QString m_text;
    QList<int> m_byteToPos;
    QList<Run> m_runs;
    // Link spans (adjacent runs of one link colour merged), in text order.
    struct Span
    {
        int start, end;
        LinkKind kind;
    };
    QList<Span> m_links;
};
