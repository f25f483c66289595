/*
 * Composes a lookup's result page: CR-separated UTF-8 text plus style runs whose offsets are byte
 * positions in that text. For each row, composeResultPage writes the headword and translation,
 * bolds sense numbers and colours pattern hits in those two lines, then appends the dictionary
 * label and link words, each with its own run. deOverlap then resolves overlapping runs before
 * they are encoded as the binary style block, and the entry list is filled in row order.
 */
#include "dictionary/ResultPage.h"

#include "dictionary/SearchPattern.h"
#include "platform/Regex.h"
#include "settings/Locales.h"

#include <algorithm>

ResultPageTexts ResultPageTexts::current(const QColor& hitColor, const QColor& labelColor)
{
    ResultPageTexts t;
    t.webSearch = Locales::kGoogleSearch();
    t.imageSearch = Locales::kGoogleImagesSearch();
    t.mainDictionary = Locales::kMainWDchooseDictFilePOP3();
    t.phraseBook = Locales::kMainWDchooseDictFilePOP2();
    // An invalid colour keeps the default from ResultPageTexts.
    if (hitColor.isValid())
        t.hitColor = hitColor;
    if (labelColor.isValid())
        t.labelColor = labelColor;
    return t;
}

QString ResultPageTexts::shownBookName(const QString& bookName) const
{
    // Only these two stored names are replaced by their localized texts; every other name is shown
    // as stored.
    if (bookName == QLatin1String("Main Dictionary"))
        return mainDictionary;
    if (bookName == QLatin1String("Phrase Book"))
        return phraseBook;
    return bookName;
}

QByteArray ResultPageText::divider()
{
    // CR, three spaces, 77 underscores and two CRs: 83 bytes between entries.
    return QByteArray("\r   ") + QByteArray(77, '_') + QByteArray("\r\r");
}

QByteArray ResultPageText::entryLines(const QByteArray& headword, const QByteArray& translation)
{
    // The headword follows kHeadwordLead; a CR, a tab and four spaces indent the translation.
    return kHeadwordLead + headword + "\r\t    " + translation;
}

QByteArray ResultPageText::label(const QByteArray& shownName)
{
    return "    [" + shownName + "] ";
}

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const Regex& senseExpression()
{
    // Compiled once; at "10." the alternative "1\." fails on the 0, so "10\." matches.
    static const Regex re(
        QByteArray("1\\.|2\\.|3\\.|4\\.|5\\.|6\\.|7\\.|8\\.|9\\.|10\\.|11\\.|12\\.|13\\.|14\\.|15\\."),
        Regex::TreatTargetAsOneLine);
    return re;
}

QList<RegexMatch> allMatches(const Regex& re, const QByteArray& text, qsizetype from)
{
    QList<RegexMatch> out;
    qsizetype pos = from;
    // <= lets an empty match at the very end be found.
    while (pos <= text.size()) {
        const RegexMatch m = re.search(text, pos);
        if (!m)
            break;
        out.append(m);
        // An empty match must not stall; skip one whole UTF-8 character.
        if (m.length() > 0) {
            pos = m.end();
        } else {
            // UTF-8 continuation bytes have the top bits 10, so skipping them lands on the next
            // character's first byte.
            pos = m.start() + 1;
            while (pos < text.size() && (uchar(text.at(pos)) & 0xC0) == 0x80)
                ++pos;
        }
    }
    return out;
}

struct Mark
{
    qsizetype start;
    bool sense;         // sense numbers sort before hits at the same start
    qsizetype length;
};

} // namespace

ResultPage composeResultPage(const QList<ResultRow>& rows, const QString& pattern, int kind,
                             const ResultPageTexts& texts, const QString& fontName, int fontSize)
{
    ResultPage page;
    QByteArray& t = page.text;
    const int k = SearchPattern::normalizeKind(kind);
    // Compiled once per page; an invalid pattern marks no hits, but sense numbers are still
    // bolded.
    const Regex hitExpression(pattern, Regex::TreatTargetAsOneLine);

    auto makeRun = [&](qsizetype start, qsizetype length) {
        CStyleRun run{int(start), int(length)};
        run.TextFont = fontName;
        run.TextSize = fontSize;
        return run;
    };

    const QByteArray web = texts.webSearch.toUtf8();
    const QByteArray images = texts.imageSearch.toUtf8();

    t.append(ResultPageText::kCR);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const ResultRow& row = rows.at(r);
        if (r > 0)
            t.append(ResultPageText::divider());

        // Headword line and translation line.
        const qsizetype h = t.size();
        const QByteArray headword = row.original.toUtf8();
        t.append(ResultPageText::entryLines(headword, row.translated.toUtf8()));
        // The headword run covers the lead and the headword's bytes.
        page.styles.append(makeRun(h, ResultPageText::kHeadwordLeadSize + headword.size()));

        // Sense numbers and hits in this entry's headword and translation lines.
        QList<Mark> marks;
        // Searching from h covers only this entry's two lines, because t ends with them here.
        for (const RegexMatch& m : allMatches(senseExpression(), t, h))
            marks.append({m.start(), true, m.length()});
        if (hitExpression.isValid()) {
            for (const RegexMatch& m : allMatches(hitExpression, t, h))
                if (m.length() > 0)
                    marks.append({m.start(), false, m.length()});
        }
        // Stable, so hits at equal starts keep their match order; a sense number goes before a hit
        // at the same start.
        std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
            return a.start != b.start ? a.start < b.start : (a.sense && !b.sense);
        });
        for (const Mark& m : marks) {
            if (m.sense) {
                // Two bytes: "1." in full, but only the digits of "12.".
                CStyleRun run = makeRun(m.start, 2);
                run.Bold = true;
                page.styles.append(run);
                continue;
            }
            const qsizetype end = m.start + m.length;
            // Only ASCII letters count as word edges: "cat" inside "scatter" has the letter s
            // before it, so Equal and BeginWith leave it unmarked.
            const bool letterBefore = m.start > 0 && isAsciiLetter(t.at(m.start - 1));
            const bool letterAfter = end < t.size() && isAsciiLetter(t.at(end));
            bool mark = true;
            // Other kinds, such as contain, mark every hit.
            if (k == SearchPattern::Equal)
                mark = !letterBefore && !letterAfter;
            else if (k == SearchPattern::BeginWith)
                mark = !letterBefore;
            if (mark) {
                CStyleRun run = makeRun(m.start, m.length);
                run.TextColor = texts.hitColor;
                page.styles.append(run);
            }
        }

        // Dictionary label.
        t.append(ResultPageText::kCR);
        t.append(ResultPageText::kTab);
        const qsizetype l = t.size();
        // The label shows the localized book name.
        t.append(ResultPageText::label(texts.shownBookName(row.bookName).toUtf8()));
        CStyleRun label = makeRun(l, t.size() - l);
        label.TextColor = texts.labelColor;
        label.Italic = true;
        page.styles.append(label);

        // Link words.
        const qsizetype w = t.size();
        t.append(web);
        t.append(ResultPageText::kLinkSeparator);
        t.append(images);
        CStyleRun link = makeRun(w, t.size() - w);
        // The link words have a fixed grey.
        link.TextColor = QColor(146, 146, 147);
        page.styles.append(link);

        // One entry per row, in page order, so entries line up with the text.
        page.entries.addEntry(row.original, row.translated, row.searchAlt, row.bookName);
    }

    // Runs overlap (a headword run and its hits), so they are resolved before encoding.
    page.styles.deOverlap();
    t.append(ResultPageText::kCR);
    page.styleBlock = page.styles.BinaryData();
    return page;
}
