#include "StartupFixture.h"

#include "app/Globals.h"
#include "controls/Select_Clicked_Word.h"
#include "mainwindow/SelectDictionariesWD.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

// The program on the bundled database: its added books and what a kanji entry's page shows.
class BundledBooks : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        const QString bundled = QStringLiteral(DICT_BUILD_DIR "/resources/database_01.vdb");
        if (!QFile::exists(bundled))
            GTEST_SKIP() << "bundled database not built";
        ASSERT_TRUE(QFile::copy(bundled, dbPath()));
        ASSERT_TRUE(open());
    }

    // The texts of the shown page's hit runs.
    QStringList blueTexts() const
    {
        const ResultViewPage& page = window()->MainFLD->page();
        QStringList out;
        for (const ResultViewPage::Run& r : page.runs())
            if (r.color == Globals::colBlue)
                out.append(page.text().mid(r.start, r.end - r.start));
        return out;
    }
};

TEST_F(BundledBooks, ChooserAndSheetListTheKanjiDictionary)
{
    MainWindow* w = window();
    const int row = w->chooser->chooseDictFilePOP->findText(QStringLiteral("Kanji Dictionary"));
    ASSERT_GT(row, 2);
    EXPECT_EQ(w->chooser->chooseDictFilePOP->itemData(row).toInt(), 4);
    EXPECT_GT(w->chooser->chooseDictFilePOP->findText(QStringLiteral("Computing Dictionary")), 2);

    w->chooser->chooseDictFilePOP->setCurrentIndex(2);   // "some dictionaries"
    emit w->chooser->chooseDictFilePOP->Change();
    SelectDictionariesWD* sheet = SelectDictionariesWD::existing();
    ASSERT_NE(sheet, nullptr);
    QStringList rows;
    for (int i = 0; i < sheet->DictionariesLIST->count(); ++i)
        rows.append(sheet->DictionariesLIST->item(i)->text());
    EXPECT_TRUE(rows.contains(QStringLiteral("Kanji Dictionary"))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Computing Dictionary"))) << rows.join(QLatin1Char('|')).toStdString();
    sheet->CancelBTN->click();
}

TEST_F(BundledBooks, KanjiEntriesShowTheirReadingAndItsHit)
{
    MainWindow* w = window();
    w->lookupForm->kindOfSearchPOP->setCurrentIndex(2);   // "equal"
    ASSERT_TRUE(lookUp(QStringLiteral("水")));
    const QString page = w->MainFLD->page().text();
    // The two Main Dictionary entries of 水 differ by their readings; the kanji's own entry
    // shows its on and kun readings.
    EXPECT_TRUE(page.contains(QStringLiteral("  水\r\t    [すい] 1. Wednesday"))) << page.left(300).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("  水\r\t    [みず] 1. water"))) << page.left(300).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("  水\r\t    [スイ;みず;みず-] water\r\t    [Kanji Dictionary] ")));

    // The reading looked up is marked on the page, in the entries that hold it.
    ASSERT_TRUE(lookUp(QStringLiteral("みず")));
    const QStringList blue = blueTexts();
    EXPECT_GE(blue.count(QStringLiteral("みず")), 2) << blue.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->MainFLD->page().text().contains(QStringLiteral("[みず]")));
}
