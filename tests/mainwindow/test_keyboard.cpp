#include "StartupFixture.h"

#include "app/FileTypes.h"
#include "app/Menu.h"
#include "mainwindow/SelectDictionariesWD.h"
#include "links/LinkPages.h"
#include "platform/RecordingBrowser.h"
#include "platform/widgets/WidgetAlertSink.h"
#include "settings/PrefsIntArray.h"
#include "suggestions/windows/ModifyEntryWD.h"
#include "suggestions/windows/SuggestionWindows.h"
#include "tests/TabStops.h"
#include "tests/controls/ModifyLinkPage.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

// The lookup window in front, as the user meets it.
class KeyboardWindow : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        buildDatabase();
        ASSERT_TRUE(open());
        MainWindow* w = window();
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void TearDown() override
    {
        if (SelectDictionariesWD* sheet = SelectDictionariesWD::existing())
            sheet->CancelBTN_Action();
        StartupFixture::TearDown();
    }

    QWidget* focused() const { return QApplication::focusWidget(); }
    // Where the keyboard is: a control, or the result view and the link it is on.
    QString stop() const
    {
        Select_Clicked_Word* view = window()->MainFLD;
        if (focused() != view || view->keyboardLink() < 0)
            return TabStops::nameOf(focused());
        return QStringLiteral("page:") + view->textCursor().selectedText();
    }
    SelectAllEditField* field() const { return window()->lookupForm->FindWordFLD; }
    SafePopupMenu* chooserPopup() const { return window()->chooser->chooseDictFilePOP; }

    // Runs start and waits for the lookup it starts to end.
    bool lookupEnds(const std::function<void()>& start)
    {
        QSignalSpy done(window()->lookupTask, &LookupTask::lookupFinished);
        start();
        return done.count() > 0 || done.wait(5000);
    }
    // Presses Return in widget; true when exactly one Find followed and its lookup ended.
    bool returnPressesFind(QWidget* widget)
    {
        QSignalSpy finds(window()->lookupForm, &LookupForm::findRequested);
        QSignalSpy done(window()->lookupTask, &LookupTask::lookupFinished);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Return);
        if (finds.count() == 0 && !finds.wait(5000))
            return false;
        if (done.count() == 0 && !done.wait(5000))
            return false;
        QCoreApplication::processEvents();
        return finds.count() == 1;
    }
    // Viewport point of the middle of the first occurrence of word in the result view.
    QPoint pointOf(const QString& word) const
    {
        Select_Clicked_Word* view = window()->MainFLD;
        const int at = view->toPlainText().indexOf(word);
        EXPECT_GE(at, 0) << word.toStdString();
        QTextCursor c(view->document());
        c.setPosition(at + word.size() / 2);
        return view->cursorRect(c).center();
    }
};

} // namespace

// Whatever starts a lookup (found or not), the search field ends with the focus and its text
// selected, so the next word typed replaces the query.
TEST_F(KeyboardWindow, SearchFieldHasTheFocusAfterEveryLookup)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    struct Case
    {
        const char* name;
        QString expected;
        std::function<void()> start;
    };
    const QList<Case> cases = {
        {"double click on a word of the page", QStringLiteral("red"),
         [&] {
             w->MainFLD->setFocus();
             QTest::mouseDClick(w->MainFLD->viewport(), Qt::LeftButton, {}, pointOf(QStringLiteral("red")));
         }},
        {"Find button", QStringLiteral("cat"),
         [&] {
             field()->setText(QStringLiteral("cat"));
             w->MainFLD->setFocus();
             QTest::mouseClick(w->lookupForm->FindBTN, Qt::LeftButton);
         }},
        {"double click on a translation", QStringLiteral("neko"),
         [&] {
             w->MainFLD->setFocus();
             QTest::mouseDClick(w->MainFLD->viewport(), Qt::LeftButton, {}, pointOf(QStringLiteral("neko")));
         }},
        {"Return in the search field", QStringLiteral("apple"),
         [&] {
             field()->setText(QStringLiteral("apple"));
             field()->setFocus();
             field()->deselect();
             QTest::keyClick(field(), Qt::Key_Return);
         }},
        {"Find Clipboard", QStringLiteral("red"),
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("red"));
             w->MainFLD->setFocus();
             w->findClipboardMenuAction();
         }},
        {"Find finding nothing", QStringLiteral("zzz"),
         [&] {
             field()->setText(QStringLiteral("zzz"));
             w->MainFLD->setFocus();
             QTest::mouseClick(w->lookupForm->FindBTN, Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        alerts.beeps = 0;
        ASSERT_TRUE(lookupEnds(c.start)) << c.name;
        EXPECT_EQ(alerts.beeps, c.expected == QLatin1String("zzz") ? 1 : 0) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(focused(), field()) << c.name;
        EXPECT_EQ(field()->text(), c.expected) << c.name;
        EXPECT_EQ(field()->selectedText(), c.expected) << c.name;
    }
}

// Back and Forward answer the platform's keys (Alt+Left and Alt+Right here) wherever the
// keyboard is in the window; the keys the text fields take for their own leave the history.
TEST_F(KeyboardWindow, BackAndForwardKeysWalkTheHistory)
{
    MainWindow* w = window();
    struct Case
    {
        const char* name;
        bool backFirst;        // Back from the toolbar before the key
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* page;      // the query of the page shown after the key
    };
    const QList<Case> cases = {
        {"Alt+Left in the search field", false, field(), Qt::Key_Left, Qt::AltModifier, "red"},
        {"Alt+Left in the result view", false, w->MainFLD, Qt::Key_Left, Qt::AltModifier, "red"},
        {"Alt+Right in the search field", true, field(), Qt::Key_Right, Qt::AltModifier, "cat"},
        {"Alt+Right in the result view", true, w->MainFLD, Qt::Key_Right, Qt::AltModifier, "cat"},
        {"Alt+Right at the newest page", false, field(), Qt::Key_Right, Qt::AltModifier, "cat"},
        {"Ctrl+Left in the search field", false, field(), Qt::Key_Left, Qt::ControlModifier, "cat"},
        {"Left in the result view", false, w->MainFLD, Qt::Key_Left, Qt::NoModifier, "cat"},
        {"Backspace in the search field", false, field(), Qt::Key_Backspace, Qt::NoModifier, "cat"},
        {"Backspace in the result view", false, w->MainFLD, Qt::Key_Backspace, Qt::NoModifier, "cat"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(lookUp(QStringLiteral("red"))) << c.name;
        ASSERT_TRUE(lookUp(QStringLiteral("cat"))) << c.name;
        if (c.backFirst)
            w->goBack();
        c.target->setFocus();
        QTest::keyClick(w->windowHandle(), c.key, c.modifiers);
        QCoreApplication::processEvents();
        ASSERT_NE(w->history().current(), nullptr) << c.name;
        EXPECT_EQ(w->history().current()->query, QString::fromLatin1(c.page)) << c.name;
    }
}

// Find is the window's default button: Return pressed in any control of the window looks up
// the search field's text, once.
TEST_F(KeyboardWindow, ReturnAnywhereInTheWindowPressesFind)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    const QList<std::pair<const char*, QWidget*>> controls = {
        {"kind of match", w->lookupForm->kindOfSearchPOP},
        {"dictionary chooser", chooserPopup()},
        {"result view", w->MainFLD},
        {"search field", field()},
        {"Find", w->lookupForm->FindBTN},
    };
    const QStringList queries = {QStringLiteral("cat"), QStringLiteral("apple"), QStringLiteral("red"),
                                 QStringLiteral("many"), QStringLiteral("cat")};
    for (int i = 0; i < controls.size(); ++i) {
        const int pages = w->history().count();
        field()->setText(queries[i]);
        ASSERT_TRUE(returnPressesFind(controls[i].second)) << controls[i].first;
        EXPECT_EQ(w->history().count(), pages + 1) << controls[i].first;
        EXPECT_EQ(w->searchedString, queries[i]) << controls[i].first;
        EXPECT_EQ(SelectDictionariesWD::existing(), nullptr) << controls[i].first;
    }
}

// Tab walks the window as it reads: chooser, kind of match, search field, Find, result view;
// Find shows that it has the focus.
TEST_F(KeyboardWindow, TabOrderFollowsTheWindowAndFindShowsTheFocus)
{
    MainWindow* w = window();
    QPushButton* find = w->lookupForm->FindBTN;
    const QImage unfocused = find->grab().toImage();

    chooserPopup()->setFocus();
    ASSERT_EQ(focused(), chooserPopup());
    const QList<QWidget*> expected = {w->lookupForm->kindOfSearchPOP, field(), find, w->MainFLD};
    for (QWidget* next : expected) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused(), next) << (focused() ? focused()->objectName().toStdString() : "none");
        if (next == find)
            EXPECT_NE(find->grab().toImage(), unfocused) << "Find draws no focus mark";
    }
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), find);
}

// Down on the closed chooser shows "some dictionaries" without opening the sheet; Return then
// opens it. A step onto a dictionary chooses it; leaving a pending step shows the choice again.
TEST_F(KeyboardWindow, ChooserDownOpensTheSheetOnlyOnReturn)
{
    MainWindow* w = window();
    SafePopupMenu* pop = chooserPopup();
    ASSERT_EQ(pop->currentIndex(), 0);
    QSignalSpy finds(w->lookupForm, &LookupForm::findRequested);

    pop->setFocus();
    QTest::keyClick(pop, Qt::Key_Down);
    EXPECT_EQ(pop->currentIndex(), 2);
    EXPECT_EQ(SelectDictionariesWD::existing(), nullptr);
    EXPECT_TRUE(w->chooser->sheetPending());
    EXPECT_TRUE(Globals::seldict2->arr.isEmpty());

    // Leaving the chooser shows the choice that holds.
    QTest::keyClick(pop, Qt::Key_Tab);
    EXPECT_EQ(pop->currentIndex(), 0);
    EXPECT_FALSE(w->chooser->sheetPending());

    pop->setFocus();
    QTest::keyClick(pop, Qt::Key_Down);
    QTest::keyClick(pop, Qt::Key_Return);
    ASSERT_NE(SelectDictionariesWD::existing(), nullptr);
    EXPECT_TRUE(SelectDictionariesWD::existing()->isVisible());
    SelectDictionariesWD::existing()->CancelBTN_Action();
    QCoreApplication::processEvents();
    EXPECT_EQ(pop->currentIndex(), 0);

    // A step onto a dictionary row chooses it at once.
    pop->setFocus();
    QTest::keyClick(pop, Qt::Key_Down);
    QTest::keyClick(pop, Qt::Key_Down);
    EXPECT_EQ(pop->currentIndex(), 4);
    EXPECT_EQ(Globals::seldict2->arr, QList<int>({3}));
    EXPECT_EQ(SelectDictionariesWD::existing(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(finds.count(), 0);
}

// Space toggles the current row of the selection sheet as a click does; dividers stay empty.
TEST_F(KeyboardWindow, SpaceTogglesTheCurrentRowOfTheSheet)
{
    MainWindow* w = window();
    SelectDictionariesWD::instance()->prompt(w);
    SelectDictionariesWD* sheet = SelectDictionariesWD::existing();
    ASSERT_NE(sheet, nullptr);
    QListWidget* list = sheet->DictionariesLIST;
    QApplication::setActiveWindow(sheet);
    list->setFocus();
    ASSERT_EQ(list->currentRow(), 0);
    auto checks = [&] {
        QList<int> out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->data(Qt::CheckStateRole).isValid() ? int(list->item(i)->checkState()) : -1);
        return out;
    };
    ASSERT_EQ(checks(), QList<int>({Qt::Checked, -1, Qt::Checked}));

    QTest::keyClick(list, Qt::Key_Space);                        // A off
    EXPECT_EQ(checks(), QList<int>({Qt::Unchecked, -1, Qt::Checked}));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);                        // the divider: nothing
    EXPECT_EQ(checks(), QList<int>({Qt::Unchecked, -1, Qt::Checked}));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);                        // B off: nothing left to store
    EXPECT_EQ(checks(), QList<int>({Qt::Unchecked, -1, Qt::Unchecked}));
    EXPECT_FALSE(sheet->OkBTN->isEnabled());
    QTest::keyClick(list, Qt::Key_Space);                        // B on again
    EXPECT_TRUE(sheet->OkBTN->isEnabled());
    QTest::keyClick(list, Qt::Key_Return);                       // OK
    QCoreApplication::processEvents();
    EXPECT_EQ(Globals::seldict2->arr, QList<int>({5}));
    EXPECT_EQ(chooserPopup()->currentIndex(), 6);
}

// Every beep is seen as well as heard: one flash of the window per nothing-found lookup.
TEST_F(KeyboardWindow, OneVisualBellPerNothingFoundLookup)
{
    MainWindow* w = window();
    int sounds = 0;
    WidgetAlertSink sink([&] { ++sounds; }, [&]() -> QWidget* { return QApplication::activeWindow(); });
    Alerts::setSink(&sink);

    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    EXPECT_EQ(sink.visualBell().flashes(), 0);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(lookUp(QStringLiteral("nothing%1").arg(n)));
        EXPECT_EQ(sounds, n);
        EXPECT_EQ(sink.visualBell().flashes(), n);
        EXPECT_TRUE(w->MainFLD->toPlainText().contains(QStringLiteral("rosso")));   // the page stays
    }
    QWidget* flash = w->contentArea()->findChild<QWidget*>(QStringLiteral("visualBell"));
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->geometry(), w->contentArea()->rect());
    // The flash goes by itself.
    QSignalSpy gone(flash, &QObject::destroyed);
    EXPECT_TRUE(gone.wait(5000));

    ASSERT_TRUE(lookUp(QStringLiteral("cat")));
    EXPECT_EQ(sink.visualBell().flashes(), 3);
    Alerts::setSink(&alerts);
}

// The file types are declared while the application object lives, and only then.
TEST_F(KeyboardWindow, FileTypesLiveWithTheApplicationObject)
{
    EXPECT_EQ(FileTypes::all().size(), 4);
    EXPECT_EQ(FileTypes::byName(QStringLiteral("Dictionary/StartupData")), FileTypes::pDictionaryStartupData);
    quitApp();
    EXPECT_TRUE(FileTypes::all().isEmpty());
    EXPECT_EQ(FileTypes::pVirtualvolumeData, nullptr);
    makeApp();
    EXPECT_EQ(FileTypes::all().size(), 4);
}

// A page taken off the view takes its words with it: a double click reads nothing of it.
TEST_F(KeyboardWindow, ClearedResultViewKeepsNoPage)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    ASSERT_FALSE(w->MainFLD->page().text().isEmpty());
    w->clearResultView();
    EXPECT_TRUE(w->resultViewIsEmpty());
    EXPECT_TRUE(w->MainFLD->page().text().isEmpty());
    QSignalSpy asked(w->MainFLD, &Select_Clicked_Word::wordLookupRequested);
    w->MainFLD->doubleClickAt(2);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), QString());
}

// A second start brings back a minimised window.
TEST_F(KeyboardWindow, ReopenRestoresAMinimisedWindow)
{
    MainWindow* w = window();
    w->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->isMinimized());
    app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
}

// When the dictionary list cannot be read, the chooser still offers its fixed rows.
TEST_F(KeyboardWindow, ChooserKeepsItsFixedRowsWhenTheBooksCannotBeRead)
{
    MainWindow* w = window();
    const QString broken = tmp.filePath(QStringLiteral("nobooks.vdb"));
    {
        EIdb db(broken);
        db.database().exec(QStringLiteral("ALTER TABLE books RENAME COLUMN bookName TO title"));
    }
    auto unreadable = std::make_unique<EIdb>();
    unreadable->Open(broken);
    std::swap(w->theDatabase, unreadable);
    EXPECT_THROW(w->updateChooseDictFilePOP(), DatabaseError);
    std::swap(w->theDatabase, unreadable);

    SafePopupMenu* pop = chooserPopup();
    ASSERT_EQ(pop->count(), 4);
    EXPECT_EQ(pop->itemText(0), QStringLiteral("all the dictionaries"));
    EXPECT_EQ(pop->itemText(2), QStringLiteral("some dictionaries"));
    EXPECT_EQ(pop->currentIndex(), 0);
}

// Alt with a menu's underlined letter, and F10, open the menus from the search field; nothing
// is typed into it.
TEST_F(KeyboardWindow, AltLetterAndF10OpenTheMenus)
{
    const QList<QMenu*> menus = Menu::instance()->menus();
    ASSERT_EQ(menus.size(), 4);
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int menu;
    } cases[] = {{Qt::Key_F, Qt::AltModifier, 0}, {Qt::Key_E, Qt::AltModifier, 1}, {Qt::Key_W, Qt::AltModifier, 2},
                 {Qt::Key_H, Qt::AltModifier, 3}, {Qt::Key_F10, Qt::NoModifier, 0}};
    for (const Case& c : cases) {
        const QString key = QKeySequence(c.key | c.modifiers).toString();
        field()->clear();
        field()->setFocus();
        QTest::keyClick(field(), c.key, c.modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return menus[c.menu]->isVisible(); }, 2000)) << key.toStdString();
        for (int i = 0; i < menus.size(); ++i)
            if (i != c.menu)
                EXPECT_FALSE(menus[i]->isVisible()) << key.toStdString() << " " << i;
        EXPECT_TRUE(field()->text().isEmpty()) << key.toStdString();
        for (QMenu* m : menus)
            m->close();
        window()->menuBar()->setActiveAction(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menus[c.menu]->isVisible(); }, 2000));
    }
}

// Ctrl+Z in the search field undoes the typing there first; with nothing typed to undo, Undo
// shows the saved start-up page as it always does. The menu item does the same.
TEST_F(KeyboardWindow, UndoInTheSearchFieldUndoesTheTypingFirst)
{
    MainWindow* w = window();
    // The saved start-up page is the page of "red".
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    w->writeStartup();
    ASSERT_TRUE(QFileInfo::exists(savedPageFile()));
    const QString savedPage = w->MainFLD->toPlainText();
    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    const QString page = w->MainFLD->toPlainText();
    ASSERT_NE(page, savedPage);
    field()->setFocus();
    field()->setCursorPosition(int(field()->text().size()));
    QTest::keyClicks(field(), QStringLiteral("s"));
    ASSERT_EQ(field()->text(), QStringLiteral("apples"));

    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field()->text(), QStringLiteral("apple"));
    EXPECT_EQ(w->MainFLD->toPlainText(), page) << "the page stays";
    EXPECT_FALSE(w->undoDone);

    // Nothing typed is left: the saved start-up page comes back.
    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->undoDone);
    EXPECT_EQ(w->MainFLD->toPlainText(), savedPage);
    EXPECT_EQ(field()->text(), QStringLiteral("red"));

    // Typing after it is undone by Edit > Undo as well, though the page's Undo is used up.
    field()->setFocus();
    const QString shown = field()->text();
    QTest::keyClicks(field(), QStringLiteral("xy"));
    Menu::instance()->refresh();
    EXPECT_TRUE(Menu::instance()->isItemEnabled(QStringLiteral("MenuEditUndo")));
    EXPECT_TRUE(Menu::instance()->choose(QStringLiteral("MenuEditUndo")));
    EXPECT_EQ(field()->text(), shown);
    Menu::instance()->refresh();
    EXPECT_FALSE(Menu::instance()->isItemEnabled(QStringLiteral("MenuEditUndo")));
}

// Tab from the search field walks the window as it reads: Find, the result view, each link of
// the page (as in a browser), the links panel's triangle and its links down each column, the
// toolbar's buttons, the chooser, the kind of match and the search field again. Shift+Tab walks
// the same stops back.
TEST_F(KeyboardWindow, TabWalksEveryControlAndShiftTabWalksThemBack)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    QStringList expected = {TabStops::nameOf(w->lookupForm->FindBTN), QStringLiteral("MainFLD"),
                            QStringLiteral("page:Google"), QStringLiteral("page:Images")};
    for (QWidget* stop : w->linksPanel->keyboardStops())
        if (stop == w->linksPanel->triangle() || static_cast<LinkLabel*>(stop)->holdsLink())
            expected.append(TabStops::nameOf(stop));
    ASSERT_EQ(expected.size(), 4 + 1 + LinkPages::kLabels) << "the edition's link pages";
    for (QWidget* button : w->historyBar->keyboardStops())
        if (button->isEnabled())
            expected.append(TabStops::nameOf(button));
    expected += {QStringLiteral("chooseDictFilePOP"), QStringLiteral("kindOfSearchPOP"), QStringLiteral("FindWordFLD")};

    field()->setFocus();
    QStringList forward;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        forward.append(stop());
    }
    EXPECT_EQ(forward.join(u',').toStdString(), expected.join(u',').toStdString());

    QStringList back;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(focused(), Qt::Key_Backtab);
        back.append(stop());
    }
    QStringList reversed(expected.crbegin() + 1, expected.crend());
    reversed.append(QStringLiteral("FindWordFLD"));
    EXPECT_EQ(back.join(u',').toStdString(), reversed.join(u',').toStdString());
}

// Each control that only a click reached is reached by Tab from the search field, shows that it
// has the keyboard, and does on Return or Space what a click does; Return on it presses no Find.
TEST_F(KeyboardWindow, TabReachesEveryClickableControlWhichShowsTheFocusAndAnswersItsKey)
{
    MainWindow* w = window();
    RecordingBrowser browser;
    Browser* previousBrowser = Browser::setInstance(&browser);
    auto* suggestions = app->findChild<SuggestionWindows*>();
    ASSERT_NE(suggestions, nullptr);
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    Select_Clicked_Word* view = w->MainFLD;
    using Kind = ResultViewPage::LinkKind;
    auto onLink = [&](Kind kind) {
        return [=, this] {
            const int link = view->keyboardLink();
            return focused() == view && link >= 0 && view->page().links().at(link).kind == kind;
        };
    };
    auto opened = [&](const QString& address) {
        return [&browser, address] { return !browser.urls.isEmpty() && browser.urls.last().toString() == address; };
    };
    auto focusOn = [this](QWidget* control) { return [=, this] { return focused() == control; }; };
    QWidget* miniWindow = w->historyBar->ToolbarDict->widgetForAction(w->historyBar->toolbarItem(QStringLiteral("ExpandCollapseBTN")));
    ASSERT_NE(miniWindow, nullptr);

    struct Case
    {
        QString name;
        std::function<void()> prepare;   // nothing: the page of "red"
        std::function<bool()> reached;
        QWidget* shows;                  // the control that shows the focus
        Qt::Key key;
        std::function<bool()> done;
    };
    QList<Case> cases = {
        {"Google on the page", {}, onLink(Kind::WebSearch), view, Qt::Key_Return,
         opened(QStringLiteral("http://www.google.com/search?hl=en&q=red&btnG=Google+Search"))},
        {"Images on the page", {}, onLink(Kind::ImageSearch), view, Qt::Key_Space,
         opened(QStringLiteral("http://images.google.com/images?hl=en&q=red&btnG=Search+Images&gbv=2"))},
    };
    for (int k = 1; k <= LinkPages::kLabels; ++k) {
        LinkLabel* label = w->linksPanel->member(k);
        const std::optional<QUrl> url = LinkPages::openableAddress(label->linkText());
        ASSERT_TRUE(url.has_value()) << "link " << k;
        cases.append({QStringLiteral("link %1").arg(k), {}, focusOn(label), label, k % 2 ? Qt::Key_Return : Qt::Key_Space,
                      opened(url->toString())});
    }
    LinksPanel* panel = w->linksPanel;
    cases.append({"the triangle closing", {}, focusOn(panel->triangle()), panel->triangle(), Qt::Key_Space,
                  [=] { return !panel->isOpen() && panel->member(1)->isHidden(); }});
    cases.append({"the triangle opening", {}, focusOn(panel->triangle()), panel->triangle(), Qt::Key_Return,
                  [=] { return panel->isOpen() && !panel->member(1)->isHidden(); }});
    cases.append({"MiniWindow shortening", {}, focusOn(miniWindow), miniWindow, Qt::Key_Return,
                  [=] { return !panel->isOpen() && w->IsWindowToExpand; }});
    cases.append({"MiniWindow lengthening", {}, focusOn(miniWindow), miniWindow, Qt::Key_Space,
                  [=] { return panel->isOpen() && !w->IsWindowToExpand; }});
    // Last: the sheet it opens takes the keyboard.
    cases.append(Case{"a modify-entry link on the page",
         [&] {
             EntryList entries;
             entries.addEntry(QStringLiteral("apple"), QStringLiteral("ringo"), QString(), QStringLiteral("Main Dictionary"));
             entries.addEntry(QStringLiteral("pear"), QStringLiteral("nashi"), QString(), QStringLiteral("Main Dictionary"));
             w->setCParallela(entries);
             w->setResultTextAndStyle(modifyLinkPageText(), modifyLinkPageStyles().BinaryData());
         },
         onLink(Kind::ModifyEntry), view, Qt::Key_Return,
         [&] {
             ModifyEntryWD* sheet = suggestions->openModifyEntrySheet();
             return sheet && sheet->isVisible() && sheet->WordtoTranslate->text() == QLatin1String("apple");
         }});

    QSignalSpy finds(w->lookupForm, &LookupForm::findRequested);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.prepare)
            c.prepare();
        field()->setFocus();
        QImage before;
        int presses = 0;
        for (; presses < 25 && !c.reached(); ++presses) {
            before = c.shows->grab().toImage();
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        ASSERT_TRUE(c.reached()) << "not reached in " << presses << " presses; the keyboard is on " << stop().toStdString();
        EXPECT_NE(c.shows->grab().toImage(), before) << "no sign of the focus";
        browser.urls.clear();
        QTest::keyClick(focused(), c.key);
        EXPECT_TRUE(QTest::qWaitFor(c.done, 5000));
        EXPECT_EQ(finds.count(), 0);
    }
    if (ModifyEntryWD* sheet = suggestions->openModifyEntrySheet())
        sheet->close();
    Browser::setInstance(previousBrowser);
}

// F6 takes the keyboard from anywhere in a pane to the next pane's first control: the search
// field (its text selected), the result page itself (no link selected), the links panel's
// triangle, the toolbar's first button that can take it; and round again. Shift+F6 walks back.
// A long page's links are not on the way.
TEST_F(KeyboardWindow, F6AndShiftF6MoveBetweenThePanes)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("many")));
    ASSERT_GE(w->MainFLD->page().links().size(), 200);
    QWidget* firstButton = nullptr;
    for (QWidget* button : w->historyBar->keyboardStops())
        if (!firstButton && button->isEnabled())
            firstButton = button;
    ASSERT_NE(firstButton, nullptr);
    const QString search = QStringLiteral("FindWordFLD"), page = QStringLiteral("MainFLD");
    const QString links = QStringLiteral("AbbreviationsTRIANGLE"), toolbar = TabStops::nameOf(firstButton);
    auto press = [this](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(focused(), Qt::Key_F6, modifiers);
        return stop();
    };
    auto onLink = [&](int link) {
        return [=, this] {
            w->MainFLD->setFocus(Qt::TabFocusReason);
            for (int i = 0; i <= link; ++i)
                QTest::keyClick(focused(), Qt::Key_Tab);
        };
    };
    auto on = [](QWidget* control) { return [=] { control->setFocus(Qt::TabFocusReason); }; };

    struct Case
    {
        const char* from;
        std::function<void()> place;
        Qt::KeyboardModifiers modifiers;
        QStringList expected;   // where each press lands
    };
    const QList<Case> cases = {
        {"search field, F6 round", on(field()), Qt::NoModifier, {page, links, toolbar, search, page}},
        {"search field, Shift+F6 round", on(field()), Qt::ShiftModifier, {toolbar, links, page, search, toolbar}},
        {"chooser", on(chooserPopup()), Qt::NoModifier, {page}},
        {"kind of match", on(w->lookupForm->kindOfSearchPOP), Qt::ShiftModifier, {toolbar}},
        {"Find", on(w->lookupForm->FindBTN), Qt::NoModifier, {page}},
        {"a link on the page", onLink(150), Qt::NoModifier, {links}},
        {"a link on the page, back", onLink(3), Qt::ShiftModifier, {search}},
        {"a link of the panel", on(w->linksPanel->member(7)), Qt::NoModifier, {toolbar}},
        {"a link of the panel, back", on(w->linksPanel->member(12)), Qt::ShiftModifier, {page}},
        {"the last toolbar button", on(w->historyBar->keyboardStops().last()), Qt::NoModifier, {search}},
        {"the last toolbar button, back", on(w->historyBar->keyboardStops().last()), Qt::ShiftModifier, {links}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        c.place();
        QStringList landed;
        for (int i = 0; i < c.expected.size(); ++i) {
            landed.append(press(c.modifiers));
            if (landed.last() == search)
                EXPECT_EQ(field()->selectedText(), field()->text()) << "the search field's text is selected";
        }
        EXPECT_EQ(landed.join(u',').toStdString(), c.expected.join(u',').toStdString());
        EXPECT_EQ(w->MainFLD->keyboardLink(), -1) << "a link of the page is left selected";
    }
}

// The result page's own stop shows a focus frame, not only a caret; a page link selected from
// the keyboard is no longer selected once the keyboard leaves the page (a click into the search
// field), so the window never shows two keyboard marks.
TEST_F(KeyboardWindow, ThePageShowsItsStopAndALinkLosesItsMarkWithTheKeyboard)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    EXPECT_TRUE(TabStops::frameShowsFocus(w->MainFLD, field())) << "the page's frame does not show the focus";

    field()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(stop(), QStringLiteral("page:Google"));
    QTest::mouseClick(field(), Qt::LeftButton);
    EXPECT_EQ(focused(), field());
    EXPECT_EQ(w->MainFLD->keyboardLink(), -1);
    EXPECT_FALSE(w->MainFLD->textCursor().hasSelection()) << w->MainFLD->textCursor().selectedText().toStdString();
}
