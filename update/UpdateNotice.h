#pragma once
#include <QString>

// What the update window shows of an offer. The version file comes from the network and may
// hold anything up to the reply's limit, so each text is cut to what a person reads in the
// window (laid out within a frame or two at the largest font), ending in "…" where it was
// cut, and an address longer than a browser takes is not offered.
namespace UpdateNotice {

// The title: a few lines of a label.
constexpr qsizetype kTitleChars = 256;
constexpr int kTitleLines = 4;
// The text: a few screens of the scrolling text field.
constexpr qsizetype kTextChars = 4096;
constexpr int kTextLines = 200;
// Browsers and servers take addresses of about this length; a longer one is not offered.
constexpr qsizetype kMaxAddressChars = 2048;
// The longest character (grapheme cluster) kept whole, in UTF-16 units: a base with some
// combining marks, an emoji sequence. A longer one (hundreds of marks on one letter) keeps its
// first code points and ends the text.
constexpr qsizetype kMaxClusterChars = 32;

// `text` cut to at most maxChars UTF-16 units (the "…" included) and maxLines lines. Cuts fall
// between characters (grapheme clusters), never inside one or a surrogate pair, except that a
// character longer than kMaxClusterChars is cut back on a code point boundary (after its
// base) and ends the text. Unchanged when it fits.
QString bounded(const QString& text, qsizetype maxChars, int maxLines);

// The title as shown.
QString title(const QString& title);
// The text as shown: its first LF CR pair or lone CR becomes one LF (later ones stay), then
// bounded.
QString text(const QString& text);
// The first-line-break rule alone.
QString firstBreakAsLineFeed(const QString& text);

// True for an address the browser may be given: http or https with a host, no longer than
// kMaxAddressChars.
bool isOpenableAddress(const QString& url);
// The address as given to the browser (trimmed); empty when it is not openable.
QString openableAddress(const QString& url);

} // namespace UpdateNotice
