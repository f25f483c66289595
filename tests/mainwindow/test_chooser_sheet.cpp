/*
 * Drives the dictionary chooser pop-up and the selection sheet it opens on a freshly built test
 * database, checking what ends up in Globals::seldict2 and which chooser row is shown. The fixture
 * builds the database and opens the window before each test. In that database the chooser lists A
 * (id 3) at row 4 and B (id 5) at row 6. The sheet lists A, an empty divider row and B. Each sheet
 * is ended by a button and then deleted on the deferred-delete pass, so the next case can open a
 * new one.
 */
#include "StartupFixture.h"

#include "mainwindow/SelectDictionariesWD.h"
#include "settings/PrefsIntArray.h"

#include <QListWidget>
#include <QPushButton>

class ChooserSheet : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        buildDatabase();
        ASSERT_TRUE(open());
    }

    // The user chooses a row of the chooser.
    void choose(int row)
    {
        MainWindow* w = window();
        w->chooser->chooseDictFilePOP->setCurrentIndex(row);
        // The signal is emitted by hand so that the window handles the row as a user's choice, the
        // same path a click would take.
        emit w->chooser->chooseDictFilePOP->Change();
    }
    int rowOf(const QString& text) const { return window()->chooser->chooseDictFilePOP->findText(text); }
};

TEST_F(ChooserSheet, ChooserRowsAndSingleChoices)
{
    MainWindow* w = window();
    ASSERT_EQ(w->chooser->chooseDictFilePOP->count(), 7);
    EXPECT_EQ(w->chooser->chooseDictFilePOP->itemText(0), QStringLiteral("all the dictionaries"));
    EXPECT_EQ(w->chooser->chooseDictFilePOP->itemText(2), QStringLiteral("some dictionaries"));
    EXPECT_EQ(w->chooser->chooseDictFilePOP->itemText(4), QStringLiteral("A"));
    EXPECT_EQ(w->chooser->chooseDictFilePOP->itemData(4).toInt(), 3);
    EXPECT_EQ(w->chooser->chooseDictFilePOP->itemText(6), QStringLiteral("B"));
    EXPECT_EQ(w->chooser->chooseDictFilePOP->itemData(6).toInt(), 5);

    choose(6);
    // Picking a single dictionary stores just its id, here 5 for B; choosing row 0 afterwards
    // stores the empty list, which stands for all the dictionaries.
    EXPECT_EQ(Globals::seldict2->arr, QList<int>({5}));
    ASSERT_TRUE(lookUp(QStringLiteral("applet")));
    EXPECT_EQ(w->history().count(), 0);                  // "applet" is in A only
    ASSERT_TRUE(lookUp(QStringLiteral("cat")));
    EXPECT_EQ(w->statusLineText(), QStringLiteral("Found: 1"));
    choose(0);
    EXPECT_TRUE(Globals::seldict2->arr.isEmpty());

    // The program's own selection changes record nothing.
    Globals::seldict2->arr = {3};
    // Syncing the chooser to a stored {3} lands on row 4 (A) without changing the store or opening
    // a sheet.
    w->setChooseFileDictPopSelection();
    EXPECT_EQ(w->chooser->chooseDictFilePOP->currentIndex(), 4);
    EXPECT_EQ(Globals::seldict2->arr, QList<int>({3}));
    EXPECT_EQ(SelectDictionariesWD::existing(), nullptr);
}

// (start choice, clicks, button) -> (stored choice, chooser row)
TEST_F(ChooserSheet, SheetTable)
{
    struct Click { int row; bool option; };
    struct Case {
        const char* name;
        QList<int> start;
        QList<Click> clicks;
        const char* button;   // "ok", "cancel", "all+ok", "none+cancel"
        QList<int> stored;
        int chooserRow;
    };
    const Case cases[] = {
        {"all unchanged", {}, {}, "ok", {}, 0},
        {"uncheck B", {}, {{2, false}}, "ok", {3}, 4},
        {"divider click ignored", {}, {{2, false}, {1, false}}, "ok", {3}, 4},
        {"option-click checked clears, then check B", {}, {{0, true}, {2, false}}, "ok", {5}, 6},
        {"stale id dropped by OK", {5, 9}, {}, "ok", {5}, 6},
        {"stale id kept by Cancel", {5, 9}, {}, "cancel", {5, 9}, 2},
        {"cancel keeps one", {3}, {{2, false}}, "cancel", {3}, 4},
        {"All then OK", {3}, {}, "all+ok", {}, 0},
        {"None then Cancel", {}, {}, "none+cancel", {}, 0},
    };
    MainWindow* w = window();
    for (const Case& c : cases) {
        // Each case starts from its stored choice, mirrors it onto the chooser and then opens the
        // sheet through row 2.
        Globals::seldict2->arr = c.start;
        w->setChooseFileDictPopSelection();
        choose(2);
        SelectDictionariesWD* sheet = SelectDictionariesWD::existing();
        ASSERT_NE(sheet, nullptr) << c.name;
        EXPECT_TRUE(sheet->isVisible()) << c.name;
        EXPECT_EQ(sheet->DictionariesLIST->count(), 3) << c.name;
        EXPECT_TRUE(sheet->DictionariesLIST->item(1)->text().isEmpty()) << c.name;
        for (const Click& k : c.clicks)
            sheet->DictionariesLIST_CellClick(k.row, k.option);
        const QString b = QString::fromLatin1(c.button);
        if (b == QLatin1String("ok")) {
            sheet->OkBTN->click();
        } else if (b == QLatin1String("cancel")) {
            sheet->CancelBTN->click();
        } else if (b == QLatin1String("all+ok")) {
            sheet->SelectAllBTN->click();
            EXPECT_TRUE(sheet->OkBTN->isEnabled());
            sheet->OkBTN->click();
        } else if (b == QLatin1String("none+cancel")) {
            sheet->DeselectAllBTN->click();
            EXPECT_FALSE(sheet->OkBTN->isEnabled()) << c.name;
            // With nothing checked, OK is disabled, so the sheet is dismissed through reject, as
            // Escape would do.
            sheet->reject();   // Escape
        }
        // Lets queued handling of the button finish before the store and the chooser row are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(Globals::seldict2->arr, c.stored) << c.name;
        EXPECT_EQ(w->chooser->chooseDictFilePOP->currentIndex(), c.chooserRow) << c.name;
        // Flushing deferred deletes is what makes existing() return null, so the next case opens a
        // fresh sheet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(SelectDictionariesWD::existing(), nullptr) << c.name;
    }
}

TEST_F(ChooserSheet, OptionClickChecksAndClearsAll)
{
    choose(2);
    SelectDictionariesWD* sheet = SelectDictionariesWD::existing();
    ASSERT_NE(sheet, nullptr);
    auto checked = [&](int row) { return sheet->DictionariesLIST->item(row)->checkState() == Qt::Checked; };
    EXPECT_TRUE(checked(0));
    EXPECT_TRUE(checked(2));
    // An option-click on a checked row clears every row and disables OK; an option-click on an
    // unchecked row checks every row again.
    sheet->DictionariesLIST_CellClick(0, true);
    EXPECT_FALSE(checked(0));
    EXPECT_FALSE(checked(2));
    EXPECT_FALSE(sheet->OkBTN->isEnabled());
    sheet->DictionariesLIST_CellClick(2, true);
    EXPECT_TRUE(checked(0));
    EXPECT_TRUE(checked(2));
    EXPECT_TRUE(sheet->OkBTN->isEnabled());
    // The divider never shows a check box.
    EXPECT_FALSE(sheet->DictionariesLIST->item(1)->data(Qt::CheckStateRole).isValid());
    sheet->CancelBTN->click();
}
