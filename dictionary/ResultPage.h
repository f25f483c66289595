#pragma once

#include "dictionary/style/CStyleData.h"
#include "dictionary/EntryList.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

// One found row, the columns the page uses.
struct ResultRow
{
    QString original;    // headword
    QString translated;  // translation as stored
    QString bookName;    // dictionary name as stored
    QString searchAlt;   // further search words, may be empty
};

// The interface texts and colours a page is written with.
struct ResultPageTexts
{
    QString webSearch = QStringLiteral("Google");                  // Locales::kGoogleSearch
    QString imageSearch = QStringLiteral("Images");                // Locales::kGoogleImagesSearch
    QString mainDictionary = QStringLiteral("Main Dictionary");    // Locales::kMainWDchooseDictFilePOP3
    QString phraseBook = QStringLiteral("Phrase Book");            // Locales::kMainWDchooseDictFilePOP2
    QColor hitColor = QColor(0, 0, 255);                           // the program's blue
    QColor labelColor = QColor(0, 180, 0);                         // the program's green

    // The current interface texts with the colours the caller hands in (an invalid colour
    // keeps the default).
    static ResultPageTexts current(const QColor& hitColor, const QColor& labelColor);
    // The name a page shows for a dictionary name as stored (the two built-in dictionaries
    // in the interface's language).
    QString shownBookName(const QString& bookName) const;
};

// A composed result page.
struct ResultPage
{
    QByteArray text;        // UTF-8 page text, lines separated by CR, ending with CR
    CStyleData styles;      // runs after deOverlap, byte offsets into text
    QByteArray styleBlock;  // styles.BinaryData()
    EntryList entries;      // W, T, K, D per entry; the caller adds the query item
};

// Composes the page for rows (all of them are composed; the caller passes at most 120).
// pattern is the lookup pattern (SearchPattern::makePattern); kind the row index of the
// kind-of-match popup, deciding which hits are marked: "equal" (2) when no ASCII letter stands
// on either side, "begin with" (0 and anything but 2 and 3) when none stands before, "contain"
// (3) always. Every run gets fontName and fontSize.
ResultPage composeResultPage(const QList<ResultRow>& rows, const QString& pattern, int kind,
                             const ResultPageTexts& texts, const QString& fontName, int fontSize);

// The page text's format, written by the composer and read back with a saved page. A page is
// CR, its entries separated by divider(), and CR. An entry is
//   entryLines(headword, translation) CR TAB label(dictionary) web " | " images
// ("  " headword, CR TAB "    " translation, CR TAB "    [" dictionary "] " and the link words).
namespace ResultPageText {
inline constexpr char kCR = '\r';
inline constexpr char kTab = '\t';
// Before the headword on its line.
inline constexpr char kHeadwordLead[] = "  ";
inline constexpr qsizetype kHeadwordLeadSize = sizeof(kHeadwordLead) - 1;
// CR, three blanks and 77 underscores, CR, CR.
QByteArray divider();
// An entry's headword line and its translation line, without the translation line's CR.
QByteArray entryLines(const QByteArray& headword, const QByteArray& translation);
// The dictionary label after the CR and TAB that begin the entry's last line.
QByteArray label(const QByteArray& shownName);
inline constexpr char kLinkSeparator[] = " | ";
}
