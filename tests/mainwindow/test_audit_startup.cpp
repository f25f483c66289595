#include "StartupFixture.h"

#include "settings/PrefStringArray.h"
#include "settings/PrefsIntArray.h"

#include <QComboBox>
#include <limits>

class AuditStartup : public StartupFixture
{
protected:
    void buildDatabaseOnce()
    {
        if (!QFileInfo::exists(dbPath()))
            buildDatabase();
    }
};

// Speech settings left by a machine with other voices (or by no speech at all) never stop
// the start-up: the window opens with no message.
TEST_F(AuditStartup, StoredVoiceThatNamesNoInstalledVoiceDoesNotStopStartUp)
{
    struct Case
    {
        const char* name;
        std::function<void(NuvrikPrefs&)> fill;
    };
    const Case cases[] = {
        {"voice 0", [](NuvrikPrefs& p) { p.setValue(QStringLiteral("VOICEindex"), qint32(0)); }},
        {"voice -1", [](NuvrikPrefs& p) { p.setValue(QStringLiteral("VOICEindex"), qint32(-1)); }},
        {"voice 999", [](NuvrikPrefs& p) { p.setValue(QStringLiteral("VOICEindex"), qint32(999)); }},
        {"voice max", [](NuvrikPrefs& p) {
             p.setValue(QStringLiteral("VOICEindex"), std::numeric_limits<qint32>::max());
             p.setValue(QStringLiteral("VOICErate"), -1.0e300);
         }},
        {"voice as text", [](NuvrikPrefs& p) {
             p.setValue(QStringLiteral("VOICEindex"), QStringLiteral("Kyoko"));
             p.setValue(QStringLiteral("VOICErate"), QStringLiteral("fast"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quitApp();
        QDir(prefsDir()).removeRecursively();
        QDir().mkpath(prefsDir());
        alerts.alerts.clear();
        makeApp();
        buildDatabaseOnce();
        writePrefs([&](NuvrikPrefs& p) {
            p.setValue(QStringLiteral("MainWDTextFont"), QStringLiteral("Baskerville"));
            c.fill(p);
        });
        ASSERT_TRUE(open());
        EXPECT_TRUE(alerts.alerts.isEmpty());
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->isVisible());
        EXPECT_TRUE(lookUp(QStringLiteral("red")));
        EXPECT_TRUE(window()->MainFLD->toPlainText().contains(QStringLiteral("rosso")));
    }
}

// The first run's file, written before the run ends, is read back by the next start as a
// sound store; so is the file of a run that ended with every value removed.
TEST_F(AuditStartup, FileOfARunThatEndedEarlyStartsTheNextRun)
{
    buildDatabaseOnce();
    ASSERT_TRUE(open());
    ASSERT_TRUE(QFileInfo::exists(prefsFile()));
    // The run is cut short: no shut-down. A store emptied and written stands for the worst
    // case of a file written before any value was in.
    {
        NuvrikPrefs emptied(prefsFile() + QStringLiteral(".copy"), QString::fromLatin1(PrefKeys::kVersion));
        ASSERT_TRUE(emptied.writeToFile());
    }
    MainWindow::destroyInstance();
    app.reset();
    ASSERT_TRUE(QFile::remove(prefsFile()));
    ASSERT_TRUE(QFile::rename(prefsFile() + QStringLiteral(".copy"), prefsFile()));

    makeApp();
    alerts.alerts.clear();
    ASSERT_TRUE(open());
    EXPECT_TRUE(alerts.alerts.isEmpty());
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
}

// A sound file whose values have kinds their keys are never read as: start-up goes on with
// those values dropped (as if never stored) instead of stopping on the first one it reads.
TEST_F(AuditStartup, ValuesOfAnotherKindAreDroppedNotFatal)
{
    buildDatabaseOnce();
    auto ints = std::make_shared<PrefsIntArray>();
    ints->arr = {1, 2};
    auto words = std::make_shared<PrefStringArray>();
    words->arr = {QStringLiteral("x")};
    struct Case
    {
        const char* key;
        PrefValue value;
        bool kept;
    };
    const Case cases[] = {
        {"WINheight", PrefValue(ints), false},
        {"WINkindOfSearch", PrefValue(words), false},
        {"WINshowAbbr", PrefValue(ints), false},
        {"MainWDTextFont", PrefValue(words), false},
        {"selectedDictionaries", PrefValue(qint32(3)), false},
        {"UnfoundedWords", PrefValue(QStringLiteral("x")), false},
        {"UnfoundedWords", PrefValue(ints), false},
        {"LastUpdateCheck", PrefValue(qint32(5)), false},
        {"VOICErate", PrefValue(qint32(200)), true},          // numbers read as one another
        {"MainWDTextSize", PrefValue(QStringLiteral("18")), true},
        {"WINtop", PrefValue(PrefDate(10.0)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        quitApp();
        QDir(prefsDir()).removeRecursively();
        QDir().mkpath(prefsDir());
        alerts.alerts.clear();
        makeApp();
        writePrefs([&](NuvrikPrefs& p) {
            p.setValue(QStringLiteral("LastPanel"), qint32(1));   // not a first run
            p.setVariantValue(QString::fromLatin1(c.key), c.value);
        });
        bool opened = false;
        EXPECT_NO_THROW(opened = open());
        ASSERT_TRUE(opened);
        EXPECT_TRUE(alerts.alerts.isEmpty());
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->isVisible());
        EXPECT_EQ(app->prefs->hasKey(QString::fromLatin1(c.key)), c.kept);
        EXPECT_TRUE(lookUp(QStringLiteral("red")));
        EXPECT_TRUE(window()->MainFLD->toPlainText().contains(QStringLiteral("rosso")));
    }
    // The file written at quit holds only readable values.
    quitApp();
    auto p = readPrefs();
    EXPECT_FALSE(p->isDamaged());
    EXPECT_GT(p->getIntValue(QStringLiteral("WINheight")), 0);
    EXPECT_EQ(p->getIntValue(QStringLiteral("LastPanel")), 1);
}
