#pragma once
#include <QString>

class QPixmap;

// What differs between the editions, found by the edition code's first two letters
// ("ei" English-Italian, "eg" English-German, "es" English-Spanish, "je" Japanese-English).
struct Edition
{
    const char* letters;
    // The application picture (window icon, mini window).
    QPixmap* (*applicationPicture)();
    // The mask that gives the application picture its shape (mini window).
    QPixmap* (*applicationMaskPicture)();
    // The splash picture; nullptr for none.
    QPixmap* (*splashPicture)();
    // Path of the manual on the publisher's site; nullptr for none.
    const char* helpPath;
    // The Japanese-English edition names its target language "English" outright, has a name
    // pattern of its own, its own About window and credits, and names its source language
    // in new-entry requests.
    bool japaneseEnglish;

    QPixmap* applicationIcon() const { return applicationPicture(); }
    QPixmap* applicationMask() const { return applicationMaskPicture(); }
    QPixmap* splash() const { return splashPicture ? splashPicture() : nullptr; }
    QString helpPathText() const { return helpPath ? QString::fromLatin1(helpPath) : QString(); }

    // The record of an edition code. An unknown code has the Italian picture, no splash
    // and no manual.
    static const Edition& of(const QString& editionCode);
};

// The edition record: the names that follow from the five-character edition code
// (source-language letter, target-language letter, version), fixed once per run.
class AppTypeConst
{
public:
    // The edition code this program was built for ("je902").
    static QString builtEditionCode();

    // Fills every field from the edition code. The Japanese-English edition names its target
    // language "English" outright and takes its name pattern from Locales::kNameDictionaryJE();
    // the other editions take both from their letters and Locales::kNameDictionary().
    explicit AppTypeConst(const QString& editionCode = builtEditionCode());

    // What differs with this record's edition.
    const Edition& edition() const { return *m_edition; }

    // The text with its first "%a" replaced by ApplicationName.
    QString addAppName(const QString& text) const;
    // Localised / English name of a language letter ("i", "e", "s", "g", "j"); "" otherwise.
    QString getLanguageName(const QString& letter) const;
    QString getLanguageNameE(const QString& letter) const;
    // The abbreviation list of this edition and interface language from the abbreviation
    // text page; "" when it has none.
    QString getAbbreviations() const;

    QString ApplicationName;
    QString versionCheckingTag;
    QString version;
    QString originalLanguage;
    QString translatedLanguage;
    QString originalLanguageE;
    QString translatedLanguageE;
    QString DictTypeE;

private:
    const Edition* m_edition;
};
