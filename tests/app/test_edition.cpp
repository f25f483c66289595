/*
 * Tests how an edition code picks the edition record and the AppTypeConst strings built from it.
 * The first two letters of the code name the source and target languages and the rest names the
 * version; unknown codes fall back to the Italian picture with no splash or manual. Names are
 * translated through the Localizer table, which tests install and then clear. The abbreviation
 * list is one tagged section of text page 168, found by a tag built from the edition code and the
 * interface language.
 */
#include "TestApp.h"
#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "platform/Localizer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Edition, PicturesAndManualPerEditionCode)
{
    using Picture = QPixmap* (*)();
    struct Row
    {
        const char* code;
        Picture application;
        Picture mask;
        Picture splash;        // nullptr: none
        const char* help;      // nullptr: none
        bool japaneseEnglish;
    };
    // Codes that are not a known edition, including a single letter and empty text, take the
    // Italian picture and the shared mask, with no splash and no manual path.
    const Row rows[] = {
        {"je902", &Catalogue::Icona_Giapponese, &Catalogue::Icona_Giapponese_Mask, &Catalogue::SplashScreen_jap, "/japanese-english_dictionary/help/", true},
        {"eg100", &Catalogue::Icona_Tedesco, &Catalogue::AppIconMask, &Catalogue::SplashScreen_deu, "/english-german_dictionary/manual", false},
        {"es100", &Catalogue::Icona_Spagnolo, &Catalogue::AppIconMask, &Catalogue::SplashScreen_esp, "/english-spanish_dictionary/manual", false},
        {"ei100", &Catalogue::Icona_Italiano, &Catalogue::AppIconMask, &Catalogue::SplashScreen_ita, "/english-italian_dictionary/manual", false},
        {"xx", &Catalogue::Icona_Italiano, &Catalogue::AppIconMask, nullptr, nullptr, false},
        {"j", &Catalogue::Icona_Italiano, &Catalogue::AppIconMask, nullptr, nullptr, false},
        {"", &Catalogue::Icona_Italiano, &Catalogue::AppIconMask, nullptr, nullptr, false},
    };
    for (const Row& r : rows) {
        const Edition& e = Edition::of(QString::fromLatin1(r.code));
        ASSERT_NE(r.application(), nullptr) << r.code;
        EXPECT_EQ(e.applicationIcon(), r.application()) << r.code;
        EXPECT_EQ(e.applicationMask(), r.mask()) << r.code;
        // For rows without a splash both sides must be null; the extra check below stops a null
        // accessor result from passing for the rows that have a splash.
        EXPECT_EQ(e.splash(), r.splash ? r.splash() : nullptr) << r.code;
        if (r.splash)
            EXPECT_NE(e.splash(), nullptr) << r.code;
        EXPECT_EQ(e.helpPathText(), QString::fromLatin1(r.help ? r.help : "")) << r.code;
        EXPECT_EQ(e.japaneseEnglish, r.japaneseEnglish) << r.code;
        // The edition record of a code answers with the same record.
        EXPECT_EQ(&AppTypeConst(QString::fromLatin1(r.code)).edition(), &e) << r.code;
    }
}

TEST(Edition, RecordPerEditionCode)
{
    // Cleared so that names come out in English rather than from a table left by another test.
    Localizer::clearTable();
    struct Row
    {
        const char* code;
        const char* name;
        const char* tag;
        const char* version;
        const char* dictType;
    };
    // A code's first letter names the source language, the second the target, and the digits the
    // version; an unknown letter gives an empty name and leaves the hyphen alone, as the last two
    // rows show.
    const Row rows[] = {
        {"je902", "Japanese-English Dictionary", "jedictionary", "902", "Japanese-English"},
        {"ei410", "English-Italian Dictionary", "eidictionary", "410", "English-Italian"},
        {"eg300", "English-German Dictionary", "egdictionary", "300", "English-German"},
        {"es207", "English-Spanish Dictionary", "esdictionary", "207", "English-Spanish"},
        {"xe100", "-English Dictionary", "xedictionary", "100", "-English"},   // unknown source letter
        {"ex100", "English- Dictionary", "exdictionary", "100", "English-"},   // unknown target letter
    };
    for (const Row& r : rows) {
        const AppTypeConst a{QString::fromLatin1(r.code)};
        EXPECT_EQ(a.ApplicationName, QString::fromLatin1(r.name)) << r.code;
        EXPECT_EQ(a.versionCheckingTag, QString::fromLatin1(r.tag)) << r.code;
        EXPECT_EQ(a.version, QString::fromLatin1(r.version)) << r.code;
        EXPECT_EQ(a.DictTypeE, QString::fromLatin1(r.dictType)) << r.code;
    }
}

TEST(Edition, BuiltEditionIsJapaneseEnglish)
{
    Localizer::clearTable();
    EXPECT_EQ(AppTypeConst::builtEditionCode(), QStringLiteral("je902"));
    // Without a code, the record is that of the built edition, je902.
    const AppTypeConst a;
    EXPECT_EQ(a.ApplicationName, QStringLiteral("Japanese-English Dictionary"));
    EXPECT_EQ(a.originalLanguage, QStringLiteral("Japanese"));
    EXPECT_EQ(a.translatedLanguage, QStringLiteral("English"));
    EXPECT_EQ(a.originalLanguageE, QStringLiteral("Japanese"));
    EXPECT_EQ(a.translatedLanguageE, QStringLiteral("English"));
}

TEST(Edition, TranslatedNamesFollowTheInterfaceButNotTheFolders)
{
    Localizer::installTable({{QStringLiteral("Locales.kLangJapanese"), QStringLiteral("Giapponese")},
                             {QStringLiteral("Locales.kLangEnglish"), QStringLiteral("Inglese")},
                             {QStringLiteral("Locales.kNameDictionaryJE"), QStringLiteral("Dizionario %l (%l)")},
                             {QStringLiteral("Locales.kNameDictionary"), QStringLiteral("Vocabolario %l")},
                             {QStringLiteral("Locales.kLangItalian"), QStringLiteral("Italiano")}});
    // In the Japanese-English name, only the source language is translated and only the first %l
    // is filled; DictTypeE keeps the English names whatever the table holds.
    const AppTypeConst je{QStringLiteral("je902")};
    EXPECT_EQ(je.ApplicationName, QStringLiteral("Dizionario Giapponese-English (%l)")); // target fixed, first %l only
    EXPECT_EQ(je.DictTypeE, QStringLiteral("Japanese-English"));
    const AppTypeConst ei{QStringLiteral("ei410")};
    EXPECT_EQ(ei.ApplicationName, QStringLiteral("Vocabolario Inglese-Italiano"));
    EXPECT_EQ(ei.DictTypeE, QStringLiteral("English-Italian"));
    Localizer::clearTable();
}

TEST(Edition, AddAppName)
{
    Localizer::clearTable();
    const AppTypeConst a;
    // Only the first %a is replaced, as the last check shows, and text without %a comes back
    // unchanged.
    EXPECT_EQ(a.addAppName(QStringLiteral("Quit %a")), QStringLiteral("Quit Japanese-English Dictionary"));
    EXPECT_EQ(a.addAppName(QStringLiteral("Nothing here")), QStringLiteral("Nothing here"));
    EXPECT_EQ(a.addAppName(QStringLiteral("%a / %a")), QStringLiteral("Japanese-English Dictionary / %a"));
}

TEST(Edition, LanguageNames)
{
    Localizer::clearTable();
    const AppTypeConst a;
    const char* letters[][2] = {{"i", "Italian"}, {"e", "English"}, {"s", "Spanish"}, {"g", "German"}, {"j", "Japanese"}};
    for (auto& l : letters) {
        EXPECT_EQ(a.getLanguageName(QString::fromLatin1(l[0])), QString::fromLatin1(l[1]));
        EXPECT_EQ(a.getLanguageNameE(QString::fromLatin1(l[0])), QString::fromLatin1(l[1]));
    }
    // An unknown letter, empty text or more than one letter gives an empty name.
    EXPECT_EQ(a.getLanguageName(QStringLiteral("x")), QString());
    EXPECT_EQ(a.getLanguageNameE(QString()), QString());
    EXPECT_EQ(a.getLanguageName(QStringLiteral("ej")), QString());
    Localizer::installTable({{QStringLiteral("Locales.kLangGerman"), QStringLiteral("Tedesco")}});
    EXPECT_EQ(a.getLanguageName(QStringLiteral("g")), QStringLiteral("Tedesco"));
    // getLanguageName follows the installed table, while getLanguageNameE keeps the English name.
    EXPECT_EQ(a.getLanguageNameE(QStringLiteral("g")), QStringLiteral("German"));
    Localizer::clearTable();
}

namespace {

// Text between the first "<tag>" and the next "</tag>" of the shipped page, found without
// regular expressions.
QString section(const QString& page, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    // Example: for "<jee>ab</jee>", a is 0, open has 5 characters and b is 7, so mid(5, 2) gives
    // ab. If no closing tag follows, b is -1, the length is negative and mid gives the rest of the
    // page. If the opening tag is missing, the result is empty.
    const qsizetype a = page.indexOf(open);
    if (a < 0)
        return QString();
    const qsizetype b = page.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), a);
    return page.mid(a + open.size(), b - a - open.size());
}

// Points the catalogue at a folder holding only an abbreviation page with this content.
class AbbreviationPage
{
public:
    // Writes text page 168, the page AbbreviationsLabel reads, so getAbbreviations sees only this
    // content.
    explicit AbbreviationPage(const QByteArray& content)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("TEXT"));
        QFile f(m_dir.path() + QStringLiteral("/TEXT/168.txt"));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.close();
        Catalogue::setResourceRoot(m_dir.path());
    }
    // The destructor body runs before m_dir is removed, so the catalogue is back on the shipped
    // resources before the folder goes.
    ~AbbreviationPage() { Catalogue::setResourceRoot(QStringLiteral(":/catalogue")); }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(Edition, AbbreviationsOfTheShippedPage)
{
    Localizer::clearTable();
    Catalogue::setResourceRoot(QStringLiteral(":/catalogue"));
    const QString page = Catalogue::AbbreviationsLabel();
    ASSERT_FALSE(page.isEmpty());
    const AppTypeConst a;
    const QString list = a.getAbbreviations();
    EXPECT_FALSE(list.isEmpty());
    // As these checks show, the section tag is the first two letters of the edition code followed
    // by the first letter, lowercased, of the interface language: jee by default, jei with
    // Italian, and ege with the edition code eg300.
    EXPECT_EQ(list, section(page, QStringLiteral("jee")));

    Localizer::installTable({{QStringLiteral("Locales.kLangCurrent2"), QStringLiteral("Italian")}});
    EXPECT_EQ(a.getAbbreviations(), section(page, QStringLiteral("jei")));
    Localizer::installTable({{QStringLiteral("Globals.kAppType2"), QStringLiteral("eg300")}});
    EXPECT_EQ(a.getAbbreviations(), section(page, QStringLiteral("ege")));
    // Overriding the edition code in the table changes which section is read, but not the record
    // built from the code.
    EXPECT_EQ(a.versionCheckingTag, QStringLiteral("jedictionary")); // the record does not change
    Localizer::clearTable();
}

TEST(Edition, AbbreviationSectionRules)
{
    Localizer::clearTable();
    const AppTypeConst a;
    struct Row
    {
        const char* page;
        const char* expected;
    };
    // A section whose text holds "<" yields nothing, and the search goes on to the next section
    // with the tag. Tag case is ignored, and a page without the tag gives empty text.
    const Row rows[] = {
        {"<jee>n. noun\nv. verb</jee><jee>second</jee>", "n. noun\nv. verb"}, // first section, line breaks kept
        {"<jee></jee>", ""},                                                 // nothing between the tags
        {"<jee>a<b</jee>", ""},                                              // "<" in the text
        {"<jee>a<b</jee> <jee>ok</jee>", "ok"},
        {"<jei>italian</jei>", ""},                                          // no section with the tag
        {"<JEE>Upper</JEE>", "Upper"},                                       // tags in any case
        {"", ""},
    };
    for (const Row& r : rows) {
        AbbreviationPage page{QByteArray(r.page)};
        EXPECT_EQ(a.getAbbreviations(), QString::fromUtf8(r.expected)) << r.page;
    }
}

// Each case puts a character that is special in regular expressions into the tag, and the right
// section is found only when the tag is matched as plain text: as patterns, je. would match jee
// and j*e would match jjje.
TEST(Edition, AbbreviationTagIsTakenLiterally)
{
    // A translated language name whose first letter has a meaning in expressions.
    const AppTypeConst a;
    {
        AbbreviationPage page{QByteArray("<jee>wrong</jee><je.>right</je.>")};
        Localizer::installTable({{QStringLiteral("Locales.kLangCurrent2"), QStringLiteral(".x")}});
        EXPECT_EQ(a.getAbbreviations(), QStringLiteral("right"));
    }
    {
        AbbreviationPage page{QByteArray("<je(>list</je(>")};
        Localizer::installTable({{QStringLiteral("Locales.kLangCurrent2"), QStringLiteral("(x")}});
        EXPECT_EQ(a.getAbbreviations(), QStringLiteral("list"));
    }
    {
        AbbreviationPage page{QByteArray("<j*e>list</j*e><jjje>no</jjje>")};
        Localizer::installTable({{QStringLiteral("Globals.kAppType2"), QStringLiteral("j*902")},
                                 {QStringLiteral("Locales.kLangCurrent2"), QStringLiteral("English")}});
        EXPECT_EQ(a.getAbbreviations(), QStringLiteral("list"));
    }
    Localizer::clearTable();
}
