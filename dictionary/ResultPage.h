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

// Page-text literals.
namespace ResultPageText {
inline constexpr char kCR = '\r';
inline constexpr char kTab = '\t';
// CR, three blanks and 77 underscores, CR, CR.
QByteArray divider();
}
