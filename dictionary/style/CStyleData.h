#pragma once

#include "dictionary/style/CStyleRun.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

// The style runs of one text and their byte form, the style block:
//   int16 run count n, then n elements of 20 bytes, all little-endian:
//   +0 int32 start, +4 int16 line height, +6 int16 ascent, +8 int16 font family number,
//   +10 int16 face (1 bold, 2 italic), +12 int16 size, +14/+16/+18 red/green/blue (8-bit value * 256).
// "" when there is no run. An element has no length: its style reaches up to the next
// element's start, the last one to the end of the text.
class CStyleData
{
public:
    // One decoded element of a style block.
    struct Element
    {
        int start = 0;
        int lineHeight = 0;
        int ascent = 0;
        int fontFamily = 0;   // GetFontFamilyID number, 0 unknown
        int face = 0;         // bit 0 bold, bit 1 italic
        int size = 0;
        quint16 red = 0, green = 0, blue = 0;  // stored 16-bit components
        bool bold() const { return face & 1; }
        bool italic() const { return face & 2; }
        // Components read back as value / 257 (so 146*256 reads as 145).
        QColor color() const { return QColor(red / 257, green / 257, blue / 257); }
        bool operator==(const Element&) const = default;
    };

    static constexpr int kMaxRuns = 32767;   // the count field is a signed 16-bit number

    QList<CStyleRun> StyleRun;

    CStyleData() = default;
    explicit CStyleData(const QString&) {}   // the text is ignored

    int Count() const { return int(StyleRun.size()); }
    void append(const CStyleRun& run) { StyleRun.append(run); }
    // Inserts all runs of source, in order, at index, index + 1, ...
    void insertMany(int index, const CStyleData& source);

    // Rewrites the list so that neighbouring runs neither overlap nor leave gaps. Where runs
    // overlap, a stretch takes font, size and colour of the latest run (in list order) covering
    // it and is bold/italic when any covering run is; a gap between runs gets a run in the font
    // and size of the run before it, black, plain. Text before the first and after the last run
    // gets no run. Runs are expected in ascending order of Start; runs of no length are dropped.
    void deOverlap();

    // The style block of the list as it is now (after deOverlap). Identical neighbouring
    // elements are written once (same rendering, fewer elements); at most kMaxRuns elements.
    QByteArray BinaryData() const;

    // Decodes a style block; an empty list for "" or a malformed block.
    static QList<Element> parseBinaryData(const QByteArray& block);

    // Font family number of an installed font (case-insensitive name, 16 bits, never 0),
    // 0 for a name the system does not know. Stable between runs on the same system.
    static int GetFontFamilyID(const QString& fontName);
    // The installed family for a number from GetFontFamilyID; "" for 0 or an unknown number.
    static QString fontNameForFamilyID(int familyId);

    bool operator==(const CStyleData& other) const { return StyleRun == other.StyleRun; }
};
