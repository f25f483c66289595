#pragma once

#include <QColor>
#include <QString>

class CStyleData;

// One styled stretch of a text. Start and Length count bytes of the UTF-8 text;
// the run covers Start .. Start + Length - 1.
class CStyleRun
{
public:
    QString TextFont;              // font name, "" after construction
    int Start = 0;
    QColor TextColor = Qt::black;  // 8 bits per component are kept in the style block
    int Length = 0;
    bool Bold = false;
    bool Italic = false;
    int TextSize = 0;              // points

    CStyleRun() = default;
    CStyleRun(int start, int length) : Start(start), Length(length) {}

    // Last position covered.
    int lastPosition() const { return Start + Length - 1; }
    // Same font, size, colour and face (positions ignored).
    bool sameStyle(const CStyleRun& other) const;

    // Splits this run and the next one (other, starting at or after this one's start), which
    // overlap, into one to three runs in text order: a leading part in this run's style (when
    // this starts earlier), the overlap in other's font, size and colour with bold/italic of
    // either, and a trailing part in the style of the run that reaches further (when the ends
    // differ). Neither run is changed.
    CStyleData sum(const CStyleRun& other) const;

    bool operator==(const CStyleRun& other) const;
};
