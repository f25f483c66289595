#pragma once
#include <QByteArray>
#include <QString>

// A suggestion as one plain-text message: the texts of the new-entry window or of the
// modify-entry sheet turned into subject and body. Body lines end in CR, the last one too;
// the tab-separated lines carry word, translation and keys separated by tabs.
struct NewEntrySuggestion
{
    QString word;
    QString translation; // lines separated by CR
    QString keys;
    QString dictionary;
};

struct ModifyEntrySuggestion
{
    QString oldWord, oldTranslation, oldKeys;
    QString newWord, newTranslation, newKeys;
    QString dictionary;
};

struct SuggestionMessage
{
    QString subject;
    QString recipient;
    QString body;
    // What the mail command reads: the body in UTF-8 with its lines ending in LF, the last
    // one too.
    QByteArray mailInput() const;
};

namespace SuggestionComposer {

// Editor text with every line end (CR LF, LF, Unicode line and paragraph separators) as CR,
// the line end the messages are built from.
QString normalizeLineEnds(const QString& text);
// The translation on one line: every CR replaced by "; ".
QString joinedTranslation(const QString& translation);
// The two edition letters upper-cased ("JE" for "je902").
QString editionLetters(const QString& editionCode);
// local part + "@" + domain.
QString recipient(const QString& localPart, const QString& mailDomain);

QString newEntrySubject(const QString& editionCode, const QString& dictionary);
QString newEntryBody(const NewEntrySuggestion& s);
QString modifyEntrySubject(const QString& editionCode, const QString& dictionary);
QString modifyEntryBody(const ModifyEntrySuggestion& s);

// The whole message; the fields' line ends are normalised first. Subject and recipient hold
// no line end: any in the dictionary name or the address is removed.
SuggestionMessage newEntryMessage(NewEntrySuggestion s, const QString& editionCode, const QString& recipientAddress);
SuggestionMessage modifyEntryMessage(ModifyEntrySuggestion s, const QString& editionCode, const QString& recipientAddress);

} // namespace SuggestionComposer
