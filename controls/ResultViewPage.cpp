/*
 * Holds one result page. setPage decodes its UTF-8 text into a QString, keeping a table from byte
 * offset to character position, turns the binary style block into character runs, and collects
 * runs in the web and modify link colours as link spans. wordAt, linkAt and links answer queries
 * in character positions, and searchUrl builds the address a web or image link opens.
 */
#include "controls/ResultViewPage.h"

#include "dictionary/ResultPage.h"
#include "dictionary/style/CStyleData.h"

namespace {
// High byte of a stored 16-bit component: the 8-bit value that was written.
int component(quint16 v)
{
    // For example, 0xFF00 gives 255 and 0x8000 gives 128.
    return v >> 8;
}

bool isContinuation(unsigned char b)
{
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (b & 0xC0) == 0x80;
}
} // namespace

QString ResultViewPage::decodeUtf8(const QByteArray& utf8, QList<int>* byteToPos)
{
    QString out;
    out.reserve(utf8.size());
    if (byteToPos) {
        byteToPos->clear();
        // One entry per input byte, plus a final one for the end of the text.
        byteToPos->reserve(utf8.size() + 1);
    }
    const int n = int(utf8.size());
    int i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        int len = 1;
        char32_t cp = 0xFFFD;
        if (b < 0x80) {
            cp = b;
        } else {
            int need = 0;
            char32_t min = 0;
            if ((b & 0xE0) == 0xC0) {
                need = 1;
                cp = b & 0x1F;
                min = 0x80;
            } else if ((b & 0xF0) == 0xE0) {
                need = 2;
                cp = b & 0x0F;
                min = 0x800;
            } else if ((b & 0xF8) == 0xF0) {
                need = 3;
                cp = b & 0x07;
                min = 0x10000;
            }
            // need stays 0 for a stray continuation byte or for a lead of 0xF8 or above, and such
            // a byte fails at once.
            bool ok = need > 0;
            for (int k = 1; ok && k <= need; ++k) {
                if (i + k >= n || !isContinuation(static_cast<unsigned char>(utf8[i + k])))
                    ok = false;
                else
                    cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            }
            // Rejects overlong forms, values above U+10FFFF and surrogate code points. For
            // example, C0 80 decodes to 0, which is below the minimum 0x80.
            if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
            // On failure len stays 1, so only the lead byte becomes U+FFFD and the bytes after it
            // are decoded again. In C0 80, the 80 is then rejected on its own.
            if (ok)
                len = need + 1;
            else
                cp = 0xFFFD;
        }
        // Characters a text document keeps for itself stand in as U+FFFD.
        if (cp == 0xFDD0 || cp == 0xFDD1 || cp == 0xFFFC)
            cp = 0xFFFD;
        const int pos = int(out.size());
        if (byteToPos)
            for (int k = 0; k < len; ++k)
                byteToPos->append(pos);
        // Characters above U+FFFF take a surrogate pair, so positions count UTF-16 units.
        if (cp > 0xFFFF) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += len;
    }
    if (byteToPos)
        byteToPos->append(int(out.size()));
    return out;
}

void ResultViewPage::clear()
{
    m_text.clear();
    // An empty page still has the end entry, so positionForByte returns 0.
    m_byteToPos = {0};
    m_runs.clear();
    m_links.clear();
}

int ResultViewPage::positionForByte(int byteOffset) const
{
    if (m_byteToPos.isEmpty())
        return 0;
    if (byteOffset < 0)
        return 0;
    // Offsets past the text clamp to its length, which is the last entry.
    if (byteOffset >= m_byteToPos.size())
        return m_byteToPos.last();
    return m_byteToPos[byteOffset];
}

void ResultViewPage::setPage(const QByteArray& utf8Text, const QByteArray& styleBlock)
{
    clear();
    m_text = decodeUtf8(utf8Text, &m_byteToPos);
    const int length = int(m_text.size());

    const QList<CStyleData::Element> elements = CStyleData::parseBinaryData(styleBlock);
    for (int i = 0; i < elements.size(); ++i) {
        const CStyleData::Element& e = elements[i];
        Run r;
        r.start = positionForByte(e.start);
        // A run reaches the next element's start, and the last run reaches the end of the text.
        // Elements starting at bytes 0, 4 and 10 in a 12-character ASCII text give runs [0,4),
        // [4,10) and [10,12).
        r.end = i + 1 < elements.size() ? positionForByte(elements[i + 1].start) : length;
        if (r.end <= r.start)
            continue; // out of order or empty: nothing to style
        r.font = CStyleData::fontNameForFamilyID(e.fontFamily);
        r.size = e.size;
        r.bold = e.bold();
        r.italic = e.italic();
        r.color = QColor(component(e.red), component(e.green), component(e.blue));
        m_runs.append(r);
    }

    for (const Run& r : std::as_const(m_runs)) {
        LinkKind kind = LinkKind::None;
        if (r.color == webLinkColor())
            kind = LinkKind::WebSearch;
        else if (r.color == modifyLinkColor())
            kind = LinkKind::ModifyEntry;
        if (kind == LinkKind::None)
            continue;
        // Touching runs of the same kind merge into one span, so web runs [3,8) and [8,12) become
        // [3,12).
        if (!m_links.isEmpty() && m_links.last().kind == kind && m_links.last().end == r.start)
            m_links.last().end = r.end;
        else
            m_links.append({r.start, r.end, kind});
    }
}

const QString& ResultViewPage::wordCharacters()
{
    // Built once on first use and shared by every later call.
    static const QString chars = QString::fromUtf8(
        "0123456789-@ABCDEFGHIJKLMNOPQRSTUVWXYZ-abcdefghijklmnopqrstuvwxyz-\xC3\x84\xC3\x85\xC3\x87\xC3\x89\xC3\x91"
        "\xC3\x96\xC3\x9C-\xC3\xA1\xC3\xA0\xC3\xA2\xC3\xA4\xC3\xA3\xC3\xA5\xC3\xA7\xC3\xA9\xC3\xA8-"
        "\xC3\xAA\xC3\xAB\xC3\xAD\xC3\xAC\xC3\xAE\xC3\xAF\xC3\xB1\xC3\xB3\xC3\xB2\xC3\xB4\xC3\xB6\xC3\xB5\xC3\xBA"
        "\xC3\xB9\xC3\xBB\xC3\xBC\xC3\x80\xC3\x83\xC3\x95\xC5\x92\xC5\x93\xC3\xBF\xC5\xB8-\xEF\xAC\x81\xEF\xAC\x82-"
        "\xC3\x82\xC3\x8A\xC3\x81\xC3\x8B\xC3\x88\xC3\x8D\xC3\x8E\xC3\x8F\xC3\x8C\xC3\x93\xC3\x94\xC3\x92\xC3\x9A"
        "\xC3\x9B\xC3\x99");
    return chars;
}

bool ResultViewPage::isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator;
}

bool ResultViewPage::isNotAletter(QChar c)
{
    return !wordCharacters().contains(c);
}

std::pair<int, int> ResultViewPage::wordAt(int caret) const
{
    const int length = int(m_text.size());
    // The caret is clamped to [0, length] before scanning. A caret just after a word selects that
    // word: if m_text[2] is not a word character but indices 0 and 1 are, caret 2 gives (0, 2).
    const int s = qBound(0, caret, length);
    int start = 0;
    for (int i = s - 1; i >= 0; --i) {
        if (isNotAletter(m_text[i])) {
            start = i + 1;
            break;
        }
    }
    int end = length;
    for (int j = s; j < length; ++j) {
        if (isNotAletter(m_text[j])) {
            end = j;
            break;
        }
    }
    if (end < start)
        end = start;
    return {start, end};
}

ResultViewPage::LinkHit ResultViewPage::linkAt(int c) const
{
    LinkHit hit;
    if (c < 0 || c >= m_text.size())
        return hit;
    if (isLineBreak(m_text[c]))
        return hit;
    // entry is the span's 1-based number among spans of its own kind in list order, so web and
    // modify links are numbered separately.
    int webCount = 0, modifyCount = 0;
    for (const Span& s : m_links) {
        int& ordinal = s.kind == LinkKind::ModifyEntry ? modifyCount : webCount;
        ++ordinal;
        if (c < s.start || c >= s.end)
            continue;
        hit.entry = ordinal;
        hit.spanStart = s.start;
        hit.spanEnd = s.end;
        if (s.kind == LinkKind::ModifyEntry) {
            hit.kind = LinkKind::ModifyEntry;
        } else {
            // Image search when the separator stands between the start of the link and the click.
            const int sep = int(m_text.indexOf(QLatin1String(ResultPageText::kLinkSeparator), s.start));
            // The separator must end inside the span, because indexOf searches from the span's
            // start to the end of the text.
            const bool image = sep >= 0 && sep + 3 <= s.end && sep < c;
            hit.kind = image ? LinkKind::ImageSearch : LinkKind::WebSearch;
        }
        return hit;
    }
    return hit;
}

QList<ResultViewPage::LinkHit> ResultViewPage::links() const
{
    QList<LinkHit> out;
    int webCount = 0, modifyCount = 0;
    // A link's words end with its line (a click on a line break opens nothing either).
    auto add = [&](LinkKind kind, int entry, int start, int end) {
        // end shrinks to the first line break, and that also stops the loop.
        for (int i = start; i < end; ++i)
            if (isLineBreak(m_text[i]))
                end = i;
        if (end > start)
            out.append({kind, entry, start, end});
    };
    for (const Span& s : m_links) {
        if (s.kind == LinkKind::ModifyEntry) {
            add(LinkKind::ModifyEntry, ++modifyCount, s.start, s.end);
            continue;
        }
        ++webCount;
        const int sep = int(m_text.indexOf(QLatin1String(ResultPageText::kLinkSeparator), s.start));
        // A web span containing the separator splits into a web part before it and an image part
        // after it, and both parts share the same entry number.
        const int sepEnd = sep + int(qstrlen(ResultPageText::kLinkSeparator));
        if (sep >= 0 && sepEnd <= s.end) {
            add(LinkKind::WebSearch, webCount, s.start, sep);
            add(LinkKind::ImageSearch, webCount, sepEnd, s.end);
        } else {
            add(LinkKind::WebSearch, webCount, s.start, s.end);
        }
    }
    return out;
}

QUrl ResultViewPage::searchUrl(LinkKind kind, const QString& host, const QString& headword)
{
    const QByteArray word = QUrl::toPercentEncoding(headword);
    // Dots, dashes, colons and brackets stay literal so that host names, ports and bracketed
    // addresses survive. The headword is fully percent-encoded.
    QByteArray address = "http://" + QUrl::toPercentEncoding(host, ".-:[]");
    if (kind == LinkKind::ImageSearch)
        address += "/images?hl=en&q=" + word + "&btnG=Search+Images&gbv=2";
    else
        address += "/search?hl=en&q=" + word + "&btnG=Google+Search";
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}
