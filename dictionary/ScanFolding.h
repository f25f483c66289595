#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The folded text the lookup's in-memory scan searches, and the needle a lookup pattern
// becomes there. A searchable text is folded code point by code point (scanFoldOf: case, the
// accent groups' letters to their base letter), in UTF-8 except kana and CJK punctuation
// (U+3000 to U+30FF), which take two bytes: 0xF8 to 0xFB (never in UTF-8) for the block of 64
// code points, then a continuation byte. Like UTF-8, a character's first byte is never one of
// the bytes that continue a character, and no byte of a multi-byte character is ASCII.

// Where the folded text holds a letter of an accent group other than its base letter (á, Å):
// the letter's byte offset (that of the base letter standing for it) and its case folding.
// Offsets ascend.
struct ScanAccents
{
    std::vector<std::uint32_t> offsets;
    std::vector<char32_t> letters;

    // The accented letter folded to the base letter at offset; 0 where the base letter stands
    // for itself.
    char32_t at(std::size_t offset) const;
    std::size_t memoryBytes() const
    {
        return offsets.capacity() * sizeof(std::uint32_t) + letters.capacity() * sizeof(char32_t);
    }
};

// A lookup pattern as the scan runs it over the folded text.
struct ScanNeedle
{
    // One letter of the pattern that stands alone, not in its accent group (from a letter whose
    // lower case is a base or accented letter, as İ gives i): its base letter's offset in bytes
    // and what must have been folded there (ScanAccents::at: 0 for the base letter itself).
    struct Letter
    {
        int offset;
        char32_t folded;
        bool operator==(const Letter& o) const { return offset == o.offset && folded == o.folded; }
    };
    QByteArray bytes;           // the folded text to find; the group (ss|ß) as "ss"; never a NUL
    std::vector<int> eitherSs;  // offsets in bytes of the groups (ss|ß): "ss" or "ß" there
    std::vector<Letter> letters;
    bool wordStart = false;     // begins a row or follows one of  (?.,;  or a blank
    bool wordEnd = false;       // ends a row or precedes one of  )?.,;  or a blank
};

namespace ScanFolding {

// The bytes that may stand before a word start and after a word end (a row's NUL among them).
inline constexpr char kBefore[7] = {'\0', ' ', '(', '?', '.', ',', ';'};
inline constexpr char kAfter[7] = {'\0', ' ', ')', '?', '.', ',', ';'};

// Room that folding size bytes may need: a code point never grows by more than half its bytes.
constexpr qsizetype room(qsizetype size) { return size + size / 2 + 4; }

// Folds size bytes of UTF-8 into out (room(size) bytes); the bytes written, or -1 for a NUL,
// a line break or invalid UTF-8 (where a row's ends or its characters would not be the
// statement's). accents (optional) gets the accented letters, their offsets counted from
// base at out.
qsizetype fold(const unsigned char* in, qsizetype size, char* out, ScanAccents* accents = nullptr,
               std::uint32_t base = 0);

// The needle that matches in the folded text of a row exactly where pattern (a lookup
// pattern, SearchPattern::makePattern) with the condition of kind matches in the row's
// text. nullopt for a pattern the folded text cannot answer (a NUL, an escape that is not
// punctuation).
std::optional<ScanNeedle> needleOf(const QString& pattern, int kind);

} // namespace ScanFolding
