#include "platform/Localizer.h"
#include "settings/Locales.h"

#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace {
// The constant names listed in the defaults fixture, in file order.
QStringList fixtureNames()
{
    QStringList names;
    QFile f(QStringLiteral(DICT_TEST_DATA_DIR "/locales_defaults.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        names.append(QString::fromLatin1(line.left(line.indexOf('\t'))));
    }
    return names;
}
} // namespace

// Every constant looks itself up under "Locales." + its own name, and under no other key.
TEST(LocalesKeys, EveryConstantReadsItsOwnKey)
{
    const QStringList names = fixtureNames();
    ASSERT_EQ(names.size(), 132);
    QHash<QString, QString> table;
    for (const QString& n : names)
        table.insert(QStringLiteral("Locales.") + n, QStringLiteral("T:") + n);
    Localizer::installTable(table);
    ASSERT_EQ(Locales::entryCount(), 132);
    for (int i = 0; i < Locales::entryCount(); ++i) {
        const Locales::Entry& e = Locales::entries()[i];
        EXPECT_EQ(e.get(), QStringLiteral("T:") + QString::fromLatin1(e.name)) << e.name;
    }
    // A few accessors called by name, so a table entry wired to the wrong function shows too.
    EXPECT_EQ(Locales::kMENUfile(), QStringLiteral("T:kMENUfile"));
    EXPECT_EQ(Locales::FindWDTITLE(), QStringLiteral("T:FindWDTITLE"));
    EXPECT_EQ(Locales::kAboutBoxWDCopryrightTEXT(), QStringLiteral("T:kAboutBoxWDCopryrightTEXT"));
    EXPECT_EQ(Locales::OurSiteURL(), QStringLiteral("T:OurSiteURL"));
    EXPECT_EQ(Locales::kErrorPref(), QStringLiteral("T:kErrorPref"));
    Localizer::clearTable();
}

// A key differing only in letter case is another key.
TEST(LocalesKeys, LookupIsCaseExact)
{
    Localizer::installTable({{QStringLiteral("locales.kMENUEdit"), QStringLiteral("x")},
                             {QStringLiteral("Locales.kmenuedit"), QStringLiteral("y")},
                             {QStringLiteral("Locales.kMENUEdit "), QStringLiteral("z")}});
    EXPECT_EQ(Locales::kMENUEdit(), QStringLiteral("Edit"));
    Localizer::clearTable();
}
