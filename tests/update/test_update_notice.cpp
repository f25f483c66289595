/*
 * Tests UpdateNotice, the functions that turn a version file's title, text and download address
 * into what the results window shows and may open. They cover turning the first line break into a
 * line feed, accepting only web addresses within a length limit, and cutting texts to a number of
 * characters and lines without splitting a character. The bounding table also checks, for every
 * row, the length limit, that the kept part is a prefix of the input, and where the cut fell.
 */
#include "update/UpdateNotice.h"

#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

TEST(UpdateNotice, FirstLineBreakOnlyBecomesOneLineFeed)
{
    struct C { QString in, out; };
    // Only the first break changes. "\r" and "\n\r" each become one "\n". In "\r\n" only the "\r"
    // is turned, so "a\r\nb" gives "a\n\nb". Later breaks stay as they are, and text() gives the
    // same result for inputs this short.
    const C cases[] = {
        {QStringLiteral("a\rb\rc"), QStringLiteral("a\nb\rc")},
        {QStringLiteral("a\n\rb\n\rc"), QStringLiteral("a\nb\n\rc")},
        {QStringLiteral("a\r\nb\r\nc"), QStringLiteral("a\n\nb\r\nc")},
        {QStringLiteral("a\nb"), QStringLiteral("a\nb")},
        {QString(), QString()},
    };
    for (const C& c : cases) {
        EXPECT_EQ(UpdateNotice::firstBreakAsLineFeed(c.in), c.out) << c.in.toStdString();
        EXPECT_EQ(UpdateNotice::text(c.in), c.out) << c.in.toStdString();
    }
}

TEST(UpdateNotice, OnlyWebAddressesWithinABrowsersLengthAreOpenable)
{
    const QString longest = QStringLiteral("https://example.test/") + QString(UpdateNotice::kMaxAddressChars - 21, u'a');
    ASSERT_EQ(longest.size(), UpdateNotice::kMaxAddressChars);
    struct C { QString url; bool ok; };
    // Only http and https addresses with a host pass, whatever the case of the scheme. Surrounding
    // spaces are trimmed away in what openableAddress returns. One character over the limit is
    // refused.
    const C cases[] = {
        {QStringLiteral("http://www.example.test/dl"), true}, {QStringLiteral("HTTPS://example.test/x?y=1"), true},
        {QStringLiteral(" https://example.test/ "), true},
        {QStringLiteral("file:///etc/passwd"), false}, {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("mailto:a@b.test"), false}, {QStringLiteral("ftp://example.test/"), false}, {QString(), false},
        {QStringLiteral("http://"), false}, {QStringLiteral("example.test"), false}, {QStringLiteral("smb://host/share"), false},
        {longest, true},
        {longest + u'a', false},
        {QStringLiteral("https://example.test/") + QString(1000000, u'a'), false},
    };
    for (const C& c : cases) {
        EXPECT_EQ(UpdateNotice::isOpenableAddress(c.url), c.ok) << c.url.left(80).toStdString();
        EXPECT_EQ(UpdateNotice::openableAddress(c.url), c.ok ? c.url.trimmed() : QString()) << c.url.left(80).toStdString();
    }
}

// True when `cut` ends between two characters of `whole` (or at its end): no surrogate pair
// split, no combining mark left without its base.
bool endsOnACharacterBoundary(const QString& whole, qsizetype cut)
{
    // The start and the end are boundaries without asking the finder.
    if (cut == 0 || cut == whole.size())
        return true;
    // A grapheme boundary is never inside a surrogate pair or between a combining mark and its
    // base.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, whole);
    f.setPosition(cut);
    return f.isAtBoundary();
}

QString repeated(const QString& piece, qsizetype times)
{
    QString s;
    // Reserving once keeps 300,000 appends from regrowing the string.
    s.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The texts of a version file, however long, are cut to what the window shows: on a character
// boundary, with "…" where something was left out.
TEST(UpdateNotice, TextsAreBoundedOnCharacterBoundaries)
{
    const QString ellipsis(QChar(0x2026));
    const QString acute = QString(QChar(0x0301));                       // combining mark
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");          // U+1F600, a surrogate pair
    const QString eAcute = QStringLiteral("e") + acute;
    struct Row
    {
        const char* name;
        QString in;
        qsizetype maxChars;
        int maxLines;
        QString kept;     // what stays before the ellipsis
        // None: output equals input. Between: cut on a character boundary, then an ellipsis.
        // InsideLongCharacter: a single character longer than kMaxClusterChars was cut inside.
        enum Cut { None, Between, InsideLongCharacter } cut;
    };
    constexpr auto None = Row::None, Between = Row::Between, Inside = Row::InsideLongCharacter;
    // Worked example: one line of a million x at maxChars 100 keeps 99 x plus the ellipsis, 100 in
    // all. With 8 x then a pair, the pair plus the ellipsis would make 11 over 10, so 8 x are
    // kept. Four faces use 8 units and a fifth would make 11. The long-character rows are one
    // grapheme, cut after kMaxClusterChars units or fewer, with pairs kept whole.
    const Row rows[] = {
        {"short text unchanged", QStringLiteral("Version 903\nis out."), 100, 5, QStringLiteral("Version 903\nis out."), None},
        {"empty", QString(), 100, 5, QString(), None},
        {"exactly the limit", QString(10, u'x'), 10, 1, QString(10, u'x'), None},
        {"one long line", QString(1000000, u'x'), 100, 5, QString(99, u'x'), Between},
        {"many lines", repeated(QStringLiteral("line\n"), 300000), 100000, 3,
         QStringLiteral("line\nline\nline"), Between},
        {"carriage returns and separators count as lines",
         QStringLiteral("a\rb") + QChar(QChar::LineSeparator) + QStringLiteral("c") + QChar(QChar::ParagraphSeparator) + QStringLiteral("d"),
         100, 3, QStringLiteral("a\rb") + QChar(QChar::LineSeparator) + QStringLiteral("c"), Between},
        {"surrogate pair at the cut", QString(8, u'x') + repeated(face, 5), 10, 1, QString(8, u'x'), Between},
        {"surrogate pairs before the cut", repeated(face, 100), 10, 1, repeated(face, 4), Between},
        {"combining run at the cut", QString(8, u'x') + repeated(eAcute, 5), 10, 1, QString(8, u'x'), Between},
        {"letters with marks before the cut", repeated(eAcute, 100), 10, 1, repeated(eAcute, 4), Between},
        {"300,000 combining marks", QStringLiteral("a") + repeated(acute, 300000), 4096, 200,
         QStringLiteral("a") + repeated(acute, UpdateNotice::kMaxClusterChars - 1), Inside},
        {"combining marks without a base", repeated(acute, 300000) + QStringLiteral("b"), 4096, 200,
         repeated(acute, UpdateNotice::kMaxClusterChars), Inside},
        {"a long character of surrogate pairs",
         face + repeated(QString::fromUtf8("\xF3\xA0\x84\x80"), 1000), 4096, 200,   // U+E0100 variation selectors
         face + repeated(QString::fromUtf8("\xF3\xA0\x84\x80"), (UpdateNotice::kMaxClusterChars - 2) / 2), Inside},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString out = UpdateNotice::bounded(r.in, r.maxChars, r.maxLines);
        EXPECT_EQ(out, r.cut != None ? r.kept + ellipsis : r.kept);
        EXPECT_LE(out.size(), r.maxChars);
        const QString kept = r.cut != None ? out.chopped(1) : out;
        // Even a cut inside a long character never ends on a high surrogate.
        EXPECT_FALSE(!kept.isEmpty() && kept.back().isHighSurrogate());
        ASSERT_EQ(r.in.left(kept.size()), kept);
        // The kept part ends on a character boundary exactly when the row is not an inside cut.
        EXPECT_EQ(endsOnACharacterBoundary(r.in, kept.size()), r.cut != Inside);
    }
}

// What the window is given: the title and the text within their bounds, whatever the file holds.
TEST(UpdateNotice, TitleAndTextKeepToTheirBounds)
{
    const QString huge(1000000, u'x');
    // 500,000 line feeds test the line bound apart from the character bound; lines are counted as
    // line feeds plus one.
    const QString hugeLines = QString(500000, u'\n');
    for (const QString& in : {huge, hugeLines}) {
        EXPECT_LE(UpdateNotice::title(in).size(), UpdateNotice::kTitleChars);
        EXPECT_LE(UpdateNotice::title(in).count(u'\n') + 1, UpdateNotice::kTitleLines);
        EXPECT_LE(UpdateNotice::text(in).size(), UpdateNotice::kTextChars);
        EXPECT_LE(UpdateNotice::text(in).count(u'\n') + 1, UpdateNotice::kTextLines);
    }
    EXPECT_EQ(UpdateNotice::title(QStringLiteral("Version 903")), QStringLiteral("Version 903"));
}

} // namespace
