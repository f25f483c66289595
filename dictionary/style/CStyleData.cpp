/*
 * Keeps a text's style runs and turns them into the style block of 20 bytes per element, and back.
 * deOverlap first flattens overlapping or gapped runs into touching runs. BinaryData then merges
 * identical neighbours, measures each font and size once and writes the block. parseBinaryData
 * reads a block back into Elements. Font names become 16-bit numbers through one table of
 * installed families, built on first use and shared by GetFontFamilyID and fontNameForFamilyID.
 */
#include "dictionary/style/CStyleData.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <mutex>

namespace {

// Both directions of the family numbering: the lower-cased name to its number for encoding, and
// the number to the family as installed for decoding.
struct FontTable
{
    QHash<QString, int> idByLowerName;
    QHash<int, QString> nameById;
};

const FontTable& fontTable()
{
    // Built once per process under call_once, so concurrent first calls all see one complete
    // table.
    static FontTable table;
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families) {
            const QByteArray key = family.toLower().toUtf8();
            // The number is a 16-bit checksum of the lower-cased UTF-8 name, so the same name
            // always gives the same starting number. 0 is kept for an unknown font and becomes 1.
            int id = qChecksum(QByteArrayView(key));
            // Probing stays within 1..0xFFFF: from 0xFFFF, (0xFFFF % 0xFFFF) + 1 gives 1, so 0 is
            // never handed out.
            if (id == 0)
                id = 1;
            // On a (rare) collision the first family keeps the number; probe for a free one.
            while (table.nameById.contains(id) && table.nameById.value(id).toLower() != family.toLower())
                id = (id % 0xFFFF) + 1;
            table.idByLowerName.insert(family.toLower(), id);
            table.nameById.insert(id, family);
        }
    });
    return table;
}

// Writes the low 16 bits of v little-endian; a negative or larger value is cut to its low bits.
void put16(char* p, int v) { qToLittleEndian<quint16>(quint16(v & 0xFFFF), p); }

struct Metrics
{
    int height = 0;
    int ascent = 0;
};

// Line height and ascent for the block. Size 0 leaves the font at its default size, matching a
// page composed at the view's own size.
Metrics measure(const QString& fontName, int size)
{
    QFont font(fontName);
    if (size > 0)
        font.setPointSize(size);   // the view shows run sizes in points
    const QFontMetrics fm(font);
    return {fm.height(), fm.ascent()};
}

} // namespace

void CStyleData::insertMany(int index, const CStyleData& source)
{
    // An index outside 0..Count() is clamped, so a negative index prepends and a large one
    // appends.
    index = std::clamp(index, 0, Count());
    for (int i = 0; i < source.Count(); ++i)
        StyleRun.insert(index + i, source.StyleRun.at(i));
}

// Example: A covers 0..9 and B covers 5..14, in list order A, B. Bounds 0, 5, 10, 15 give three
// stretches: [0,5) from A alone, [5,10) in B's font, size and colour with bold/italic of either,
// and [10,15) from B alone.
void CStyleData::deOverlap()
{
    // Sweep over every run boundary; between two boundaries the covering runs decide the style.
    QList<qint64> bounds;
    QList<int> live;  // indexes of runs with a length
    for (int i = 0; i < Count(); ++i) {
        const CStyleRun& r = StyleRun.at(i);
        if (r.Length <= 0)
            continue;
        live.append(i);
        bounds.append(r.Start);
        // Ends are computed in 64 bits so that Start + Length cannot overflow int.
        bounds.append(qint64(r.Start) + r.Length);
    }
    std::sort(bounds.begin(), bounds.end());
    // Sorted and free of duplicates: each neighbouring pair of bounds is one output stretch.
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    // Runs sorted by start for the sweep; the active set holds list indexes.
    QList<int> byStart = live;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [this](int a, int b) { return StyleRun.at(a).Start < StyleRun.at(b).Start; });

    QList<CStyleRun> out;
    QList<int> active;
    int next = 0;
    for (int b = 0; b + 1 < bounds.size(); ++b) {
        const qint64 from = bounds.at(b);
        const qint64 to = bounds.at(b + 1);
        // Runs ending at or before this stretch's start leave the active set, and runs starting at
        // or before it join. Every start is a bound, so no run begins inside a stretch.
        active.removeIf([&](int i) { return qint64(StyleRun.at(i).Start) + StyleRun.at(i).Length <= from; });
        while (next < byStart.size() && StyleRun.at(byStart.at(next)).Start <= from) {
            const int i = byStart.at(next++);
            if (qint64(StyleRun.at(i).Start) + StyleRun.at(i).Length > from)
                active.append(i);
        }
        CStyleRun seg;
        if (active.isEmpty()) {
            // A gap between runs: font and size of the run before, black, plain.
            const CStyleRun& prev = out.last();
            seg.TextFont = prev.TextFont;
            seg.TextSize = prev.TextSize;
        } else {
            // The highest list index, not the latest start, decides font, size and colour.
            const int top = *std::max_element(active.begin(), active.end());
            seg = StyleRun.at(top);
            seg.Bold = false;
            seg.Italic = false;
            for (int i : active) {
                seg.Bold = seg.Bold || StyleRun.at(i).Bold;
                seg.Italic = seg.Italic || StyleRun.at(i).Italic;
            }
        }
        seg.Start = int(from);
        seg.Length = int(to - from);
        out.append(seg);
    }
    StyleRun = out;
}

QByteArray CStyleData::BinaryData() const
{
    // Identical neighbours render the same as one element.
    QList<const CStyleRun*> elems;
    // A neighbour in the same style is dropped, and the first one's start is kept. An element
    // reaches to the next start, so the rendering is unchanged.
    for (const CStyleRun& r : StyleRun) {
        if (!elems.isEmpty() && elems.last()->sameStyle(r))
            continue;
        elems.append(&r);
    }
    // Elements beyond kMaxRuns are dropped.
    const int n = int(std::min<qsizetype>(elems.size(), kMaxRuns));
    if (n == 0)
        return {};

    // Example: three distinct elements give 2 + 60 = 62 bytes, zero-filled before the fields are
    // written.
    QByteArray block(2 + 20 * n, '\0');
    char* p = block.data();
    put16(p, n);
    // Each distinct pair of font and size is measured once per block.
    QHash<QPair<QString, int>, Metrics> measured;
    for (int i = 0; i < n; ++i) {
        const CStyleRun& r = *elems.at(i);
        char* e = p + 2 + 20 * i;
        qToLittleEndian<qint32>(r.Start, e);
        const auto key = qMakePair(r.TextFont, r.TextSize);
        auto it = measured.find(key);
        if (it == measured.end())
            it = measured.insert(key, measure(r.TextFont, r.TextSize));
        put16(e + 4, it->height);
        put16(e + 6, it->ascent);
        put16(e + 8, GetFontFamilyID(r.TextFont));
        put16(e + 10, (r.Bold ? 1 : 0) + (r.Italic ? 2 : 0));
        put16(e + 12, r.TextSize);
        // An 8-bit component is stored times 256, so 255 becomes 65280.
        put16(e + 14, r.TextColor.red() * 256);
        put16(e + 16, r.TextColor.green() * 256);
        put16(e + 18, r.TextColor.blue() * 256);
    }
    return block;
}

QList<CStyleData::Element> CStyleData::parseBinaryData(const QByteArray& block)
{
    QList<Element> out;
    if (block.size() < 2)
        return out;
    const uchar* p = reinterpret_cast<const uchar*>(block.constData());
    // The count is read as a signed 16-bit number, so a count field of 0x8000 or more reads as
    // negative and yields an empty list. A block shorter than its count needs is rejected whole;
    // trailing bytes are ignored.
    const int n = qFromLittleEndian<qint16>(p);
    if (n <= 0 || block.size() < 2 + 20 * qsizetype(n))
        return out;
    for (int i = 0; i < n; ++i) {
        const uchar* e = p + 2 + 20 * i;
        Element el;
        el.start = qFromLittleEndian<qint32>(e);
        el.lineHeight = qFromLittleEndian<qint16>(e + 4);
        el.ascent = qFromLittleEndian<qint16>(e + 6);
        el.fontFamily = qFromLittleEndian<quint16>(e + 8);
        el.face = qFromLittleEndian<quint16>(e + 10);
        el.size = qFromLittleEndian<qint16>(e + 12);
        el.red = qFromLittleEndian<quint16>(e + 14);
        el.green = qFromLittleEndian<quint16>(e + 16);
        el.blue = qFromLittleEndian<quint16>(e + 18);
        out.append(el);
    }
    return out;
}

int CStyleData::GetFontFamilyID(const QString& fontName)
{
    if (fontName.isEmpty())
        return 0;
    // Lookup is by lower-cased name, so case differences do not matter; a name that is not
    // installed gives 0.
    return fontTable().idByLowerName.value(fontName.toLower(), 0);
}

QString CStyleData::fontNameForFamilyID(int familyId)
{
    if (familyId == 0)
        return {};
    // Returns the family spelled as installed, not as it was asked for.
    return fontTable().nameById.value(familyId);
}
