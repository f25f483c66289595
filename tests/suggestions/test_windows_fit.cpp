#include "tests/WholeTexts.h"
#include "tests/suggestions/SuggestionWindowsFixture.h"

#include "app/Menu.h"
#include "settings/PrefKeys.h"
#include "controls/Select_Clicked_Word.h"
#include "suggestions/windows/SuggestionFields.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

// The edition's list: long items among short ones, two past the twelfth.
const QStringList kItems = {
    QStringLiteral("(n) noun"),           QStringLiteral("(v1) Ichidan verb"),
    QStringLiteral("(v5) Godan verb"),    QStringLiteral("(vs) noun or participle taking suru"),
    QStringLiteral("(vi) intransitive verb"), QStringLiteral("(vt) transitive verb"),
    QStringLiteral("(adj-i) i-adjective"), QStringLiteral("(adj-na) na-adjective"),
    QStringLiteral("(adj-no) noun taking the genitive no"), QStringLiteral("(adv) adverb"),
    QStringLiteral("(exp) expression"),   QStringLiteral("(int) interjection"),
    QStringLiteral("(pref) prefix"),      QStringLiteral("(suf) suffix"),
};

class SuggestionWindowsFit : public SuggestionWindowsFixture
{
protected:
    QFont appFont;

    void SetUp() override
    {
        appFont = QApplication::font();
        SuggestionWindowsFixture::SetUp();
    }
    void TearDown() override
    {
        SuggestionWindowsFixture::TearDown();
        QApplication::setFont(appFont);
    }

    // Suggestion windows with the given abbreviations, result font size and screen area.
    std::unique_ptr<SuggestionWindows> make(const QString& abbreviations, const QRect& area)
    {
        SuggestionContext c = windows->context();
        c.abbreviations = abbreviations;
        c.availableArea = [area](const QPoint&) { return area; };
        return std::make_unique<SuggestionWindows>(c);
    }
    void useResultSize(int points)
    {
        prefs->setValue(QString::fromLatin1(PrefKeys::MainWDTextFont), QApplication::font().family());
        prefs->setValue(QString::fromLatin1(PrefKeys::MainWDTextSize), qint32(points));
    }
};

// The grid of one window: four columns of three rows, the items in list order, each whole.
void expectAbbreviationGrid(QWidget* window)
{
    auto* grid = window->findChild<SuggestionFields::AbbreviationGrid*>();
    ASSERT_NE(grid, nullptr);
    for (int k = 0; k < 4; ++k) {
        for (int r = 0; r < 3; ++r) {
            QLabel* cell = grid->cell(k, r);
            SCOPED_TRACE(cell->text().toStdString());
            EXPECT_EQ(cell->text(), kItems[3 * k + r]);
            EXPECT_TRUE(cell->isVisible());
            // Columns share their left edge, rows their top; each column right of the last.
            EXPECT_EQ(cell->x(), grid->cell(k, 0)->x());
            EXPECT_EQ(cell->y(), grid->cell(0, r)->y());
            if (k > 0)
                EXPECT_GT(cell->x(), grid->cell(k - 1, r)->geometry().right());
            if (r > 0)
                EXPECT_GT(cell->y(), grid->cell(k, r - 1)->geometry().bottom());
        }
    }
    // Nothing cut, nothing covered (the grid and the labels around it included).
    EXPECT_EQ(cutTexts(window).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(SuggestionWindowsFit, AbbreviationsInFourColumnsOfThreeRows)
{
    for (double points : {0.0, 16.0}) {
        SCOPED_TRACE(points);
        if (points > 0) {
            QFont big = appFont;
            big.setPointSizeF(points);
            QApplication::setFont(big);
        }
        auto own = make(kItems.join(QLatin1Char('\r')), QRect(0, 0, 1280, 900));
        NewEntryWD* entry = own->newEntryWindow();
        expectAbbreviationGrid(entry);
        own->openModifySheet(QStringLiteral("a"), QStringLiteral("b"), QString(), QString());
        expectAbbreviationGrid(own->openModifyEntrySheet());
        own->closeAll();
        settle();
    }
}

TEST_F(SuggestionWindowsFit, FieldsFitTheResultFontAtEverySize)
{
    for (int points : {12, 24, 36}) {
        SCOPED_TRACE(points);
        useResultSize(points);
        auto own = make(kItems.join(QLatin1Char('\r')), QRect(0, 0, 1280, 1200));
        NewEntryWD* entry = own->newEntryWindow();
        entry->WordtoTranslate->setText(QStringLiteral("日本"));
        EXPECT_EQ(entry->WordtoTranslate->font().pointSize(), points);
        EXPECT_GE(entry->WordtoTranslate->height(), entry->WordtoTranslate->sizeHint().height());
        EXPECT_GE(entry->WordTranslate->viewport()->height(), 3 * entry->WordTranslate->fontMetrics().lineSpacing());
        EXPECT_EQ(cutTexts(entry).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(cutTexts(own->openExampleWindow()).join(QLatin1Char('\n')).toStdString(), "");
        own->openModifySheet(QStringLiteral("日本"), QStringLiteral("Japan"), QString(), QString());
        ModifyEntryWD* sheet = own->openModifyEntrySheet();
        EXPECT_GE(sheet->WordtoTranslate->height(), sheet->WordtoTranslate->sizeHint().height());
        EXPECT_EQ(cutTexts(sheet).join(QLatin1Char('\n')).toStdString(), "");
        UnfoundWD* unfoundWindow = own->unfoundWindow();
        EXPECT_EQ(cutTexts(unfoundWindow).join(QLatin1Char('\n')).toStdString(), "");
        own->closeAll();
        settle();
    }
}

// The new-entry window and its example window beside it, both on the screen area.
TEST_F(SuggestionWindowsFit, PlacementKeepsBothWindowsOnTheScreen)
{
    const struct
    {
        QRect area;
        int storedLeft, storedTop; // 0: none stored
        bool beside;               // room for the example window on the right
    } cases[] = {
        {QRect(0, 0, 1280, 900), 0, 0, true},
        {QRect(1280, 0, 1024, 768), 0, 0, true},
        {QRect(0, 0, 800, 600), 0, 0, false},
        {QRect(0, 0, 1280, 900), 3000, 2000, false},
        {QRect(0, 0, 1280, 900), 200, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 stored %3,%4")
                         .arg(c.area.width()).arg(c.area.height()).arg(c.storedLeft).arg(c.storedTop)
                         .toStdString());
        prefs->setValue(QString::fromLatin1(PrefKeys::NewEntryTOP), qint32(c.storedTop));
        prefs->setValue(QString::fromLatin1(PrefKeys::NewEntryLEFT), qint32(c.storedLeft));
        prefs->setValue(QString::fromLatin1(PrefKeys::NewEntryExampleTOP), qint32(0));
        auto own = make(QString(), c.area);
        NewEntryWD* entry = own->newEntryWindow();
        ExampleWD* example = own->openExampleWindow();
        ASSERT_NE(example, nullptr);
        EXPECT_TRUE(c.area.contains(entry->frameGeometry())) << entry->frameGeometry().x();
        EXPECT_TRUE(c.area.contains(example->frameGeometry())) << example->frameGeometry().x();
        if (c.storedTop > 0 && c.beside)
            EXPECT_EQ(entry->pos(), QPoint(c.storedLeft, c.storedTop));
        if (c.beside) {
            EXPECT_EQ(example->frameGeometry().topLeft(),
                      QPoint(entry->frameGeometry().right() + 1 + 4, entry->frameGeometry().top()));
            EXPECT_FALSE(example->frameGeometry().intersects(entry->frameGeometry()));
        }
        own->closeAll();
        settle();
    }
}

TEST_F(SuggestionWindowsFit, SuggestNewEntryBringsTheOpenWindowBackWithItsText)
{
    QPointer<NewEntryWD> entry = windows->newEntryWindow();
    entry->WordtoTranslate->setText(QStringLiteral("kaki"));
    entry->showMinimized();
    windows->openModifySheet(QStringLiteral("a"), QStringLiteral("b"), QString(), QString());
    QPointer<ModifyEntryWD> sheet = windows->openModifyEntrySheet();
    sheet->OtherActionButton->click();
    settle();
    EXPECT_TRUE(sheet.isNull());
    ASSERT_EQ(windows->openNewEntryWindow(), entry.data());
    EXPECT_EQ(entry->WordtoTranslate->text(), QStringLiteral("kaki"));
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(entry->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitForWindowActive(entry));
}

// The example window stays with its new-entry window: the window manager keeps it in front of
// that window, and it comes back with it.
TEST_F(SuggestionWindowsFit, ExampleWindowComesBackWithItsNewEntryWindow)
{
    QPointer<NewEntryWD> entry = windows->newEntryWindow();
    QPointer<ExampleWD> example = windows->openExampleWindow();
    ASSERT_TRUE(example);
    ASSERT_NE(example->windowHandle(), nullptr);
    EXPECT_EQ(example->windowHandle()->transientParent(), entry->windowHandle());
    example->showMinimized();
    entry->showMinimized();
    windows->openModifySheet(QStringLiteral("a"), QStringLiteral("b"), QString(), QString());
    windows->openModifyEntrySheet()->OtherActionButton->click();
    settle();
    for (QWidget* w : {static_cast<QWidget*>(entry.data()), static_cast<QWidget*>(example.data())}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_FALSE(w->windowState() & Qt::WindowMinimized) << w->objectName().toStdString();
    }
    EXPECT_TRUE(QTest::qWaitForWindowActive(entry));
}

// The sheet blocks the main window, menu bar and all: it carries the menu bar itself, and its
// File menu closes it and quits.
TEST_F(SuggestionWindowsFit, SheetsMenuBarClosesAndQuits)
{
    int quits = 0;
    Menu* menu = Menu::instance();
    menu->addHandler(nullptr, QStringLiteral("MENUFileChiudiProgramma"), [&quits] {
        ++quits;
        return true;
    });
    for (const char* item : {"MENUFileChiudiProgramma", "MenuFileClose"}) {
        SCOPED_TRACE(item);
        windows->openModifySheet(QStringLiteral("a"), QStringLiteral("b"), QString(), QString());
        QPointer<ModifyEntryWD> sheet = windows->openModifyEntrySheet();
        sheet->activateWindow();
        QApplication::setActiveWindow(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        auto* bar = sheet->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->window(), sheet.data());
        QMenu* file = menu->menu(QStringLiteral("UntitledMenu9"));
        ASSERT_TRUE(bar->actions().contains(file->menuAction()));

        // A click on File, then on the item.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
        QAction* action = menu->item(QLatin1String(item));
        EXPECT_TRUE(action->isEnabled());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(action).center());
        settle();
        if (QLatin1String(item) == QLatin1String("MenuFileClose")) {
            EXPECT_TRUE(sheet.isNull());
        } else {
            EXPECT_EQ(quits, 1);
            sheet->close();
            settle();
        }
    }
    menu->removeHandlers(nullptr);
}

// On a small screen at the largest result size the windows still fit, every button on the
// screen: the translation field gives up lines (it scrolls) rather than the buttons their place.
TEST_F(SuggestionWindowsFit, WindowsFitASmallScreenAtTheLargestSize)
{
    useResultSize(36);
    const QRect area(0, 0, 1024, 600);
    auto own = make(kItems.join(QLatin1Char('\r')), area);
    NewEntryWD* entry = own->newEntryWindow();
    own->openModifySheet(QStringLiteral("日本"), QStringLiteral("Japan"), QString(), QString());
    ModifyEntryWD* sheet = own->openModifyEntrySheet();
    settle();
    for (QWidget* w : {static_cast<QWidget*>(entry), static_cast<QWidget*>(sheet)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_LE(w->frameGeometry().height(), area.height());
        EXPECT_LE(w->frameGeometry().width(), area.width());
        auto* controls = dynamic_cast<SuggestionFields::EntryControls*>(w);
        ASSERT_NE(controls, nullptr);
        for (QWidget* b : {static_cast<QWidget*>(controls->SubmitButton), static_cast<QWidget*>(controls->CancelButton),
                           static_cast<QWidget*>(controls->OtherActionButton)}) {
            const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
            EXPECT_TRUE(w->rect().contains(r)) << b->objectName().toStdString() << " at " << r.y();
        }
        // The translation field still shows a line, and nothing overlaps it.
        EXPECT_GE(controls->WordTranslate->viewport()->height(), controls->WordTranslate->fontMetrics().lineSpacing());
        EXPECT_EQ(cutTexts(w).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// With a result font that is not installed the fields fall back as the result page does (the
// page's serif, not the interface's sans-serif).
TEST_F(SuggestionWindowsFit, FieldsDrawTheFontTheResultPageDraws)
{
    for (const char* name : {"Baskerville", "No Such Family 4711", "DejaVu Sans"}) {
        SCOPED_TRACE(name);
        prefs->setValue(QString::fromLatin1(PrefKeys::MainWDTextFont), QString::fromLatin1(name));
        prefs->setValue(QString::fromLatin1(PrefKeys::MainWDTextSize), qint32(16));
        QFont page;
        page.setFamilies(Select_Clicked_Word::fontFamiliesFor(QString::fromLatin1(name), QString()));
        auto own = make(QString(), QRect(0, 0, 1280, 900));
        NewEntryWD* entry = own->newEntryWindow();
        EXPECT_EQ(QFontInfo(entry->WordtoTranslate->font()).family(), QFontInfo(page).family());
        EXPECT_EQ(QFontInfo(entry->WordTranslate->font()).family(), QFontInfo(page).family());
        own->closeAll();
        settle();
    }
}

// "Unfound Words" opens beside the new-entry and example windows, on the screen: over neither
// where the screen is wide enough for the three (they move left to make room), else over the
// example window, which holds nothing to type into, never over the new-entry window.
TEST_F(SuggestionWindowsFit, UnfoundWordsOpensBesideTheOtherWindows)
{
    for (const QRect& area : {QRect(0, 0, 1280, 900), QRect(0, 0, 1024, 600), QRect(0, 0, 1600, 900)}) {
        SCOPED_TRACE(area.width());
        prefs->setValue(QString::fromLatin1(PrefKeys::UnfoundedWordsTOP), qint32(0));
        prefs->setValue(QString::fromLatin1(PrefKeys::NewEntryTOP), qint32(0));
        prefs->setValue(QString::fromLatin1(PrefKeys::NewEntryExampleTOP), qint32(0));
        auto own = make(QString(), area);
        NewEntryWD* entry = own->newEntryWindow();
        ExampleWD* example = own->openExampleWindow();
        ASSERT_NE(example, nullptr);
        UnfoundWD* unfound = own->unfoundWindow();
        settle();
        const int needed = entry->frameGeometry().width() + ExampleWD::kGap + example->frameGeometry().width() +
                           ExampleWD::kGap + unfound->frameGeometry().width();
        for (QWidget* w : {static_cast<QWidget*>(entry), static_cast<QWidget*>(example), static_cast<QWidget*>(unfound)})
            EXPECT_TRUE(area.contains(w->frameGeometry())) << w->objectName().toStdString();
        EXPECT_FALSE(unfound->frameGeometry().intersects(entry->frameGeometry()));
        EXPECT_EQ(unfound->frameGeometry().intersects(example->frameGeometry()), needed > area.width());
        EXPECT_EQ(example->frameGeometry().left(), entry->frameGeometry().right() + 1 + ExampleWD::kGap);
        // Beside them: top edges aligned with the new-entry window.
        EXPECT_EQ(unfound->frameGeometry().top(), entry->frameGeometry().top());
        own->closeAll();
        settle();
    }
}

} // namespace
