#pragma once
#include <QString>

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
};
