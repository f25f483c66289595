/*
 * Checks the style-run model: CStyleRun is a styled byte range, sum() splits two overlapping runs
 * into non-overlapping pieces, and CStyleData holds a run list whose deOverlap() flattens nested
 * runs and fills gaps, and whose BinaryData() writes the style block that parseBinaryData reads
 * back. run() builds a run with explicit style, defaulting to black plain "F" 16, and expectSpans
 * compares runs by first and last byte, colour and bold. The block is a little-endian 16-bit count
 * followed by one 20-byte element per written run.
 */
#include "dictionary/style/CStyleData.h"
#include "dictionary/style/CStyleRun.h"

#include <QFontDatabase>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

CStyleRun run(int start, int length, QColor color = Qt::black, bool bold = false, bool italic = false,
              const QString& font = QStringLiteral("F"), int size = 16)
{
    CStyleRun r(start, length);
    r.TextColor = color;
    r.Bold = bold;
    r.Italic = italic;
    r.TextFont = font;
    r.TextSize = size;
    return r;
}

struct Span
{
    int first;
    int last;
    QColor color;
    bool bold;
};

void expectSpans(const CStyleData& data, const std::vector<Span>& want)
{
    ASSERT_EQ(data.Count(), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const CStyleRun& r = data.StyleRun.at(int(i));
        EXPECT_EQ(r.Start, want[i].first) << "run " << i;
        // lastPosition is inclusive, Start + Length - 1, so run(2, 10) ends at 11.
        EXPECT_EQ(r.lastPosition(), want[i].last) << "run " << i;
        EXPECT_EQ(r.TextColor.rgb(), want[i].color.rgb()) << "run " << i;
        EXPECT_EQ(r.Bold, want[i].bold) << "run " << i;
    }
}

} // namespace

TEST(StyleRun, ConstructorDefaults)
{
    CStyleRun r(3, 4);
    EXPECT_EQ(r.Start, 3);
    EXPECT_EQ(r.Length, 4);
    EXPECT_EQ(r.TextFont, QString());
    EXPECT_EQ(r.TextSize, 0);
    EXPECT_EQ(r.TextColor.rgb(), QColor(Qt::black).rgb());
    EXPECT_FALSE(r.Bold);
    EXPECT_FALSE(r.Italic);
}

TEST(StyleRun, SumHitInsideHeadword)
{
    const CStyleRun head = run(2, 10, Qt::black, false, false, "Head", 16);
    const CStyleRun hit = run(5, 3, Qt::blue, false, false, "Hit", 18);
    // The inner run takes its own bytes and the outer run's pieces before and after keep the outer
    // font and size.
    const CStyleData parts = head.sum(hit);
    expectSpans(parts, {{2, 4, Qt::black, false}, {5, 7, Qt::blue, false}, {8, 11, Qt::black, false}});
    EXPECT_EQ(parts.StyleRun[0].TextFont, "Head");
    EXPECT_EQ(parts.StyleRun[1].TextFont, "Hit");
    EXPECT_EQ(parts.StyleRun[1].TextSize, 18);
    EXPECT_EQ(parts.StyleRun[2].TextFont, "Head");
    // Inputs untouched.
    EXPECT_EQ(head.Start, 2);
    EXPECT_EQ(head.Length, 10);
}

TEST(StyleRun, SumSenseNumberThenHitAtSameStart)
{
    const CStyleRun sense = run(20, 2, Qt::black, true);
    const CStyleRun hit = run(20, 1, Qt::blue);
    // At a shared start the hit's colour takes its byte, while bold from the sense number carries
    // into both pieces.
    expectSpans(sense.sum(hit), {{20, 20, Qt::blue, true}, {21, 21, Qt::black, true}});
}

TEST(StyleRun, SumSecondReachesFurther)
{
    const CStyleRun a = run(10, 2, Qt::red, false, true);
    const CStyleRun b = run(11, 4, Qt::green);
    const CStyleData parts = a.sum(b);
    // Past the first run's end the second continues alone, so its last piece has none of the first
    // run's style.
    expectSpans(parts, {{10, 10, Qt::red, false}, {11, 11, Qt::green, false}, {12, 14, Qt::green, false}});
    EXPECT_TRUE(parts.StyleRun[1].Italic);   // either run's italic
    EXPECT_FALSE(parts.StyleRun[2].Italic);
}

TEST(StyleData, DeOverlapTable)
{
    struct Case
    {
        const char* name;
        std::vector<CStyleRun> in;
        std::vector<Span> out;
    };
    // Output must tile from the first start to the last end with ascending starts, the later
    // nested run taking colour over its bytes and bold combining where runs nest.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"hit inside headword", {run(2, 10), run(5, 3, Qt::blue)},
         {{2, 4, Qt::black, false}, {5, 7, Qt::blue, false}, {8, 11, Qt::black, false}}},
        {"gap filled black plain", {run(10, 10, Qt::blue, true), run(25, 3, Qt::green)},
         {{10, 19, Qt::blue, true}, {20, 24, Qt::black, false}, {25, 27, Qt::green, false}}},
        {"touching kept", {run(0, 10, Qt::red), run(10, 5, Qt::green)},
         {{0, 9, Qt::red, false}, {10, 14, Qt::green, false}}},
        {"sense and hit in headword",
         {run(1, 20), run(5, 2, Qt::black, true), run(5, 1, Qt::blue)},
         {{1, 4, Qt::black, false}, {5, 5, Qt::blue, true}, {6, 6, Qt::black, true}, {7, 20, Qt::black, false}}},
        // A hit holding a sense number inside a headword: starts stay ascending.
        {"three levels", {run(2, 19), run(5, 11, Qt::blue), run(10, 2, Qt::black, true)},
         {{2, 4, Qt::black, false}, {5, 9, Qt::blue, false}, {10, 11, Qt::black, true},
          {12, 15, Qt::blue, false}, {16, 20, Qt::black, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStyleData d;
        for (const CStyleRun& r : c.in)
            d.append(r);
        d.deOverlap();
        expectSpans(d, c.out);
    }
}

TEST(StyleData, GapRunTakesFontAndSizeOfRunBefore)
{
    CStyleData d;
    d.append(run(0, 5, Qt::blue, true, true, "Alpha", 12));
    // The gap filler copies font and size from the run before it but not its bold, italic or
    // colour.
    d.append(run(8, 2, Qt::red, false, false, "Beta", 20));
    d.deOverlap();
    ASSERT_EQ(d.Count(), 3);
    EXPECT_EQ(d.StyleRun[1].TextFont, "Alpha");
    EXPECT_EQ(d.StyleRun[1].TextSize, 12);
    EXPECT_FALSE(d.StyleRun[1].Bold);
    EXPECT_FALSE(d.StyleRun[1].Italic);
}

TEST(StyleData, InsertMany)
{
    CStyleData d;
    d.append(run(0, 1));
    d.append(run(9, 1));
    CStyleData src;
    src.append(run(3, 1));
    src.append(run(5, 1));
    // src's runs go in before the run at index 1, which keeps starts ascending here.
    d.insertMany(1, src);
    ASSERT_EQ(d.Count(), 4);
    EXPECT_EQ(d.StyleRun[1].Start, 3);
    EXPECT_EQ(d.StyleRun[2].Start, 5);
    EXPECT_EQ(d.StyleRun[3].Start, 9);
}

TEST(StyleBlock, EmptyListGivesEmptyBlock)
{
    EXPECT_EQ(CStyleData().BinaryData(), QByteArray());
}

TEST(StyleBlock, SingleBoldRunGoldenBytes)
{
    CStyleData d;
    // An unknown font name is written as family id 0, while ascent and height must still be
    // positive.
    d.append(run(2, 5, Qt::black, true, false, QStringLiteral("NoSuchFontXyz"), 16));
    const QByteArray b = d.BinaryData();
    ASSERT_EQ(b.size(), 22);
    const uchar* p = reinterpret_cast<const uchar*>(b.constData());
    // Each element: 32-bit start, 16-bit height and ascent, font family id, face flags (1 bold, 2
    // italic), size, then 16-bit red, green and blue.
    EXPECT_EQ(qFromLittleEndian<qint16>(p), 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(p + 2), 2);
    const uchar* e = p + 2;
    EXPECT_GT(qFromLittleEndian<qint16>(e + 6), 0);                                     // ascent
    EXPECT_GE(qFromLittleEndian<qint16>(e + 4), qFromLittleEndian<qint16>(e + 6));     // height >= ascent
    EXPECT_EQ(qFromLittleEndian<quint16>(e + 8), 0);                                    // unknown font
    // face 1 (bold), size 16, colour 0,0,0
    const QByteArray tail = b.mid(2 + 10);
    EXPECT_EQ(tail, QByteArray::fromHex("0100" "1000" "0000" "0000" "0000"));
}

TEST(StyleBlock, LinkColourStoredTimes256AndReadBackDividedBy257)
{
    CStyleData d;
    // Each 8-bit channel is written as value * 256, e.g. 146 gives 37376; reading divides by 257,
    // so 37376 / 257 = 145.4 comes back as 145.
    d.append(run(0, 4, QColor(146, 146, 147), false, true));
    const QByteArray b = d.BinaryData();
    ASSERT_EQ(b.size(), 22);
    EXPECT_EQ(b.mid(2 + 14, 6), QByteArray::fromHex("0092" "0092" "0093"));   // 37376, 37376, 37632 LE
    EXPECT_EQ(b.mid(2 + 10, 2), QByteArray::fromHex("0200"));                 // italic
    const auto els = CStyleData::parseBinaryData(b);
    ASSERT_EQ(els.size(), 1);
    EXPECT_EQ(els[0].red, 37376);
    EXPECT_EQ(els[0].blue, 37632);
    EXPECT_EQ(els[0].color(), QColor(145, 145, 146));   // "&h919192"
}

TEST(StyleBlock, IdenticalNeighboursWrittenOnce)
{
    CStyleData d;
    d.append(run(0, 3));
    d.append(run(3, 4));              // same style as before: merged
    d.append(run(7, 2, Qt::blue));
    d.append(run(9, 1));
    // The first two runs share every style field, so only the first start is written and 3 of the
    // 4 runs remain.
    const auto els = CStyleData::parseBinaryData(d.BinaryData());
    ASSERT_EQ(els.size(), 3);
    EXPECT_EQ(els[0].start, 0);
    EXPECT_EQ(els[1].start, 7);
    EXPECT_EQ(els[2].start, 9);
}

TEST(StyleBlock, CountNeverExceeds16Bits)
{
    CStyleData d;
    // Alternating colours keep neighbours from merging, so each run needs its own element; only
    // the first kMaxRuns are written.
    const int n = CStyleData::kMaxRuns + 10;
    for (int i = 0; i < n; ++i)
        d.append(run(i, 1, (i % 2) ? Qt::blue : Qt::red));
    const QByteArray b = d.BinaryData();
    ASSERT_EQ(b.size(), 2 + 20 * CStyleData::kMaxRuns);
    EXPECT_EQ(qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(b.constData())), CStyleData::kMaxRuns);
    const auto els = CStyleData::parseBinaryData(b);
    ASSERT_EQ(els.size(), CStyleData::kMaxRuns);
    EXPECT_EQ(els.last().start, CStyleData::kMaxRuns - 1);
}

TEST(StyleBlock, SameBytesEachCall)
{
    CStyleData d;
    d.append(run(1, 7));
    d.append(run(8, 3, Qt::blue));
    EXPECT_EQ(d.BinaryData(), d.BinaryData());
}

TEST(StyleBlock, ParseRejectsMalformed)
{
    // Malformed input parses to an empty list, not a partial one.
    EXPECT_TRUE(CStyleData::parseBinaryData(QByteArray()).isEmpty());
    EXPECT_TRUE(CStyleData::parseBinaryData(QByteArray::fromHex("0200" "00")).isEmpty());   // truncated
    EXPECT_TRUE(CStyleData::parseBinaryData(QByteArray::fromHex("FFFF")).isEmpty());        // negative
}

TEST(StyleBlock, FontFamilyNumbersRoundTrip)
{
    // Unknown or empty names give 0; a known family gets an id in 1..0xFFFF that ignores case and
    // maps back to the exact family name.
    EXPECT_EQ(CStyleData::GetFontFamilyID(QStringLiteral("No Such Font 12345")), 0);
    EXPECT_EQ(CStyleData::GetFontFamilyID(QString()), 0);
    const QStringList families = QFontDatabase::families();
    // Skipped when the system reports no font families.
    if (families.isEmpty())
        GTEST_SKIP() << "no fonts installed";
    for (const QString& f : families.mid(0, 20)) {
        const int id = CStyleData::GetFontFamilyID(f);
        EXPECT_GT(id, 0) << f.toStdString();
        EXPECT_LE(id, 0xFFFF);
        EXPECT_EQ(CStyleData::GetFontFamilyID(f.toUpper()), id);
        EXPECT_EQ(CStyleData::fontNameForFamilyID(id), f);
    }
}
