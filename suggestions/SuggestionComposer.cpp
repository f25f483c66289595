/*
 * Turns a suggestion's texts into one mail message. Every field's line ends are first normalised
 * to CR, and the body is built from CR-ended lines under fixed separator headings. The body has a
 * readable part and a tab-separated part, and the subject and recipient are reduced to one line.
 * mailInput then gives the mail command the body as UTF-8 with LF line ends.
 */
#include "suggestions/SuggestionComposer.h"

#include <QStringList>

QByteArray SuggestionMessage::mailInput() const
{
    // Mail programs and servers take lines ending in LF; a bare CR is no line end to them.
    QByteArray input = body.toUtf8();
    // Bodies built here hold only CR line ends, so each CR becomes exactly one LF; "a\rb\r"
    // becomes "a\nb\n".
    input.replace('\r', '\n');
    // An empty body still gets a single LF.
    if (!input.endsWith('\n'))
        input.append('\n');
    return input;
}

namespace SuggestionComposer {

namespace {
const QChar CR(u'\r');
const QChar TAB(u'\t');
const QLatin1String kAppearance("---------- ENTRY APPEAREANCE: ------------");
const QLatin1String kTabSeparated("---------- TAB-SEPARATED ENTRY: ----------");
const QLatin1String kModifies("---------------- MODIFIES: ----------------");

// Lines joined with a CR after each one.
QString lines(const QStringList& l)
{
    QString out;
    for (const QString& line : l)
        out += line + CR;
    return out;
}

QString tabLine(const QString& word, const QString& translation, const QString& keys)
{
    // The translation's CRs become "; " so the entry fits on one line; word "back", translation
    // "a\rb" and keys "k" give "back\ta; b\tk".
    return word + TAB + joinedTranslation(translation) + TAB + keys;
}

QString flag(const char* name, const QString& a, const QString& b)
{
    // Only whether the two texts differ is reported, compared exactly, case included.
    return QLatin1String(name) + (a != b ? QLatin1String(": yes") : QLatin1String(": no"));
}

// A header text of the mail on one line: every line end (normalised to CR first) removed.
QString oneLine(const QString& text)
{
    QString t = normalizeLineEnds(text);
    t.remove(CR);
    return t;
}
} // namespace

QString normalizeLineEnds(const QString& text)
{
    QString t = text;
    // CR LF must be collapsed before lone LF is replaced, or it would turn into two CRs and an
    // extra empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QChar(u'\n'), CR);
    t.replace(QChar::LineSeparator, CR);
    t.replace(QChar::ParagraphSeparator, CR);
    return t;
}

QString joinedTranslation(const QString& translation)
{
    QString t = translation;
    t.replace(CR, QLatin1String("; "));
    return t;
}

QString editionLetters(const QString& editionCode)
{
    // Only the first two characters are used; a one-character code such as "j" gives "J", and an
    // empty code gives an empty string.
    return editionCode.left(2).toUpper();
}

QString recipient(const QString& localPart, const QString& mailDomain)
{
    return localPart + QLatin1Char('@') + mailDomain;
}

QString newEntrySubject(const QString& editionCode, const QString& dictionary)
{
    return QLatin1String("Entry Suggestion for ") + editionLetters(editionCode) + QLatin1String(" - ") + dictionary;
}

QString modifyEntrySubject(const QString& editionCode, const QString& dictionary)
{
    return QLatin1String("Entry Modify for ") + editionLetters(editionCode) + QLatin1String(" - ") + dictionary;
}

QString newEntryBody(const NewEntrySuggestion& s)
{
    // The translation goes through lines() as one item, so its own CRs stay inside and one more CR
    // ends its last line.
    return lines({kAppearance, QString(), s.word}) + lines({s.translation}) +
           lines({QString(), QLatin1String("Keys: ") + s.keys, QString(), kTabSeparated, QString(),
                  tabLine(s.word, s.translation, s.keys)});
}

QString modifyEntryBody(const ModifyEntrySuggestion& s)
{
    return lines({kAppearance, QString(), QLatin1String("OLD:"), s.oldWord, s.oldTranslation,
                  QLatin1String("Keys: ") + s.oldKeys, QString(), QLatin1String("NEW:"), s.newWord, s.newTranslation,
                  QLatin1String("Keys: ") + s.newKeys, QString(), kModifies, QString(),
                  flag("Word", s.oldWord, s.newWord), flag("Translation", s.oldTranslation, s.newTranslation),
                  flag("Keys", s.oldKeys, s.newKeys), QString(), kTabSeparated, QString(), QLatin1String("OLD:"),
                  tabLine(s.oldWord, s.oldTranslation, s.oldKeys), QString(), QLatin1String("NEW:"),
                  tabLine(s.newWord, s.newTranslation, s.newKeys)});
}

SuggestionMessage newEntryMessage(NewEntrySuggestion s, const QString& editionCode, const QString& recipientAddress)
{
    // The struct is taken by value, so normalising its fields changes only this copy.
    for (QString* f : {&s.word, &s.translation, &s.keys, &s.dictionary})
        *f = normalizeLineEnds(*f);
    // The dictionary name is already normalised, so oneLine only has to drop its CRs and those of
    // the address.
    return {oneLine(newEntrySubject(editionCode, s.dictionary)), oneLine(recipientAddress), newEntryBody(s)};
}

SuggestionMessage modifyEntryMessage(ModifyEntrySuggestion s, const QString& editionCode, const QString& recipientAddress)
{
    for (QString* f : {&s.oldWord, &s.oldTranslation, &s.oldKeys, &s.newWord, &s.newTranslation, &s.newKeys,
                       &s.dictionary})
        *f = normalizeLineEnds(*f);
    return {oneLine(modifyEntrySubject(editionCode, s.dictionary)), oneLine(recipientAddress), modifyEntryBody(s)};
}

} // namespace SuggestionComposer
