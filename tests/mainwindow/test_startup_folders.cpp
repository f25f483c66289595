// The support folder a first run makes, and the support folder moved while the program writes
// into it: nothing goes through a symbolic link, and where a write went is said.
#include "StartupFixture.h"
#include "StderrCapture.h"

#include "platform/FolderHandle.h"
#include "platform/SafeFile.h"

#include <QFileInfo>

namespace {
bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// While alive, SafeFile's writes call beginWrite as they begin.
struct BeginWriteScope
{
    explicit BeginWriteScope(std::function<void(const QString&)> beginWrite)
    {
        SafeFile::setFileCallsForTests({{}, {}, std::move(beginWrite)});
    }
    ~BeginWriteScope() { SafeFile::setFileCallsForTests({}); }
};
} // namespace

class StartupFolders : public StartupFixture
{
protected:
    QString edition() const { return QFileInfo(savedPageFile()).path(); }
    QString pageName() const { return QFileInfo(savedPageFile()).fileName(); }
};

// A first run makes the support folder's levels ("Nuvrik", then the edition's folder) one at a
// time, each in the one above as it holds it. One of them replaced by a symbolic link to a
// user's folder as soon as it is made: the program goes on in the folder it made, wherever that
// is now, and nothing reaches the user's folder: no folder made in it, no link page, and the
// user's file of the saved page's name stays as it was at the quit. The link pages are refused
// (the folder is no longer at its path) and the terminal says so.
TEST_F(StartupFolders, AFirstRunNeverReachesTheFoldersItMakesThroughALink)
{
    buildDatabase();
    const QString maker = QFileInfo(edition()).path();
    for (const QString& replaced : {maker, edition()}) {
        SCOPED_TRACE(replaced.toStdString());
        quitApp();
        ASSERT_TRUE(QDir(supportDir()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(supportDir()));
        QTemporaryDir users;
        ASSERT_TRUE(putBytes(users.filePath(pageName()), "the user's own file"));
        const QString aside = replaced + QStringLiteral(".aside");
        bool swapped = false;
        FolderHandle::setMadeHookForTests([&](const FolderHandle& made) {
            if (made.path() == replaced)
                swapped = QDir().rename(replaced, aside) && QFile::link(users.path(), replaced);
        });
        makeApp();
        QString terminal;
        bool opened = false;
        {
            StderrCapture capture;
            opened = open();
            quitApp();
            terminal = capture.text();
        }
        FolderHandle::setMadeHookForTests({});
        ASSERT_TRUE(swapped);
        EXPECT_TRUE(opened);
        EXPECT_EQ(entriesIn(users.path()), QStringList{pageName()});
        EXPECT_EQ(fileBytes(users.filePath(pageName())), QByteArray("the user's own file"));
        // The folder made is the one held: it took nothing either, its path leading elsewhere.
        const QString held = replaced == maker ? aside + QStringLiteral("/") + QFileInfo(edition()).fileName() : aside;
        EXPECT_TRUE(QFileInfo(held).isDir());
        EXPECT_EQ(entriesIn(held), QStringList());
        EXPECT_TRUE(terminal.contains(QStringLiteral("\"%1/Links\" could not be saved: the folder \"%1\" was moved, "
                                                     "replaced or deleted while the program ran")
                                          .arg(edition())))
            << terminal.toStdString();
        ASSERT_TRUE(QFile::remove(replaced));
    }
}

// The support folder moved away, and an empty folder made at its name, once the program found it
// in its place for a write, while the write goes on: the start-up page at the quit, the link pages
// of a first run. Each is written whole into the folder the program holds, wherever it is now;
// the new folder at its name takes nothing, and the terminal says where the write went.
TEST_F(StartupFolders, AWriteIntoTheSupportFolderMovedMeanwhileIsSaidToBeThere)
{
    buildDatabase();
    const QString aside = edition() + QStringLiteral(".moved");
    enum class Write { TheLinkPages, ThePage };
    for (const Write write : {Write::TheLinkPages, Write::ThePage}) {
        const bool page = write == Write::ThePage;
        SCOPED_TRACE(page ? "the page" : "the link pages");
        quitApp();
        ASSERT_TRUE(QDir(supportDir()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(supportDir()));
        QDir(aside).removeRecursively();
        makeApp();
        if (page) {
            ASSERT_TRUE(open());
            ASSERT_TRUE(lookUp(QStringLiteral("red")));
        }
        bool moved = false;
        const QString name = page ? pageName() : QStringLiteral("Links");
        BeginWriteScope scope([&](const QString& written) {
            if (!moved && written == name)
                moved = QDir().rename(edition(), aside) && QDir().mkpath(edition());
        });
        QString terminal;
        {
            StderrCapture capture;
            if (!page)
                EXPECT_TRUE(open());
            quitApp();
            terminal = capture.text();
        }
        ASSERT_TRUE(moved);
        EXPECT_TRUE(QFileInfo(aside + u'/' + name).exists());
        if (page)
            EXPECT_TRUE(fileBytes(aside + u'/' + name).contains("rosso"));
        else
            EXPECT_EQ(QDir(aside + QStringLiteral("/Links/English")).entryList(QDir::Files).size(), 12);
        EXPECT_EQ(entriesIn(edition()), QStringList());
        const QString said = page ? QStringLiteral("The support folder was moved while the start-up page was written: it "
                                                   "was saved in it, now \"%1\".")
                                  : QStringLiteral("The support folder was moved while the link pages were written: they "
                                                   "were saved in it, now \"%1\".");
        EXPECT_EQ(terminal.count(said.arg(aside)), 1) << terminal.toStdString();
        EXPECT_FALSE(terminal.contains(QStringLiteral("\"%1\" could not be saved").arg(edition() + u'/' + name)))
            << terminal.toStdString();
    }
}
