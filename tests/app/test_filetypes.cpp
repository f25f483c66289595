/*
 * Checks that FileTypes::init fills a fixed table of four declared file types, reachable both
 * through named static pointers and through all() in the same order, and that byName finds a type
 * only by its exact full name. A second test checks that a repeated init keeps the same objects,
 * that release clears every pointer and the list, and that init can then rebuild them. Both tests
 * share this static state, so each calls init itself before reading it.
 */
#include "app/FileTypes.h"

#include <gtest/gtest.h>

TEST(FileTypes, DeclaredTypesTable)
{
    // Called first because the static pointers and all() are only filled by init, and the order in
    // which tests run is not fixed.
    FileTypes::init();
    struct Row
    {
        const DeclaredFileType* type;
        const char* name;
        const char* extensions;
        const char* macType;
        const char* macCreator;
    };
    const Row rows[] = {
        {FileTypes::pUntitledType, "", ".prefs;.pref;.inf", "pref", "WP1c"},
        {FileTypes::pVirtualvolumeData, "virtualvolume/data", "", "bina", ""},
        {FileTypes::pDictionaryStartupData, "Dictionary/StartupData", "", "stdt", "WP1c"},
        {FileTypes::pTextTabSeparatedValues, "text/tab-separated-values", ".tsv", "TEXT", "????"},
    };
    const QList<const DeclaredFileType*> all = FileTypes::all();
    ASSERT_EQ(all.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        ASSERT_NE(r.type, nullptr);
        // The order of all() must match the rows, so index 0 is pUntitledType and index 3 is
        // pTextTabSeparatedValues.
        EXPECT_EQ(all[i], r.type);
        EXPECT_EQ(r.type->Name, QString::fromLatin1(r.name));
        EXPECT_EQ(r.type->Extensions, QString::fromLatin1(r.extensions));
        EXPECT_EQ(r.type->MacType, QString::fromLatin1(r.macType));
        EXPECT_EQ(r.type->MacCreator, QString::fromLatin1(r.macCreator));
        // Every MacType is four characters, including "TEXT" and "bina".
        EXPECT_EQ(r.type->MacType.size(), 4);
    }
    EXPECT_EQ(FileTypes::byName(QStringLiteral("virtualvolume/data")), FileTypes::pVirtualvolumeData);
    // Lookup is by exact full name only: an unknown name or a bare prefix such as "text" gives
    // null.
    EXPECT_EQ(FileTypes::byName(QStringLiteral("application/prefs")), nullptr);
    EXPECT_EQ(FileTypes::byName(QStringLiteral("text")), nullptr);
    // An empty name finds nothing, even though pUntitledType's name is empty.
    EXPECT_EQ(FileTypes::byName(QString()), nullptr);
}

TEST(FileTypes, InitTwiceKeepsTheSameTypesAndReleaseEmpties)
{
    FileTypes::init();
    const DeclaredFileType* first = FileTypes::pDictionaryStartupData;
    FileTypes::init();
    // A second init keeps the existing objects instead of building new ones, so pointers taken
    // earlier stay valid.
    EXPECT_EQ(FileTypes::pDictionaryStartupData, first);
    FileTypes::release();
    EXPECT_EQ(FileTypes::pUntitledType, nullptr);
    EXPECT_EQ(FileTypes::pVirtualvolumeData, nullptr);
    EXPECT_EQ(FileTypes::pDictionaryStartupData, nullptr);
    EXPECT_EQ(FileTypes::pTextTabSeparatedValues, nullptr);
    EXPECT_TRUE(FileTypes::all().isEmpty());
    // Rebuilt at the end so that tests running afterwards find the table filled.
    FileTypes::init();
    EXPECT_NE(FileTypes::pDictionaryStartupData, nullptr);
}
