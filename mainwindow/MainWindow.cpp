#include "mainwindow/MainWindow.h"

#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "app/Globals.h"
#include "app/Menu.h"
#include "app/DesignFit.h"
#include "app/WindowPlace.h"
#include "controls/KeyboardStop.h"
#include "controls/SafePopupMenu.h"
#include "controls/SelectAllEditField.h"
#include "controls/Select_Clicked_Word.h"
#include "dictionary/BooksTable.h"
#include "dictionary/EIdb.h"
#include "dictionary/LookupTask.h"
#include "links/LinkPages.h"
#include "mainwindow/DesignFrame.h"
#include "mainwindow/DictionaryChooser.h"
#include "mainwindow/HistoryToolbar.h"
#include "mainwindow/LookupForm.h"
#include "mainwindow/SelectDictionariesWD.h"
#include "mainwindow/core/SpeechOutput.h"
#include "mainwindow/core/StartupPageFile.h"
#include "platform/EndWrites.h"
#include "platform/AlertSink.h"
#include "platform/Folders.h"
#include "platform/Speech.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "settings/PrefsIntArray.h"
#include "windows/IconizeWindow.h"
#include "windows/WindowMenuItem.h"
#include "windows/WindowStack.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QComboBox>
#include <QPushButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <utility>

namespace {

constexpr DesignFrame kMainFLD{-1, MainWindowRules::kMainFldTop, 681, 265, true};
constexpr DesignFrame kControlGROUP{0, MainWindowRules::kControlGroupTop, 680, 421, true};

} // namespace

namespace {

// Feedback of the window's plain parts goes wherever Alerts sends it at that moment.
class CurrentAlerts : public AlertSink
{
public:
    void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption) override
    {
        Alerts::messageBox(heading, explanation, alertType, caption);
    }
    void messageDialog(int icon, const QString& message, const QString& buttonCaption) override
    {
        Alerts::messageDialog(icon, message, buttonCaption);
    }
    void beep() override { Alerts::beep(); }
};

CurrentAlerts g_currentAlerts;

} // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr), m_speech(std::make_unique<SpeechOutput>(g_currentAlerts))
{
    setObjectName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    m_menu = Menu::instance();
    Layout();
    createControls();
    Globals::valueAbbrevation = linksPanel->isOpen();   // the triangle opens in its design state (open)
    AddMenuHandlers();
}

MainWindow::~MainWindow()
{
    if (Menu* menu = Menu::instance()) {
        menu->removeOwner(this);
        auto* windows = qobject_cast<WindowMenuItem*>(menu->menu(QStringLiteral("WindowMenu")));
        if (windows && windows->isListed(this))
            windows->RemoveWindowFromMenu(this);
    }
}

void MainWindow::Layout()
{
    if (m_menu)
        m_menu->installOn(this);
    setWindowTitle(QStringLiteral("%a"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    setCentralWidget(m_content);
    m_content->installEventFilter(this);
    resize(MainWindowRules::kDesignWidth, MainWindowRules::kDesignHeight + chromeHeight());
    setMinimumWidth(MainWindowRules::kDesignWidth);
    setMinimumHeight(260 + chromeHeight());
}

void MainWindow::createControls()
{
    QWidget* c = m_content;

    controlGROUP = new QWidget(c);
    controlGROUP->setObjectName(QStringLiteral("controlGROUP"));
    controlGROUP->setFocusPolicy(Qt::NoFocus);
    kControlGROUP.place(controlGROUP);

    linksPanel = new LinksPanel(this, c);
    statusLine = linksPanel->member(0);
    statusLine->setText(Locales::kMainWDFoundLABEL());

    MainFLD = new Select_Clicked_Word(c, m_menu);
    MainFLD->setObjectName(QStringLiteral("MainFLD"));
    MainFLD->setFont(QFont(QStringLiteral("Baskerville"), 16));
    kMainFLD.place(MainFLD);
    MainFLD->setEntryListProvider([this] { return m_cParallela; });
    MainFLD->setChosenFontProvider([this] { return resultFontName(); });
    connect(MainFLD, &Select_Clicked_Word::wordLookupRequested, this, [this](const QString& word) {
        searchedString = word;
        lookupForm->setQuery(word);
        startLookup();
    });

    lookupForm = new LookupForm(c, m_menu);
    connect(lookupForm, &LookupForm::findRequested, this, [this] { FindBTN_Action(); });

    chooser = new DictionaryChooser(c);
    connect(chooser, &DictionaryChooser::sheetRequested, this, [this] { SelectDictionariesWD::instance()->prompt(this); });
    connect(chooser, &DictionaryChooser::selectionChosen, this, [](const QList<int>& selection) {
        if (!Globals::seldict2)
            Globals::seldict2 = std::make_shared<PrefsIntArray>();
        Globals::seldict2->arr = selection;
    });

    lookupTask = new LookupTask(this);
    lookupTask->setObjectName(QStringLiteral("lookupTask"));

    historyBar = new HistoryToolbar(this);
    connect(historyBar, &HistoryToolbar::itemTriggered, this, [this](QAction* a) { ToolbarDict_Action(a); });

    orderTabStops();
    connect(linksPanel, &LinksPanel::keyboardStopsChanged, this, &MainWindow::orderTabStops);

    // F6 and Shift+F6 move between the panes, as in GTK programs and web browsers.
    for (const bool forward : {true, false}) {
        auto* pane = new QAction(this);
        pane->setObjectName(forward ? QStringLiteral("nextPane") : QStringLiteral("previousPane"));
        pane->setShortcut(forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6));
        pane->setShortcutContext(Qt::WindowShortcut);
        connect(pane, &QAction::triggered, this, [this, forward] { moveToPane(forward); });
        addAction(pane);
    }

    // The window's design height again, now that the toolbar is known.
    resize(MainWindowRules::kDesignWidth, MainWindowRules::kDesignHeight + chromeHeight());
}

void MainWindow::orderTabStops()
{
    // As the window reads: the toolbar's buttons, chooser, kind of match, search field, Find,
    // the result view (whose links Tab visits before it leaves the view), then the links panel:
    // its triangle and its links.
    QList<QWidget*> stops = historyBar->keyboardStops();
    stops += {chooser->chooseDictFilePOP, lookupForm->kindOfSearchPOP, lookupForm->FindWordFLD, lookupForm->FindBTN, MainFLD};
    stops += linksPanel->keyboardStops();
    KeyboardStop::order(stops);
}

MainWindowRules::Pane MainWindow::paneWithKeyboard() const
{
    using Pane = MainWindowRules::Pane;
    const QWidget* focus = focusWidget();
    if (focus && (focus == MainFLD || MainFLD->isAncestorOf(focus)))
        return Pane::Page;
    if (focus && linksPanel->isAncestorOf(focus))
        return Pane::Links;
    if (focus && historyBar->ToolbarDict->isAncestorOf(focus))
        return Pane::Toolbar;
    return Pane::Search;
}

QWidget* MainWindow::paneStop(MainWindowRules::Pane pane) const
{
    using Pane = MainWindowRules::Pane;
    const auto canTake = [](QWidget* w) { return w && w->isEnabled() && w->isVisible(); };
    QList<QWidget*> candidates;
    switch (pane) {
    case Pane::Search: candidates.append(lookupForm->FindWordFLD); break;
    case Pane::Page: candidates.append(MainFLD); break;
    case Pane::Links: candidates.append(linksPanel->triangle()); break;
    case Pane::Toolbar: candidates = historyBar->keyboardStops(); break;
    }
    for (QWidget* w : candidates)
        if (canTake(w))
            return w;
    return nullptr;
}

void MainWindow::moveToPane(bool forward)
{
    const auto to = MainWindowRules::nextPane(paneWithKeyboard(), forward,
                                              [this](MainWindowRules::Pane pane) { return paneStop(pane) != nullptr; });
    if (QWidget* stop = paneStop(to))
        stop->setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::AddMenuHandlers()
{
    Menu* menu = m_menu;
    if (!menu)
        return;
    menu->addHandler(this, QStringLiteral("MENUEditFindClipboard"), [this] { return findClipboardMenuAction(); });
    menu->addHandler(this, QStringLiteral("MenuFileClose"), [this] {
        closeByUser();
        return false;
    });
    menu->addHandler(this, QStringLiteral("MenuFileVisitUs"), [] {
        // The address comes from a translation: only a web address is opened.
        const QUrl site(Locales::OurSiteURL());
        if (LinkPages::isOpenableUrl(site))
            Browser::openUrl(site);
        return false;
    });
    menu->addHandler(this, QStringLiteral("MenuEditFind"), [this] { return MenuEditFindAction(); });
    menu->addHandler(this, QStringLiteral("MenuEditFindAgain"), [this] { return MenuEditFindAgainAction(); });
    menu->addHandler(this, QStringLiteral("MENUEditSpeak"), [this] {
        doSpeakText();
        return false;
    });
    menu->addHandler(this, QStringLiteral("MenuEditUndo"), [this] { return MenuEditUndoAction(); });
    menu->addEnabler(this, [this, menu] {
        menu->setItemEnabled(QStringLiteral("MENUEditSpeak"), m_speech->canSpeak());
        menu->setItemEnabled(QStringLiteral("MenuEditUndo"), !undoDone);
        menu->setItemEnabled(QStringLiteral("MENUEditFindClipboard"), true);
        menu->setItemEnabled(QStringLiteral("MenuFileClose"), true);
        menu->setItemEnabled(QStringLiteral("MenuEditFind"), true);
        menu->setItemEnabled(QStringLiteral("MenuEditFindAgain"), true);
        menu->setItemEnabled(QStringLiteral("MenuFileVisitUs"), true);
    });
}

int MainWindow::chromeHeight() const
{
    int h = 0;
    if (QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget()); bar && !bar->isNativeMenuBar())
        h += bar->sizeHint().height();
    if (historyBar && !historyBar->ToolbarDict->isHidden())
        h += historyBar->ToolbarDict->sizeHint().height();
    return h;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

bool MainWindow::Show()
{
    const bool first = !m_opened;
    if (first && !Event_Open())
        return false;
    // A minimised window comes back as it was before, in front.
    WindowPlace::bringToFront(this);
    if (first)
        fitFrameOnScreen();
    return true;
}

void MainWindow::fitFrameOnScreen()
{
    const QRect inner = geometry();
    const QRect fitted = fittedWithFrame(inner);
    if (fitted != inner)
        setGeometry(fitted);
}

QRect MainWindow::fittedWithFrame(const QRect& wanted) const
{
    // The frame is known once the window is shown: keep it, not only the content, on the screen.
    return MainWindowRules::fitFrameOnScreen(wanted, DesignFit::frameMargins(this),
                                             WindowPlace::screenArea(DesignFit::frameOf(this)), minimumSize());
}

bool MainWindow::Event_Open()
{
    if (!m_services.edition || !m_services.prefs)
        return false;

    setWindowTitle(m_services.edition->ApplicationName);

    // The dictionary is only ever read.
    auto db = std::make_unique<EIdb>();
    try {
        db->Open(m_services.databasePath);
    } catch (const DatabaseError& e) {
        Alerts::messageBox(QStringLiteral("No Dict available!"), e.message(), 0, Locales::kSorryNoAvailableDictsQuitBTN());
        return false;
    }
    theDatabase = std::move(db);

    historyBar->clear();
    // Until a page is shown the status line has no counts to tell, so it stays empty rather
    // than showing its template. The saved start-up page is the run's first page.
    if (history().isEmpty())
        statusLine->clear();
    loadStartup();
    // The link labels read their pages (the first run writes the edition's built-in pages).
    linksPanel->setPages(
        LinkPages(m_supportFolder.reopen(), Globals::kAppType2(), &Catalogue::textPage).loadLabels(Globals::kLangVersion()));

    lookupTask->setWin(this, theDatabase.get());

    setKindOfSearch(MainWindowRules::validKindOfSearch(m_services.prefs->getIntValue(QString::fromLatin1(PrefKeys::WINkindOfSearch))));

    restoreGeometryFromPrefs();
    CheckMinSize();
    m_opened = true;

    lookupForm->focusQuery();

    // The window's entry in the Window menu shows its title.
    if (auto* windows = m_menu ? qobject_cast<WindowMenuItem*>(m_menu->menu(QStringLiteral("WindowMenu"))) : nullptr)
        windows->AddWindowToMenu(this);
    return true;
}

void MainWindow::restoreGeometryFromPrefs()
{
    NuvrikPrefs* p = m_services.prefs;
    const int h = p->getIntValue(QString::fromLatin1(PrefKeys::WINheight));
    QRect wanted;
    if (h > 0) {
        // The triangle takes the saved state (as a click would); the saved geometry then
        // replaces whatever height that gave.
        linksPanel->setOpen(p->getBoolValue(QString::fromLatin1(PrefKeys::WINshowAbbr)));
        wanted = MainWindowRules::storedGeometry(p->getIntValue(QString::fromLatin1(PrefKeys::WINleft)),
                                                 p->getIntValue(QString::fromLatin1(PrefKeys::WINtop)),
                                                 p->getIntValue(QString::fromLatin1(PrefKeys::WINwidth)), h);
    } else {
        const QRect area = WindowPlace::screenArea(QRect());
        const QSize size(MainWindowRules::kDesignWidth, MainWindowRules::kDesignHeight + chromeHeight());
        wanted = QRect(QPoint(0, 0), size);
        if (area.isValid())
            wanted.moveCenter(area.center());
    }
    const QSize minimum(MainWindowRules::kDesignWidth,
                        MainWindowRules::minimumHeight(linksPanel->isOpen(), 0) + chromeHeight());
    const QRect fitted = MainWindowRules::fitOnScreen(wanted, WindowPlace::screenArea(wanted), minimum);
    setGeometry(fitted);
    Event_Resized();
    // The content is on the screen now; its frame (the title bar) is known once it is shown.
    winId();
    if (QWindow* handle = windowHandle()) {
        handle->installEventFilter(this);
        m_fitFrameWhenShown = true;
    }
}

void MainWindow::keepPlaceAndPage()
{
    if (NuvrikPrefs* p = m_services.prefs) {
        const QRect g = geometry();
        p->setValue(QString::fromLatin1(PrefKeys::WINheight), qint32(g.height()));
        p->setValue(QString::fromLatin1(PrefKeys::WINwidth), qint32(g.width()));
        p->setValue(QString::fromLatin1(PrefKeys::WINleft), qint32(g.left()));
        p->setValue(QString::fromLatin1(PrefKeys::WINtop), qint32(g.top()));
    }
    // Once a lookup of this run found entries, the page shown is the next run's first page.
    if (NOsearch)
        writeStartup();
}

void MainWindow::keepSearchSettings()
{
    if (NuvrikPrefs* p = m_services.prefs; p && !m_services.databasePath.isEmpty()) {
        p->setValue(QString::fromLatin1(PrefKeys::WINshowAbbr), Globals::valueAbbrevation);
        p->setValue(QString::fromLatin1(PrefKeys::WINkindOfSearch), qint32(kindOfSearch()));
    }
}

void MainWindow::keepForNextRun()
{
    if (!m_opened)
        return;
    keepPlaceAndPage();
    keepSearchSettings();
}

bool MainWindow::Event_CancelClose(bool appQuitting)
{
    keepPlaceAndPage();
    if (!appQuitting) {
        hide();
        return true;
    }
    return false;
}

void MainWindow::Event_Close()
{
    keepSearchSettings();
    if (Menu* menu = Menu::instance()) {
        if (auto* windows = qobject_cast<WindowMenuItem*>(menu->menu(QStringLiteral("WindowMenu"))))
            windows->RemoveWindowFromMenu(this);
    }
}

void MainWindow::closeForQuit()
{
    if (!m_opened || m_quitting)
        return;
    m_quitting = true;
    Event_CancelClose(true);
    Event_Close();
    hide();
}

bool MainWindow::closeEndsProgram() const
{
    return WindowStack::instance() && WindowStack::instance()->othersThan(this).isEmpty();
}

bool MainWindow::quitProgram()
{
    return m_menu && m_menu->choose(QStringLiteral("MENUFileChiudiProgramma"));
}

void MainWindow::closeByUser()
{
    // With no other window of the program on the screen, nothing would be left to bring the
    // window back: the close ends the program, as Quit does (which closes this window).
    if (closeEndsProgram() && quitProgram())
        return;
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_quitting || !m_opened) {
        event->accept();
        return;
    }
    // The window hides (its close events run); when it was the last one on the screen the
    // program ends. (Quit closing every window comes here too: its own quit goes on.)
    event->ignore();
    Event_CancelClose(false);
    if (closeEndsProgram())
        quitProgram();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        Event_Resized();
    if (m_fitFrameWhenShown && watched == windowHandle() && event->type() == QEvent::Expose && isVisible()) {
        m_fitFrameWhenShown = false;
        fitFrameOnScreen();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Event_Resized()
{
    if (!m_content)
        return;
    const int H = m_content->height();
    const int dw = m_content->width() - MainWindowRules::kDesignWidth;
    const auto l = MainWindowRules::verticalLayout(H, linksPanel->isOpen());

    controlGROUP->setGeometry(kControlGROUP.left, kControlGROUP.top, kControlGROUP.width + dw, l.controlGroupHeight);
    MainFLD->setGeometry(kMainFLD.left, kMainFLD.top, kMainFLD.width + dw, l.mainFldHeight);
    const int panelTop = kMainFLD.top + l.mainFldHeight;
    linksPanel->setGeometry(0, panelTop, m_content->width(), H - panelTop);
    lookupForm->widthChanged(dw);
}

void MainWindow::CheckMinSize()
{
    applyMinimumHeight(linksPanel->isOpen());
}

void MainWindow::CheckMinSize(bool open)
{
    // The triangle calls this before it changes the height.
    if (!m_heightBeforeChange)
        m_heightBeforeChange = height();
    applyMinimumHeight(open);
}

void MainWindow::applyMinimumHeight(bool panelOpen)
{
    setMinimumHeight(MainWindowRules::minimumHeight(panelOpen, 0) + chromeHeight());
}

void MainWindow::CheckExpandCollapseStatus()
{
    IsWindowToExpand = MainWindowRules::isShortWindow(m_content->height());
    const QRect g = geometry();
    const int before = m_heightBeforeChange.value_or(0);
    m_heightBeforeChange.reset();
    const int h = MainWindowRules::heightKeptOnScreen(g.top(), g.height(), WindowPlace::screenArea(DesignFit::frameOf(this)), before);
    if (h != g.height())
        resize(width(), h);
}

// ---------------------------------------------------------------------------------------------
// Links panel

void MainWindow::AbbreviationsTRIANGLE_Action()
{
    linksPanel->setOpen(!linksPanel->isOpen());
}

void MainWindow::setPanelOpenFlag(bool open)
{
    Globals::valueAbbrevation = open;
    // The rows come or go even while the window's size is not yet applied (hidden window).
    Event_Resized();
}

// ---------------------------------------------------------------------------------------------
// Lookup

void MainWindow::FindBTN_Action()
{
    const QString query = lookupForm->query();
    if (query.isEmpty()) {
        beep();
        return;
    }
    searchedString = query;
    startLookup();
}

void MainWindow::doSearchClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText())
        searchedString = MainWindowRules::clipboardWord(data->text());
    else
        beep();
    lookupForm->setQuery(searchedString);
    startLookup();
    lookupForm->FindWordFLD->setFocus();
}

bool MainWindow::findClipboardMenuAction()
{
    doSearchClipboard();
    return false;
}

void MainWindow::startLookup()
{
    // A request while a lookup runs supersedes it; two never run at once.
    if (!theDatabase)
        return;
    lookupTask->Run();
}

// ---------------------------------------------------------------------------------------------
// Dictionary chooser

void MainWindow::updateChooseDictFilePOP()
{
    QStringList names;
    QList<int> ids;
    try {
        if (theDatabase && theDatabase->booksT)
            theDatabase->booksT->getList(names, ids);
    } catch (const DatabaseError&) {
        // The fixed rows stay choosable: "all the dictionaries" still searches every book.
        chooser->fill(QStringList(), QList<int>(), selectedDictionaries());
        throw;
    }
    const auto rows = MainWindowRules::chooserRows(QString(), QString(), names, ids);
    if (Globals::seldict2)
        Globals::seldict2->arr = MainWindowRules::existingSelection(Globals::seldict2->arr, rows);
    chooser->fill(names, ids, selectedDictionaries());
}

void MainWindow::setChooseFileDictPopSelection()
{
    chooser->showSelection(selectedDictionaries());
}

// ---------------------------------------------------------------------------------------------
// History and toolbar

const PageHistory& MainWindow::history() const
{
    return historyBar->history();
}

void MainWindow::addHistoryPage(const QByteArray& pageText, const QByteArray& styleBase64)
{
    PageRecord page;
    page.statusLine = statusLineText();
    page.query = lookupForm->query();
    page.pageText = pageText;
    page.styleBase64 = styleBase64;
    page.entries = m_cParallela;
    page.displayed = FoundDisplayed;
    page.total = FoundReally;
    historyBar->append(std::move(page));
}

void MainWindow::showHistoryPage(bool restoreQuery)
{
    const PageRecord* page = history().current();
    if (!page)
        return;
    setResultTextAndStyle(page->pageText, page->styleBlock());
    statusLine->setText(page->statusLine);
    m_cParallela = page->entries;
    if (restoreQuery)
        lookupForm->setQuery(page->query);
    lookupForm->focusQuery();
}

void MainWindow::goBack()
{
    // A page shown while a lookup is composing would take the lookup's entries.
    if (lookupTask->isRunning() || !historyBar->back())
        return;
    showHistoryPage(true);
}

void MainWindow::goForward()
{
    if (lookupTask->isRunning() || !historyBar->forward())
        return;
    showHistoryPage(true);
}

void MainWindow::ToolbarDict_Action(QAction* item)
{
    if (!item)
        return;
    const QString name = item->objectName();
    if (name == QLatin1String("RecentSx")) {
        goBack();
    } else if (name == QLatin1String("RecentDx")) {
        goForward();
    } else if (name == QLatin1String("SpeakBTN")) {
        doSpeakText();
    } else if (name == QLatin1String("FindClipboardBTN")) {
        doSearchClipboard();
    } else if (name == QLatin1String("iconizeBTN")) {
        IconizeWindow::iconize();   // the mini window stands in for this window
    } else if (name == QLatin1String("ExpandCollapseBTN")) {
        // The short window (panel closed) or the full one (panel open): the size the window had
        // when it was made short, else the design size. The triangle turns first: its own move
        // by the link rows must not add to the size set here, so that two clicks give the
        // window back as it was. It keeps its place, its frame within its screen.
        const QRect before = geometry();
        const bool expand = IsWindowToExpand;
        m_heightBeforeChange = before.height();
        linksPanel->setOpen(expand);
        const int content = expand ? MainWindowRules::kDesignHeight : MainWindowRules::kShortWindowHeight;
        QSize size(MainWindowRules::kDesignWidth, content + chromeHeight());
        if (!expand)
            m_sizeBeforeShort = before.size();
        else if (m_sizeBeforeShort)
            size = *std::exchange(m_sizeBeforeShort, std::nullopt);
        setGeometry(fittedWithFrame(QRect(before.topLeft(), size)));
        m_heightBeforeChange = before.height();
        CheckExpandCollapseStatus();
    }
}

// ---------------------------------------------------------------------------------------------
// SearchWindow

QString MainWindow::searchFieldText() const
{
    return lookupForm->query();
}

void MainWindow::setSearchFieldText(const QString& text)
{
    lookupForm->setQuery(text);
}

int MainWindow::kindOfSearch() const
{
    return lookupForm->kindOfSearch();
}

void MainWindow::setKindOfSearch(int row)
{
    lookupForm->setKindOfSearch(row);
}

QList<int> MainWindow::selectedDictionaries() const
{
    return Globals::seldict2 ? Globals::seldict2->arr : QList<int>();
}

QString MainWindow::resultFontName() const
{
    NuvrikPrefs* p = m_services.prefs;
    return p ? p->getStrValue(QString::fromLatin1(PrefKeys::MainWDTextFont)) : QString();
}

int MainWindow::resultFontSize() const
{
    NuvrikPrefs* p = m_services.prefs;
    return p ? MainWindowRules::resultTextSize(Globals::CInt(p->getStrValue(QString::fromLatin1(PrefKeys::MainWDTextSize)))) : 0;
}

QColor MainWindow::hitColor() const
{
    return Globals::colBlue;
}

QColor MainWindow::labelColor() const
{
    return Globals::colGreen;
}

void MainWindow::SearchArrowsManager(bool busy)
{
    lookupForm->setBusy(busy);
}

void MainWindow::setAvoidClickWord(bool avoid)
{
    MainFLD->avoidClickWord = avoid;
}

void MainWindow::setFound(int displayed, int total)
{
    statusLine->setText(MainWindowRules::statusLine(Locales::kMainWDFoundLABEL(), Locales::kMainWDFoundTooManyLABEL(), displayed, total));
    FoundDisplayed = displayed;
    FoundReally = total;
}

QString MainWindow::statusLineText() const
{
    return statusLine->text();
}

void MainWindow::setResultTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock)
{
    MainFLD->SetTextAndStyle(utf8Text, styleBlock);
}

bool MainWindow::resultViewIsEmpty() const
{
    return MainFLD->document()->isEmpty();
}

void MainWindow::clearResultView()
{
    // The view's page goes too: a click must not read a word of the page no longer shown.
    MainFLD->SetTextAndStyle(QByteArray(), QByteArray());
}

void MainWindow::selectAllSearchField()
{
    // Whatever started the lookup, the next word typed goes into the search field.
    lookupForm->focusQuery();
}

void MainWindow::beep()
{
    Alerts::beep();
}

// ---------------------------------------------------------------------------------------------
// Speech

void MainWindow::doSpeakText()
{
    // The view reports paragraph ends as U+2029; the text is otherwise spoken as selected.
    QString selection = MainFLD->textCursor().selectedText();
    selection.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    m_speech->doSpeakText(selection, lookupForm->query());
}

SpeechChannel* MainWindow::SpeechVoice() const
{
    return m_speech->channel();
}

void MainWindow::setServices(const Services& services)
{
    m_services = services;
    m_supportFolder = services.heldSupportFolder ? services.heldSupportFolder->reopen()
                                                 : FolderHandle::open(services.supportFolder);
}

void MainWindow::setSpeechVoice(std::unique_ptr<SpeechChannel> channel)
{
    m_speech->setChannel(std::move(channel));
    if (QAction* speak = historyBar->toolbarItem(QStringLiteral("SpeakBTN")))
        speak->setEnabled(m_speech->canSpeak());
}

// ---------------------------------------------------------------------------------------------
// Saved start-up page

namespace {

StartupPageFile startupPageFile(const FolderHandle& supportFolder)
{
    const QString name = Globals::kStartupFileNAME;
    const QString fallback = name.isEmpty() ? QString() : QDir(Folders::resourcesFolder()).filePath(name);
    return StartupPageFile(name.isEmpty() ? FolderHandle() : supportFolder.reopen(), name, fallback,
                           StartupPageFile::editionDefaultCount(Globals::kAppType2()));
}

} // namespace

void MainWindow::writeStartup()
{
    StartupPage page;
    page.hasCounts = true;
    page.displayed = FoundDisplayed;
    page.total = FoundReally;
    const PageRecord* shown = history().current();
    if (!resultViewIsEmpty() && shown) {
        // Everything saved comes from the history page shown: after Back or Forward it is not
        // the last lookup's, and a lookup under way has already emptied the live entry list.
        page.displayed = shown->displayed;
        page.total = shown->total;
        page.hasPage = true;
        page.text = shown->pageText;
        page.styleBase64 = shown->styleBase64;
        page.items = shown->entries.values();
    }
    const StartupPageFile file = startupPageFile(m_supportFolder);
    QString error;
    if (!file.write(page, &error))   // the previous page stays
        EndWrites::failed(file.path(), error);
    else if (const QString now = file.folderMovedTo(); !now.isEmpty())
        EndWrites::note(QStringLiteral("The support folder was moved while the start-up page was written: it was "
                                       "saved in it, now \"%1\".")
                            .arg(QDir::toNativeSeparators(now)));
}

void MainWindow::loadStartup()
{
    const StartupPageFile::Loaded loaded = startupPageFile(m_supportFolder).load();
    setFound(loaded.displayed, loaded.total);
    if (!loaded.page)
        return;
    const StartupPage& page = *loaded.page;
    setAvoidClickWord(true);
    setResultTextAndStyle(page.text, PageRecord::decodeStyleBlock(page.styleBase64));
    setAvoidClickWord(false);
    m_cParallela = EntryList::fromValues(page.items);
    setSearchFieldText(page.items.isEmpty() ? QString() : page.items.last());
    addHistoryPage(page.text, page.styleBase64);
}

bool MainWindow::MenuEditUndoAction()
{
    undoDone = true;
    loadStartup();
    return false;
}
