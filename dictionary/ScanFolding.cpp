#include "dictionary/ScanFolding.h"

#include "dictionary/SearchPattern.h"
#include "dictionary/TextFolding.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

int putUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Writes c as the folded text holds it (two bytes for U+3000 to U+30FF, else UTF-8).
int putScanChar(char32_t c, char* out)
{
    if (c >= 0x3000 && c <= 0x30FF) {
        out[0] = char(0xF8 + ((c - 0x3000) >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    return putUtf8(c, out);
}

} // namespace

char32_t ScanAccents::at(std::size_t offset) const
{
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), offset);
    return it != offsets.end() && *it == offset ? letters[std::size_t(it - offsets.begin())] : U'\0';
}

namespace ScanFolding {

qsizetype fold(const unsigned char* in, qsizetype size, char* out, ScanAccents* accents, std::uint32_t base)
{
    char* o = out;
    qsizetype i = 0;
    while (i < size) {
        // Eight plain ASCII bytes at once: no byte from 0x80, none below 0x0E (NUL, line
        // breaks), no capital letter.
        if (i + 8 <= size) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
            const std::uint64_t below0E = (w - ones * 0x0E) & ~w & highs;
            const std::uint64_t capital = (w + ones * (0x7F - 0x40)) & ~(w + ones * (0x7F - 0x5A)) & highs;
            if (((w & highs) | below0E | capital) == 0) {
                std::memcpy(o, in + i, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char b = in[i];
        if (b < 0x80) {
            if (b == 0 || b == '\n' || b == '\r')
                return -1;
            *o++ = (b >= 'A' && b <= 'Z') ? char(b + 32) : char(b);
            ++i;
            continue;
        }
        // Kana and CJK ideographs (E3 to E9 lead bytes, U+3000 to U+9FFF) have no case and no
        // accent: kana shortened, ideographs copied as they are once checked.
        if (b >= 0xE3 && b <= 0xE9 && i + 3 <= size && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
            if (b == 0xE3 && in[i + 1] <= 0x83) {
                o += putScanChar(0x3000 | char32_t((in[i + 1] & 0x3F) << 6) | char32_t(in[i + 2] & 0x3F), o);
            } else {
                std::memcpy(o, in + i, 3);
                o += 3;
            }
            i += 3;
            continue;
        }
        char32_t c;
        int len;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
        } else {
            return -1;
        }
        if (i + len > size)
            return -1;
        for (int k = 1; k < len; ++k) {
            const unsigned char t = in[i + k];
            if ((t & 0xC0) != 0x80)
                return -1;
            c = (c << 6) | (t & 0x3F);
        }
        if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return -1;
        const char32_t folded = QChar::toCaseFolded(c);
        const char32_t letter = accentBaseOf(folded);
        if (accents && letter != folded) {
            accents->offsets.push_back(base + std::uint32_t(o - out));
            accents->letters.push_back(folded);
        }
        o += putScanChar(letter, o);
        i += len;
    }
    return o - out;
}

std::optional<ScanNeedle> needleOf(const QString& pattern, int kind)
{
    ScanNeedle needle;
    const qsizetype n = pattern.size();
    char buf[4];
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = pattern.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < n) {
            // An escaped character: ASCII punctuation, matched as it is. Nothing else: an
            // escaped NUL would match across rows, an escaped letter is a class.
            const char16_t x = pattern.at(++i).unicode();
            if (x <= 0x20 || x >= 0x7F || QChar::isLetterOrNumber(x))
                return std::nullopt;
            needle.bytes.append(char(x));
            continue;
        }
        if (ch == QLatin1Char('(')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(')'), i);
            if (close < 0)
                return std::nullopt;
            const QString group = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (group == QStringLiteral("ss|ß")) {
                needle.eitherSs.push_back(int(needle.bytes.size()));
                needle.bytes.append("ss");
                continue;
            }
            // A group of one base letter and its accented forms: the folded text holds the base.
            const QStringList letters = group.split(QLatin1Char('|'));
            const QChar base = letters.first().isEmpty() ? QChar() : letters.first().at(0);
            if (letters.first().size() != 1 || !QStringLiteral("aeiouncy").contains(base))
                return std::nullopt;
            for (const QString& l : letters)
                if (l.size() != 1 || scanFoldOf(l.at(0).unicode()) != base.unicode())
                    return std::nullopt;
            needle.bytes.append(char(base.unicode()));
            continue;
        }
        char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < n && pattern.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(ch, pattern.at(++i));
        if (c == 0 || QChar::isSurrogate(c))
            return std::nullopt;
        // A letter alone matches only its own case forms. Where the folded text merges it with
        // others (a base letter with its accented letters), the accents tell them apart.
        const char32_t folded = QChar::toCaseFolded(c);
        const char32_t f = accentBaseOf(folded);
        if (f != scanFoldOf(f))
            return std::nullopt;
        if (f != folded || (f < 0x80 && QByteArrayView("aeiouncy").contains(char(f))))
            needle.letters.push_back({int(needle.bytes.size()), f == folded ? U'\0' : folded});
        needle.bytes.append(buf, putScanChar(f, buf));
    }
    if (needle.bytes.isEmpty())
        return std::nullopt;
    switch (SearchPattern::normalizeKind(kind)) {
    case SearchPattern::Equal:
        needle.wordStart = needle.wordEnd = true;
        break;
    case SearchPattern::Contain:
        break;
    default:
        needle.wordStart = true;
        break;
    }
    return needle;
}

} // namespace ScanFolding
