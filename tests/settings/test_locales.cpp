/*
 * Tests the localized text constants and the table they are looked up in. The tests show each
 * Locales accessor returning the table's text under "Locales." plus its own name, or its built-in
 * English default when no such key is installed. The table is process-wide state shared by every
 * test: tests that install one hold a LocalizerReset so it is cleared when they end, and tests
 * that read defaults clear it first. The remaining tests cover Localizer itself: plain lookup,
 * parsing table text, choosing a language and loading a table file.
 */
#include "platform/Localizer.h"
#include "settings/Locales.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Clears the shared table when the scope ends, even after a failed ASSERT returns early, so
// translations installed here never reach a later test.
struct LocalizerReset
{
    ~LocalizerReset() { Localizer::clearTable(); }
};

// Reads the fixture's name, tab, hex lines, skipping blank and '#' lines. A line without a tab
// fails the size check, and parts.value(1) then gives an empty array, so that name expects empty
// text.
QMap<QString, QByteArray> expectedDefaults()
{
    QMap<QString, QByteArray> out;
    QFile f(QStringLiteral(DICT_TEST_DATA_DIR "/locales_defaults.txt"));
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value. An
    // unopened file reads as empty, and the test's size check of 132 then fails.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        EXPECT_EQ(parts.size(), 2);
        // The fixture holds hex, so carriage returns, blanks and non-ASCII bytes in the defaults
        // survive a line-based text file unchanged.
        out.insert(QString::fromLatin1(parts.at(0)), QByteArray::fromHex(parts.value(1)));
    }
    return out;
}
} // namespace

TEST(Locales, AllDefaultsMatchByteForByte)
{
    // Without a table every get() returns its default, which is what the fixture records.
    Localizer::clearTable();
    const QMap<QString, QByteArray> expected = expectedDefaults();
    ASSERT_EQ(expected.size(), 132);
    ASSERT_EQ(Locales::entryCount(), 132);
    QSet<QString> seen;
    for (int i = 0; i < Locales::entryCount(); ++i) {
        const Locales::Entry& e = Locales::entries()[i];
        const QString name = QString::fromLatin1(e.name);
        // With 132 entries, no name seen twice and each name found in a 132-name fixture, every
        // fixture line is matched exactly once.
        EXPECT_FALSE(seen.contains(name)) << e.name;
        seen.insert(name);
        ASSERT_TRUE(expected.contains(name)) << e.name;
        // Compared as UTF-8 bytes, so a non-ASCII character's encoding is checked exactly too.
        EXPECT_EQ(e.get().toUtf8(), expected.value(name)) << e.name;
    }
    EXPECT_EQ(seen.size(), 132);
}

TEST(Locales, SpecialCharactersAndBlanks)
{
    Localizer::clearTable();
    // Leading and trailing blanks and trailing carriage returns belong to the defaults and must
    // not be trimmed.
    EXPECT_EQ(Locales::kBuildDBWDRecordLABEL(), QStringLiteral(" items"));
    EXPECT_EQ(Locales::kPrefWDStatusTEXT(), QStringLiteral("Status: "));
    EXPECT_EQ(Locales::kPrefWDErrMsg8TEXT(), QStringLiteral("unknown error. "));
    EXPECT_EQ(Locales::kconstantInternet().toUtf8(), QByteArray("Internet Words\r"));
    EXPECT_EQ(Locales::kErrorPref().toUtf8(),
              QByteArray("An error occured reading the preferences file.\r\rPlease relaunch the application."));
    EXPECT_EQ(Locales::kExplanationAlertSendEmail().toUtf8(),
              QByteArray("This operation cannot be accomplished because your computer isn\xE2\x80\x99t connected to the Internet."));
    EXPECT_EQ(Locales::kNewEntryWDAlertMessage().toUtf8(),
              QByteArray("To send an entry suggestion to our language experts please be sure to fill either the "
                         "\"Word\" and the \"Transation\" fields.\r\rThank you."));
    // Placeholders such as %a, %f and %d, and the '&' marker, come back unexpanded.
    EXPECT_EQ(Locales::kMENUFileQuit(), QStringLiteral("Quit %a"));
    EXPECT_EQ(Locales::kAboutBoxWDTITLE(), QStringLiteral("%a"));
    EXPECT_EQ(Locales::kMainWDFoundTooManyLABEL(), QStringLiteral("Found %f, displayed %d"));
    EXPECT_EQ(Locales::kPrefWDShowTextAsTEXT(), QStringLiteral("Show &text as:"));
    // Texts of role: credits paragraphs are separated by one empty line.
    EXPECT_TRUE(Locales::kCreditsWDcreditsTEXT().contains(QStringLiteral("\r\r")));
    EXPECT_FALSE(Locales::kCreditsWDcreditsTEXTJE().contains(QStringLiteral("Writers")));
    EXPECT_TRUE(Locales::kAboutBoxWDCopryrightTEXT().contains(QStringLiteral("EDICT")));
    EXPECT_TRUE(Locales::OurSiteURL().startsWith(QStringLiteral("http")));
    // No text holds a line feed or a backslash.
    for (int i = 0; i < Locales::entryCount(); ++i) {
        EXPECT_FALSE(Locales::entries()[i].get().contains(QLatin1Char('\n'))) << Locales::entries()[i].name;
        EXPECT_FALSE(Locales::entries()[i].get().contains(QLatin1Char('\\'))) << Locales::entries()[i].name;
    }
}

TEST(Locales, KeysAreCaseExactAndSeparate)
{
    LocalizerReset reset;
    // Only the exact-case key "Locales.kMENUfile" applies to kMENUfile. The accessor kMENUEditFind
    // keeps its default although FindWDTITLE is translated.
    Localizer::installTable({
        {QStringLiteral("Locales.kMENUfile"), QStringLiteral("Archivio")},
        {QStringLiteral("Locales.kMENUFile"), QStringLiteral("wrong")},
        {QStringLiteral("Locales.klabelmenuwindow0"), QStringLiteral("Finestra")},
        {QStringLiteral("Locales.FindWDTITLE"), QStringLiteral("Trova nel campo")},
        {QStringLiteral("Locales.kPrefWDCancelBTN"), QStringLiteral("Annulla")},
    });
    EXPECT_EQ(Locales::kMENUfile(), QStringLiteral("Archivio"));
    EXPECT_EQ(Locales::klabelmenuwindow0(), QStringLiteral("Finestra"));
    EXPECT_EQ(Locales::FindWDTITLE(), QStringLiteral("Trova nel campo"));
    // Equal defaults are separate keys.
    EXPECT_EQ(Locales::kPrefWDCancelBTN(), QStringLiteral("Annulla"));
    EXPECT_EQ(Locales::FindWDCancelBUTTON(), QStringLiteral("Cancel"));
    EXPECT_EQ(Locales::kMENUEditFind(), QStringLiteral("Find in Field"));
}

TEST(Locales, NothingIsCached)
{
    LocalizerReset reset;
    Localizer::clearTable();
    // kLangCurrent2 has its own key, so installing kLangCurrent leaves it English. Each call
    // consults the table again, so clearing it restores the default at once.
    EXPECT_EQ(Locales::kLangCurrent(), QStringLiteral("English"));
    Localizer::installTable({{QStringLiteral("Locales.kLangCurrent"), QStringLiteral("German")}});
    EXPECT_EQ(Locales::kLangCurrent(), QStringLiteral("German"));
    EXPECT_EQ(Locales::kLangCurrent2(), QStringLiteral("English"));
    Localizer::clearTable();
    EXPECT_EQ(Locales::kLangCurrent(), QStringLiteral("English"));
}

TEST(Localizer, LookupWithAndWithoutTable)
{
    LocalizerReset reset;
    Localizer::clearTable();
    // With no table, lookup returns the fallback it is given, and a null fallback gives a null
    // string.
    EXPECT_EQ(Localizer::lookup(QStringLiteral("Globals.kAppType2"), QStringLiteral("je902")), QStringLiteral("je902"));
    EXPECT_EQ(Localizer::lookup(QStringLiteral("x"), QString()), QString());
    Localizer::installTable({{QStringLiteral("Globals.kLangVersion"), QStringLiteral("Italiano")}});
    EXPECT_EQ(Localizer::lookup(QStringLiteral("Globals.kLangVersion"), QStringLiteral("English")), QStringLiteral("Italiano"));
    EXPECT_EQ(Localizer::lookup(QStringLiteral("Globals.kAppType2"), QStringLiteral("je902")), QStringLiteral("je902"));
}

TEST(Localizer, ParseTable)
{
    const QByteArray text = "\xEF\xBB\xBF# comment\n"
                            "\n"
                            "Locales.a=Uno\r\n"
                            "Locales.b= due \n"
                            "Locales.c=tre\\r\\rquattro \\\\ \\q\n"
                            "Locales.d=a=b\n"
                            "Locales.e=\xE6\x97\xA5\xE6\x9C\xAC\n"
                            "Locales.f=\n"
                            "=nokey\n"
                            "junk line\n";
    const QHash<QString, QString> t = Localizer::parseTable(text);
    // Six entries: Locales.a to Locales.f. The "=nokey" and "junk line" lines add none.
    EXPECT_EQ(t.size(), 6);
    EXPECT_EQ(t.value(QStringLiteral("Locales.a")), QStringLiteral("Uno"));
    EXPECT_EQ(t.value(QStringLiteral("Locales.b")), QStringLiteral(" due "));
    EXPECT_EQ(t.value(QStringLiteral("Locales.c")), QStringLiteral("tre\r\rquattro \\ \\q"));
    EXPECT_EQ(t.value(QStringLiteral("Locales.d")), QStringLiteral("a=b"));
    EXPECT_EQ(t.value(QStringLiteral("Locales.e")), QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_TRUE(t.contains(QStringLiteral("Locales.f")));
    EXPECT_EQ(t.value(QStringLiteral("Locales.f")), QString());
}

TEST(Localizer, LanguageSelection)
{
    LocalizerReset reset;
    // English is shipped as a resource and holds no translations.
    EXPECT_TRUE(Localizer::setLanguage(QStringLiteral("English")));
    EXPECT_EQ(Localizer::language(), QStringLiteral("English"));
    EXPECT_EQ(Locales::kMENUfile(), QStringLiteral("File"));
    // An unknown language falls back to the defaults.
    Localizer::installTable({{QStringLiteral("Locales.kMENUfile"), QStringLiteral("X")}});
    // Besides returning false, an unknown language drops the installed table, so kMENUfile shows
    // "File" again rather than "X".
    EXPECT_FALSE(Localizer::setLanguage(QStringLiteral("Klingon")));
    EXPECT_EQ(Locales::kMENUfile(), QStringLiteral("File"));
    Localizer::setLanguage(QStringLiteral("English"));
}

TEST(Localizer, LoadTableFile)
{
    LocalizerReset reset;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Italian.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds the literal two-character escape "\r", which loading turns into carriage
    // returns, as parseTable does.
    f.write("Locales.kMENUEdit=Composizione\nLocales.kErrorPref=Errore.\\r\\rRiavvia.\n");
    f.close();
    ASSERT_TRUE(Localizer::loadTableFile(path));
    EXPECT_EQ(Locales::kMENUEdit(), QStringLiteral("Composizione"));
    EXPECT_EQ(Locales::kErrorPref(), QStringLiteral("Errore.\r\rRiavvia."));
    // A missing file makes loadTableFile return false.
    EXPECT_FALSE(Localizer::loadTableFile(dir.filePath(QStringLiteral("missing.txt"))));
}
