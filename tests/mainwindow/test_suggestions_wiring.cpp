#include "tests/mainwindow/StartupFixture.h"

#include "platform/RecordingMailCommand.h"
#include "suggestions/windows/ModifyEntryWD.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionWindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using SuggestionsWiring = StartupFixture;

// The running program: a modify-entry link of the result view opens the sheet on the main
// window, and its dictionary list comes from the main window's database.
TEST_F(SuggestionsWiring, ModifyLinkOpensTheSheetOnTheMainWindow)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    auto* windows = app->findChild<SuggestionWindows*>();
    ASSERT_NE(windows, nullptr);

    emit w->MainFLD->modifyEntryRequested(QStringLiteral("apple"), QStringLiteral("fruit\rtree"),
                                          QStringLiteral("ringo"), QStringLiteral("Main Dictionary"));
    ModifyEntryWD* sheet = windows->openModifyEntrySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), w);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->WordtoTranslate->text(), QStringLiteral("apple"));
    EXPECT_EQ(sheet->WordTranslate->toPlainText(), QStringLiteral("fruit\ntree"));

    // "Suggest New Entry..." goes on to the new-entry window, whose popup lists the
    // database's own dictionaries with the separator row.
    sheet->OtherActionButton->click();
    NewEntryWD* entry = windows->openNewEntryWindow();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->PopupDictionary->count(), 3);
    EXPECT_EQ(entry->PopupDictionary->itemText(0), QStringLiteral("A"));
    EXPECT_EQ(entry->PopupDictionary->itemText(2), QStringLiteral("B"));
    EXPECT_EQ(entry->PopupDictionary->itemData(2).toInt(), 5);
    EXPECT_EQ(entry->PopupDictionary->currentIndex(), 1);
}

} // namespace
