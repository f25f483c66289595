/*
 * Compares style runs and splits two overlapping runs into consecutive pieces.
 */
#include "dictionary/style/CStyleRun.h"

#include "dictionary/style/CStyleData.h"

#include <algorithm>

bool CStyleRun::sameStyle(const CStyleRun& other) const
{
    return TextFont == other.TextFont && TextSize == other.TextSize && Bold == other.Bold
        && Italic == other.Italic && TextColor.rgb() == other.TextColor.rgb();
}

bool CStyleRun::operator==(const CStyleRun& other) const
{
    return Start == other.Start && Length == other.Length && sameStyle(other);
}

// Example: this covers 0..9 and other covers 5..14, so m is 9 and M is 14. The result is a lead at
// 0 of length 5 in this run's style, an overlap at 5 of length 5 (m - 5 + 1) in other's style, and
// a trail at 10 of length 5 taken from other.
CStyleData CStyleRun::sum(const CStyleRun& other) const
{
    const int e1 = lastPosition();
    const int e2 = other.lastPosition();
    const int m = std::min(e1, e2);
    const int M = std::max(e1, e2);

    CStyleData out;
    if (Start < other.Start) {
        CStyleRun lead = *this;
        lead.Start = Start;
        lead.Length = other.Start - Start;
        out.append(lead);
    }

    CStyleRun overlap = other;
    overlap.Start = other.Start;
    overlap.Length = m - other.Start + 1;
    overlap.Bold = Bold || other.Bold;
    overlap.Italic = Italic || other.Italic;
    out.append(overlap);

    if (e1 != e2) {
        CStyleRun trail = (e1 > e2) ? *this : other;
        trail.Start = m + 1;
        trail.Length = M - m;
        out.append(trail);
    }
    return out;
}
