#pragma once

#include "program/App.h"
#include "app/AppTypeConst.h"
#include "controls/SafePopupMenu.h"
#include "controls/SelectAllEditField.h"
#include "controls/Select_Clicked_Word.h"
#include "app/Globals.h"
#include "program/StartupHooks.h"
#include "dictionary/BooksTable.h"
#include "dictionary/DicTable.h"
#include "dictionary/EIdb.h"
#include "dictionary/LookupTask.h"
#include "mainwindow/DictionaryChooser.h"
#include "mainwindow/HistoryToolbar.h"
#include "links/LinksPanel.h"
#include "mainwindow/LookupForm.h"
#include "mainwindow/MainWindow.h"
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "tests/EnvGuard.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// Each test gets its own folders (preferences, support, resources) and its own App.
class StartupFixture : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    const EnvGuard prefsEnv{"DICT_PREFS_DIR", prefsDir().toUtf8()};
    const EnvGuard supportEnv{"DICT_SUPPORT_DIR", supportDir().toUtf8()};
    const EnvGuard resourcesEnv{"DICT_RESOURCES_DIR", resourcesDir().toUtf8()};
    RecordingAlertSink alerts;
    std::unique_ptr<App> app;

    QString prefsDir() const { return tmp.filePath(QStringLiteral("prefs")); }
    QString supportDir() const { return tmp.filePath(QStringLiteral("support")); }
    QString resourcesDir() const { return tmp.filePath(QStringLiteral("resources")); }
    QString dbPath() const { return QDir(resourcesDir()).filePath(QStringLiteral("database_01.vdb")); }
    QString editionPrefsDir() const { return prefsDir() + QStringLiteral("/Nuvrik/Japanese-English Dict"); }
    QString prefsFile() const { return editionPrefsDir() + QStringLiteral("/Preferences_02"); }
    QString savedPageFile() const
    {
        return supportDir() + QStringLiteral("/Nuvrik/Japanese-English Dict/Application Startup Settings Intel");
    }

    // The bytes of a file; empty when it cannot be read.
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(prefsDir());
        QDir().mkpath(supportDir());
        QDir().mkpath(resourcesDir());
        Alerts::setSink(&alerts);
        StartupHooks::reset();
        StartupHooks::showSplash() = false;
        makeApp();
    }

    void TearDown() override
    {
        quitApp();
        Alerts::setSink(nullptr);
        StartupHooks::reset();
    }

    void makeApp()
    {
        static int argc = 1;
        static char arg0[] = "test_mainwindow";
        static char* argv[] = {arg0, nullptr};
        app = std::make_unique<App>(argc, argv);
    }

    // Shut-down as at quit, then the App goes.
    void quitApp()
    {
        if (!app)
            return;
        app->Event_Close();
        MainWindow::destroyInstance();
        app.reset();
    }

    // A small dictionary: the two built-in books, then A (3), "-" (4), B (5).
    void buildDatabase()
    {
        EIdb db(dbPath());
        const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5));
        const qint64 main = db.booksT->add(BooksTable::kMainDictionary(), BooksTable::kMainDictionary(), when);
        db.booksT->add(BooksTable::kPhraseBook(), BooksTable::kPhraseBook(), when);
        const qint64 a = db.booksT->add(QStringLiteral("A"), QStringLiteral("a.txt"), when);
        db.booksT->add(QStringLiteral("-"), QStringLiteral("divider"), when);
        const qint64 b = db.booksT->add(QStringLiteral("B"), QStringLiteral("b.txt"), when);
        db.database().begin();
        db.dic->add(QStringLiteral("水"), QStringLiteral("water"), QStringLiteral("みず"), main);
        db.dic->add(QStringLiteral("apple"), QStringLiteral("1. fruit; 2. tree"), QStringLiteral("ringo"), main);
        db.dic->add(QStringLiteral("applet"), QStringLiteral("small program"), QString(), a);
        db.dic->add(QStringLiteral("red"), QStringLiteral("rosso"), QString(), main);
        db.dic->add(QStringLiteral("cat"), QStringLiteral("neko"), QString(), b);
        for (int i = 0; i < 130; ++i)
            db.dic->add(QStringLiteral("many%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("x"), QString(), b);
        db.database().commit();
    }

    // Writes a preference file as an earlier run left it.
    void writePrefs(const std::function<void(NuvrikPrefs&)>& fill)
    {
        QDir().mkpath(editionPrefsDir());
        NuvrikPrefs p(prefsFile(), QString::fromLatin1(PrefKeys::kVersion));
        fill(p);
        ASSERT_TRUE(p.writeToFile()) << p.lastError().toStdString();
    }

    // Runs the start-up and lets the launch step run.
    bool open()
    {
        const bool ok = app->Event_Open();
        QCoreApplication::processEvents();
        return ok;
    }

    MainWindow* window() const { return MainWindow::existing(); }

    // Looks up text as typed into the search field, and waits for the lookup to end.
    bool lookUp(const QString& text, bool wait = true)
    {
        MainWindow* w = window();
        QSignalSpy done(w->lookupTask, &LookupTask::lookupFinished);
        w->lookupForm->FindWordFLD->setText(text);
        w->FindBTN_Action();
        // A deadline, not a measure: a lookup on the bundled database under a sanitizer on a busy
        // machine can take seconds while the index loads.
        return !wait || done.count() > 0 || done.wait(30000);
    }

    std::unique_ptr<NuvrikPrefs> readPrefs() const
    {
        return std::make_unique<NuvrikPrefs>(prefsFile(), QString::fromLatin1(PrefKeys::kVersion));
    }
};
