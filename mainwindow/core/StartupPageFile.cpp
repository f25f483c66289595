/*
 * Reads and writes the page shown at start as a container of named, length-prefixed entries.
 * encode and decode convert between StartupPage and container bytes; decode rejects anything
 * malformed, checks the text, style block and entry list against each other and against size
 * limits, then adjusts the counts with keepCountsToALookup. StartupPageFile reads and writes that
 * container in its folder through SafeFile, using decode as the test of whether a file is a saved
 * page. load prefers the saved file and falls back to the edition's default copy only when no
 * saved file can be read.
 */
#include "mainwindow/core/StartupPageFile.h"

#include "dictionary/ResultPage.h"
#include "dictionary/SearchPattern.h"
#include "dictionary/TextLimits.h"
#include "dictionary/style/CStyleData.h"
#include "platform/SafeFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {

// Every container begins with these bytes, the header line then the version line; decode rejects
// anything else.
const QByteArray kMagic("DictStartupPage\n1\n");
const QByteArray kFound("Found");
const QByteArray kText("MainFLD/text");
const QByteArray kStyle("MainFLD/style");
const QByteArray kItems("MainFLD/stylecP");

// Whether no line (up to a CR or LF) is longer than kMaxLineBytes.
bool linesWithinLimit(const QByteArray& text)
{
    qsizetype lineStart = 0;
    // Running on to i == size treats the end as a line break, so a last line without CR or LF is
    // measured too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == '\r' || text.at(i) == '\n') {
            if (i - lineStart > StartupPageFormat::kMaxLineBytes)
                return false;
            lineStart = i + 1;
        }
    }
    return true;
}

// Counts as a lookup shows them: every entry found on the page (total 0), or a page of
// kMaxDisplayed entries of more found (total above that, up to kMaxFound); never more displayed
// than were found. With a page, the count displayed is the entries on it (four items each, the
// query last), whatever was stored.
void keepCountsToALookup(StartupPage& page)
{
    // Example: displayed 130 and total 50 clamp to 120 and 50; 50 fits one page, so displayed
    // becomes min(120, 50) = 50 and total becomes 0.
    page.displayed = std::clamp<qint32>(page.displayed, 0, SearchPattern::kMaxDisplayed);
    page.total = std::clamp<qint32>(page.total, 0, SearchPattern::kMaxFound);
    if (page.total <= SearchPattern::kMaxDisplayed) {   // all found fit on one page
        if (page.total > 0)
            page.displayed = std::min(page.displayed, page.total);
        page.total = 0;
    }
    if (page.hasPage) {
        // Items are four per entry plus the query: 9 items give (9 - 1) / 4 = 2 entries, and an
        // empty list gives 0.
        const qint32 entries = qint32(std::max<qsizetype>(0, (page.items.size() - 1) / 4));
        page.displayed = std::min<qint32>(entries, SearchPattern::kMaxDisplayed);
        // Only a page holding more than 120 entries raises total to at least its entry count.
        if (entries > page.displayed)   // more on the page than one lookup displays
            page.total = std::clamp<qint32>(std::max(page.total, entries), 0, SearchPattern::kMaxFound);
    }
}

bool isUtf8(const QByteArray& bytes)
{
    // Stateless, so a sequence cut short at the end of the bytes counts as an error instead of
    // being held for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    Q_UNUSED(ignored);
    return !decoder.hasError();
}

} // namespace

QByteArray StartupPageFormat::entryBytes(const QByteArray& name, const QByteArray& data)
{
    QByteArray out;
    char len[4];
    // The same 4-byte buffer holds first the 2-byte name length, then the 4-byte data length.
    qToBigEndian(quint16(name.size()), len);
    out.append(len, 2);
    out.append(name);
    qToBigEndian(quint32(data.size()), len);
    out.append(len, 4);
    out.append(data);
    return out;
}

QByteArray StartupPageFormat::encodeItems(const QStringList& items)
{
    QByteArray out;
    for (const QString& item : items) {
        const QByteArray utf8 = item.toUtf8();
        for (char c : utf8) {
            // Each UTF-8 byte is handled once: an item "a", LF, "b" becomes a, backslash, n, b,
            // followed by the item's closing LF.
            switch (c) {
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            default: out.append(c);
            }
        }
        // Every item, the last included, ends with LF, so an empty list encodes to nothing and a
        // single empty item to one LF.
        out.append('\n');
    }
    return out;
}

std::optional<QStringList> StartupPageFormat::decodeItems(const QByteArray& bytes)
{
    QStringList items;
    // Empty bytes are the empty list, which is what encodeItems makes of one.
    if (bytes.isEmpty())
        return items;
    // Non-empty input must end with LF, since encodeItems ends every item with one.
    if (!bytes.endsWith('\n') || !isUtf8(bytes))
        return std::nullopt;
    QByteArray current;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n') {
            items.append(QString::fromUtf8(current));
            current.clear();
        } else if (c == '\r') {
            // encodeItems never writes a raw CR, so one here means the bytes were not made by it.
            return std::nullopt;
        } else if (c == '\\') {
            // A backslash as the very last byte has no escape letter after it.
            if (++i >= bytes.size())
                return std::nullopt;
            switch (bytes.at(i)) {
            case '\\': current.append('\\'); break;
            case 'n': current.append('\n'); break;
            case 'r': current.append('\r'); break;
            default: return std::nullopt;
            }
        } else {
            current.append(c);
        }
    }
    return items;
}

bool StartupPageFormat::isValidStyleText(const QByteArray& styleBase64, qsizetype textBytes)
{
    QByteArray compact;
    compact.reserve(styleBase64.size());
    for (char c : styleBase64) {
        // Line breaks between Base64 lines are dropped; any other byte outside the Base64 alphabet
        // rejects the text.
        if (c == '\r' || c == '\n')
            continue;
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                           || c == '/' || c == '=';
        if (!alphabet)
            return false;
        compact.append(c);
    }
    // An empty style, or one of line breaks only, is a page without runs.
    if (compact.isEmpty())
        return true;
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray& block = *decoded;
    if (block.size() < 2)
        return false;
    // The block is a 16-bit little-endian run count and then 20 bytes per run, so a count of 3
    // needs exactly 62 bytes.
    const int count = qFromLittleEndian<qint16>(block.constData());
    if (count < 0 || block.size() != 2 + qsizetype(count) * 20)
        return false;
    const QList<CStyleData::Element> elements = CStyleData::parseBinaryData(block);
    // A different number of parsed runs than the count declares is rejected.
    if (elements.size() != count)
        return false;
    int previous = 0;
    for (const CStyleData::Element& e : elements) {
        // A size far beyond the size list would make the view lay out for minutes.
        if (e.start < previous || e.start > textBytes || !ResultTextSize::isComposed(e.size))
            return false;
        previous = e.start;
    }
    return true;
}

bool StartupPageFormat::itemsMatchText(const QByteArray& text, const QStringList& items)
{
    // Items must number 4n + 1 with n at least 1 (5, 9, 13, ...); 4 or 6 items fail.
    const qsizetype entries = items.size() / 4;
    if (entries < 1 || items.size() != 4 * entries + 1 || !text.startsWith(ResultPageText::kCR))
        return false;
    const QByteArray divider = ResultPageText::divider();
    // pos 1 lies just past the leading kCR checked above.
    qsizetype pos = 1;
    for (qsizetype i = 0; i < entries; ++i) {
        // Each later entry is looked for after the next divider, skipping whatever text lies
        // before it.
        if (i > 0) {
            const qsizetype next = text.indexOf(divider, pos);
            if (next < 0)
                return false;
            pos = next + divider.size();
        }
        const QByteArray lines =
            ResultPageText::entryLines(items.at(4 * i).toUtf8(), items.at(4 * i + 1).toUtf8()) + ResultPageText::kCR;
        if (text.size() - pos < lines.size() || QByteArrayView(text).sliced(pos, lines.size()) != QByteArrayView(lines))
            return false;
        pos += lines.size();
    }
    return text.indexOf(divider, pos) < 0;   // no entry beyond the list
}

QByteArray StartupPageFormat::encode(const StartupPage& page)
{
    QByteArray out = kMagic;
    // Counts go out as one 8-byte Found entry, displayed then total; without hasCounts no Found
    // entry is written.
    if (page.hasCounts) {
        char counts[8];
        qToBigEndian(page.displayed, counts);
        qToBigEndian(page.total, counts + 4);
        out += entryBytes(kFound, QByteArray(counts, 8));
    }
    // The three page entries are written together, so decode sees all of them or none.
    if (page.hasPage) {
        out += entryBytes(kText, page.text);
        out += entryBytes(kStyle, page.styleBase64);
        out += entryBytes(kItems, encodeItems(page.items));
    }
    return out;
}

std::optional<StartupPage> StartupPageFormat::decode(const QByteArray& bytes)
{
    if (!bytes.startsWith(kMagic))
        return std::nullopt;
    StartupPage page;
    std::optional<QByteArray> text, style, items;
    qsizetype pos = kMagic.size();
    bool seenFound = false;
    while (pos < bytes.size()) {
        // Each step checks room before reading: 2 bytes for the name length, then the name plus 4
        // bytes for the data length, then the data.
        if (bytes.size() - pos < 2)
            return std::nullopt;
        const quint16 nameLength = qFromBigEndian<quint16>(bytes.constData() + pos);
        pos += 2;
        if (bytes.size() - pos < qsizetype(nameLength) + 4)
            return std::nullopt;
        const QByteArray name = bytes.mid(pos, nameLength);
        pos += nameLength;
        const quint32 dataLength = qFromBigEndian<quint32>(bytes.constData() + pos);
        pos += 4;
        // Compared as 64-bit, so a data length up to the 32-bit maximum cannot wrap the room test.
        if (quint64(bytes.size() - pos) < dataLength)
            return std::nullopt;
        const QByteArray data = bytes.mid(pos, qsizetype(dataLength));
        pos += qsizetype(dataLength);

        if (name == kFound) {
            if (seenFound || data.size() != 8)
                return std::nullopt;
            seenFound = true;
            page.hasCounts = true;
            page.displayed = qFromBigEndian<qint32>(data.constData());
            page.total = qFromBigEndian<qint32>(data.constData() + 4);
        } else if (name == kText && !text) {
            text = data;
        } else if (name == kStyle && !style) {
            style = data;
        } else if (name == kItems && !items) {
            items = data;
        } else {
            return std::nullopt;   // unknown or repeated entry
        }
    }
    // No page entries means a page of counts only, or an empty one; one or two of them are
    // rejected below.
    const int parts = int(bool(text)) + int(bool(style)) + int(bool(items));
    if (parts == 0) {
        keepCountsToALookup(page);
        return page;
    }
    // parts != 3 is tested first, so *style and *items are only read when all three exist, and the
    // cheap size checks run before the style is decoded.
    if (parts != 3 || text->size() > kMaxTextBytes || !linesWithinLimit(*text) || !isUtf8(*text)
        || !isValidStyleText(*style, text->size()))
        return std::nullopt;
    const std::optional<QStringList> list = decodeItems(*items);
    if (!list || !itemsMatchText(*text, *list))
        return std::nullopt;
    page.hasPage = true;
    page.text = *text;
    page.styleBase64 = *style;
    page.items = *list;
    keepCountsToALookup(page);
    return page;
}

namespace {
// Through a symbolic link only to a saved page: what else a link points to is not ours.
SafeFile::OwnFile savedPageFile()
{
    // kMaxFileBytes and decode's verdict are handed to SafeFile as the test of what counts as a
    // saved page.
    return {StartupPageFile::kMaxFileBytes, [](const QByteArray& bytes) {
        return StartupPageFormat::decode(bytes).has_value();
    }};
}
} // namespace

StartupPageFile::StartupPageFile(FolderHandle folder, const QString& name, QString defaultFile, int defaultCount)
    : m_folder(std::move(folder)), m_name(name), m_saved(m_folder.filePath(name)), m_default(std::move(defaultFile)),
      m_defaultCount(defaultCount)
{
}

bool StartupPageFile::write(const StartupPage& page, QString* error) const
{
    // Only a valid folder is checked for having left its path; when it has, error gets the reason
    // and nothing is written.
    if (m_folder.isValid() && !m_folder.isAtItsPath()) {
        if (error)
            *error = m_folder.notAtItsPathReason();
        return false;
    }
    return SafeFile::writeFile(m_folder, m_name, StartupPageFormat::encode(page), error, savedPageFile());
}

int StartupPageFile::removeLeftovers() const
{
    return SafeFile::removeLeftovers(m_folder, m_name, savedPageFile());
}

std::optional<StartupPage> StartupPageFile::readFile(const QString& path)
{
    QByteArray bytes;
    // Any read status other than Ok gives nothing, the same as bytes that fail to decode.
    if (SafeFile::readRegularFile(path, kMaxFileBytes, &bytes) != SafeFile::ReadStatus::Ok)
        return std::nullopt;
    return StartupPageFormat::decode(bytes);
}

std::optional<StartupPage> StartupPageFile::readSaved() const
{
    QByteArray bytes;
    // An empty name reads nothing.
    if (m_name.isEmpty() || SafeFile::readRegularFile(m_folder, m_name, kMaxFileBytes, &bytes) != SafeFile::ReadStatus::Ok)
        return std::nullopt;
    return StartupPageFormat::decode(bytes);
}

StartupPageFile::Loaded StartupPageFile::load() const
{
    Loaded out;
    if (const std::optional<StartupPage> saved = readSaved()) {
        out.fromSaved = true;
        // A page brings its count of entries, stored counts or none.
        if (saved->hasCounts || saved->hasPage) {
            out.displayed = saved->displayed;
            out.total = saved->total;
        }
        if (saved->hasPage)
            out.page = saved;
        return out;
    }
    // Without a readable saved file the edition's count is shown with total 0.
    out.displayed = m_defaultCount;
    const std::optional<StartupPage> fallback = readFile(m_default);
    if (fallback && fallback->hasPage) {
        StartupPage page = *fallback;
        // The default copy's own counts are dropped; only its page is used.
        page.hasCounts = false;
        page.displayed = page.total = 0;
        out.page = page;
    }
    return out;
}

int StartupPageFile::editionDefaultCount(const QString& editionCode)
{
    // Only the first two letters count, folded to lower case: "JEx" gives "je" and so 32.
    const QString pair = editionCode.left(2).toLower();
    if (pair == QLatin1String("je"))
        return 32;
    if (pair == QLatin1String("ei"))
        return 8;
    if (pair == QLatin1String("eg") || pair == QLatin1String("es"))
        return 6;
    return 0;
}
