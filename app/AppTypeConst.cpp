/*
 * Finds an edition's record from the first two letters of its edition code and derives the
 * edition's language and application names. Edition::of scans a fixed table and falls back to a
 * record with empty letters. The AppTypeConst constructor splits the code into a source letter, a
 * target letter and a version, then fills its name fields from the localised and English language
 * tables. getAbbreviations takes the abbreviation list for the current edition and interface
 * language out of a tagged text page.
 */
#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "app/Globals.h"
#include "platform/Regex.h"
#include "settings/Locales.h"

namespace {

const Edition kEditions[] = {
    {"ei", &Catalogue::Icona_Italiano, &Catalogue::AppIconMask, &Catalogue::SplashScreen_ita, "/english-italian_dictionary/manual", false},
    {"eg", &Catalogue::Icona_Tedesco, &Catalogue::AppIconMask, &Catalogue::SplashScreen_deu, "/english-german_dictionary/manual", false},
    {"es", &Catalogue::Icona_Spagnolo, &Catalogue::AppIconMask, &Catalogue::SplashScreen_esp, "/english-spanish_dictionary/manual", false},
    {"je", &Catalogue::Icona_Giapponese, &Catalogue::Icona_Giapponese_Mask, &Catalogue::SplashScreen_jap, "/japanese-english_dictionary/help/", true},
};
// Returned for any code whose first two letters match no table entry. Its empty letters can match
// no code, because the table is searched first.
const Edition kUnknownEdition{"", &Catalogue::Icona_Italiano, &Catalogue::AppIconMask, nullptr, nullptr, false};

} // namespace

const Edition& Edition::of(const QString& editionCode)
{
    // left(2) returns shorter codes whole, so "e" or "" fails every two-letter comparison and gets
    // kUnknownEdition.
    const QString letters = editionCode.left(2);
    for (const Edition& e : kEditions) {
        if (letters == QLatin1String(e.letters))
            return e;
    }
    return kUnknownEdition;
}

QString AppTypeConst::builtEditionCode()
{
    return QStringLiteral(DICT_EDITION_CODE);
}

AppTypeConst::AppTypeConst(const QString& editionCode)
    : m_edition(&Edition::of(editionCode))
{
    // For "je902" this gives source "j", target "e", version "902" and versionCheckingTag
    // "jedictionary". A code shorter than two characters leaves a letter empty, and its language
    // names come back empty.
    const QString source = editionCode.mid(0, 1);
    const QString target = editionCode.mid(1, 1);
    const bool japaneseEdition = m_edition->japaneseEnglish;

    version = editionCode.mid(2);
    versionCheckingTag = editionCode.left(2) + QStringLiteral("dictionary");
    originalLanguage = getLanguageName(source);
    originalLanguageE = getLanguageNameE(source);
    // Only the Japanese-English record overrides the target letter, so its target names are
    // "English" whatever the second letter is.
    if (japaneseEdition) {
        translatedLanguage = QStringLiteral("English");
        translatedLanguageE = QStringLiteral("English");
    } else {
        translatedLanguage = getLanguageName(target);
        translatedLanguageE = getLanguageNameE(target);
    }
    DictTypeE = originalLanguageE + QLatin1Char('-') + translatedLanguageE;
    const QString pair = originalLanguage + QLatin1Char('-') + translatedLanguage;
    const QString pattern = japaneseEdition ? Locales::kNameDictionaryJE() : Locales::kNameDictionary();
    // Fills the pattern's "l" marker with the localised pair, in the same way addAppName fills "a"
    // with the result.
    ApplicationName = Globals::FormatString(pattern, QStringLiteral("l"), pair);
}

QString AppTypeConst::addAppName(const QString& text) const
{
    return Globals::FormatString(text, QStringLiteral("a"), ApplicationName);
}

QString AppTypeConst::getLanguageName(const QString& letter) const
{
    if (letter == QLatin1String("i"))
        return Locales::kLangItalian();
    if (letter == QLatin1String("e"))
        return Locales::kLangEnglish();
    if (letter == QLatin1String("s"))
        return Locales::kLangSpanish();
    if (letter == QLatin1String("g"))
        return Locales::kLangGerman();
    if (letter == QLatin1String("j"))
        return Locales::kLangJapanese();
    // An unknown letter gives "", so a name built from it keeps only the other language and the
    // dash.
    return QString();
}

QString AppTypeConst::getLanguageNameE(const QString& letter) const
{
    if (letter == QLatin1String("i"))
        return QStringLiteral("Italian");
    if (letter == QLatin1String("e"))
        return QStringLiteral("English");
    if (letter == QLatin1String("s"))
        return QStringLiteral("Spanish");
    if (letter == QLatin1String("g"))
        return QStringLiteral("German");
    if (letter == QLatin1String("j"))
        return QStringLiteral("Japanese");
    return QString();
}

// The tag is the lower-cased first two letters of the application type plus the first letter of
// the interface language. If these were "EI" and "I", the search would be for "<eii>…</eii>". Only
// the first match counts, and its content must be non-empty and contain no '<'.
QString AppTypeConst::getAbbreviations() const
{
    // The tag comes from localised texts: escape it so that a translation cannot change the expression.
    const QString tag = (Globals::kAppType2().left(2) + Locales::kLangCurrent2().left(1)).toLower();
    const QString t = Regex::escape(tag);
    const Regex re(QStringLiteral("<") + t + QStringLiteral(">([^<]+)</") + t + QStringLiteral(">"));
    // The page is searched as UTF-8 from offset 0, and sub-expression 1 is the text between the
    // tags.
    const RegexMatch m = re.search(Catalogue::AbbreviationsLabel().toUtf8(), 0);
    return m ? m.subExpressionString(1) : QString();
}
