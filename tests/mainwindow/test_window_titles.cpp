#include "StartupFixture.h"

#include "app/Menu.h"
#include "mainwindow/FindFieldWindow.h"
#include "mainwindow/SelectDictionariesWD.h"
#include "platform/widgets/WidgetAlertSink.h"
#include "preferences/window/PreferencesWD.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/ModifyEntryWD.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionWindows.h"
#include "suggestions/windows/UnfoundWD.h"
#include "update/window/VersionCheckResultsWD.h"
#include "windows/AboutBox.h"
#include "windows/CreditsWindow.h"
#include "windows/EISplashScreenWD.h"
#include "windows/IconizeWindow.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

const QString kProgram = QStringLiteral("Japanese-English Dictionary");

class WindowTitles : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // What Qt shows for a window without a title until the program names itself.
        QCoreApplication::setApplicationName(QStringLiteral("dictionary_app"));
        buildDatabase();
        ASSERT_TRUE(open());
    }
    void TearDown() override
    {
        if (SelectDictionariesWD* sheet = SelectDictionariesWD::existing())
            sheet->CancelBTN_Action();
        delete FindFieldWindow::existing();
        PreferencesWD::destroyInstance();
        AboutBox::destroyInstance();
        CreditsWindow::destroyInstance();
        IconizeWindow::destroyInstance();
        EISplashScreenWD::destroyInstance();
        StartupFixture::TearDown();
    }
    SuggestionWindows* suggestions() const { return app->findChild<SuggestionWindows*>(); }
};

struct TitleCase
{
    const char* window;
    std::function<QWidget*()> open;
    QString title;
};

// Every top-level window of the program, opened as the program opens it, shows the program's
// name or its own title, never the executable's name.
TEST_F(WindowTitles, EveryTopLevelWindowNamesTheProgramOrItself)
{
    std::unique_ptr<VersionCheckResultsWD> update;
    const TitleCase cases[] = {
        {"main window", [this]() -> QWidget* { return window(); }, kProgram},
        {"find", [this]() -> QWidget* {
             EXPECT_TRUE(lookUp(QStringLiteral("apple")));   // Find in Field needs a page
             window()->show();
             window()->activateWindow();
             QApplication::setActiveWindow(window());
             QCoreApplication::processEvents();
             Menu::instance()->refresh();
             Menu::instance()->choose(QStringLiteral("MenuEditFind"));
             return FindFieldWindow::existing();
         },
         QStringLiteral("Find in Field")},
        {"dictionary selection", [this]() -> QWidget* {
             SafePopupMenu* popup = window()->chooser->chooseDictFilePOP;
             popup->setCurrentIndex(popup->findText(QStringLiteral("some dictionaries")));
             emit popup->Change();
             return SelectDictionariesWD::existing();
         },
         QStringLiteral("Select the Dictionaries")},
        {"preferences", []() -> QWidget* { return PreferencesWD::instance(); }, kProgram + QStringLiteral(" Preferences")},
        {"about", []() -> QWidget* { return AboutBox::instance(); }, kProgram},
        {"credits", []() -> QWidget* { return CreditsWindow::instance(); }, QStringLiteral("Credits")},
        {"update", [&update]() -> QWidget* {
             update = std::make_unique<VersionCheckResultsWD>(QStringLiteral("https://x.test/d"), QStringLiteral("New"), QStringLiteral("News"));
             return update.get();
         },
         kProgram},
        {"new entry", [this]() -> QWidget* { return suggestions()->newEntryWindow(); }, QStringLiteral("Suggest New Entry")},
        {"example", [this]() -> QWidget* { return suggestions()->exampleWindow(); }, kProgram},
        {"modify entry", [this]() -> QWidget* { return suggestions()->modifyEntrySheet(); }, kProgram},
        {"words not found", [this]() -> QWidget* { return suggestions()->unfoundWindow(); }, QStringLiteral("Unfound Words")},
        {"mini window", []() -> QWidget* { return IconizeWindow::instance(); }, kProgram},
        {"splash", []() -> QWidget* { return EISplashScreenWD::instance(); }, kProgram},
    };
    ASSERT_NE(suggestions(), nullptr);
    for (const TitleCase& c : cases) {
        QWidget* w = c.open();
        ASSERT_NE(w, nullptr) << c.window;
        EXPECT_TRUE(w->isWindow()) << c.window;
        EXPECT_EQ(w->windowTitle(), c.title) << c.window;
    }
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), kProgram);

    // No other window on screen goes without a name.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<QMenu*>(w) || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        EXPECT_FALSE(w->windowTitle().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->windowTitle().contains(QLatin1String("dictionary_app"))) << w->metaObject()->className();
    }
}

TEST_F(WindowTitles, MessageBoxesNameTheProgram)
{
    WidgetAlertSink sink([] {});
    QString title;
    QTimer::singleShot(0, [&title] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->accept();
        }
    });
    sink.messageBox(QStringLiteral("An error occured trying to speak the text."), QString(), 0, QString());
    EXPECT_EQ(title, kProgram);
}

} // namespace
