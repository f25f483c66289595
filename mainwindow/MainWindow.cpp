#include "mainwindow/MainWindow.h"

#include "app/App.h"
#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "app/Globals.h"
#include "app/Menu.h"
#include "controls/SafePopupMenu.h"
#include "controls/SelectAllEditField.h"
#include "controls/Select_Clicked_Word.h"
#include "dictionary/BooksTable.h"
#include "dictionary/EIdb.h"
#include "dictionary/SearchThread.h"
#include "mainwindow/BusyIndicator.h"
#include "mainwindow/SelectDictionariesWD.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "settings/PrefsIntArray.h"
#include "windows/WindowMenuItem.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

QPointer<MainWindow> MainWindow::s_instance;

namespace {

// Design frame of a control in the content area and its horizontal anchoring.
struct Design
{
    int left, top, width, height;
    bool lockRight;   // with lockLeft: stretches; alone: keeps its distance from the right
    bool lockLeft = true;
};

constexpr Design kFindWordFLD{475, 12, 117, 22, true};
constexpr Design kKindOfSearchPOP{327, 13, 121, 20, false};
constexpr Design kChooseDictFilePOP{37, 13, 172, 20, false};
constexpr Design kText1{5, 13, 25, 21, false};
constexpr Design kText0{205, 12, 116, 23, false};
constexpr Design kTriangle{13, 314, 12, 12, false};
constexpr Design kWorkingARROWS{453, 14, 16, 16, false};
constexpr Design kFindBTN{605, 12, 67, 20, true, false};
constexpr Design kMainFLD{-1, MainWindowRules::kMainFldTop, 681, 265, true};
constexpr Design kStatusLine{-1, 312, 681, 18, false};
constexpr Design kControlGROUP{0, MainWindowRules::kControlGroupTop, 680, 421, true};
constexpr int kLinkColumns[4] = {11, 177, 343, 509};
constexpr int kLinkRows[3] = {345, 370, 395};
constexpr int kLinkWidth = 156;
constexpr int kLinkHeight = 16;
// Design placeholders of the link labels (the page letters); each label's Open replaces them.
const char* const kLinkLetters[12] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "l", "m", "n"};

void place(QWidget* w, const Design& d)
{
    w->setGeometry(d.left, d.top, d.width, d.height);
}

// Horizontal position after a width change of dw.
void anchorHorizontally(QWidget* w, const Design& d, int dw)
{
    int left = d.left;
    int width = d.width;
    if (d.lockRight && d.lockLeft)
        width += dw;
    else if (d.lockRight)
        left += dw;
    w->setGeometry(left, w->y(), width, w->height());
}

QIcon maskedIcon(QPixmap* picture, QPixmap* mask)
{
    if (!picture)
        return {};
    if (mask)
        Catalogue::applyMask(picture, mask);
    return QIcon(*picture);
}

NuvrikPrefs* prefs()
{
    App* app = theApp();
    return app ? app->prefs : nullptr;
}

} // namespace

MainWindow* MainWindow::instance()
{
    if (!s_instance)
        s_instance = new MainWindow();
    return s_instance;
}

MainWindow* MainWindow::existing()
{
    return s_instance.data();
}

void MainWindow::destroyInstance()
{
    delete s_instance.data();
    s_instance = nullptr;
}

MainWindow::MainWindow()
    : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    Layout();
    _CreateControls0();
    // The controls' own open handlers, then (at the first Show) the window's.
    for (int k = 1; k <= 12; ++k)
        AbbreviationsTEXT_Open(k);
    AbbreviationsTEXT_Open(0);
    kindOfSearchPOP_Open();
    Globals::valueAbbrevation = m_panelOpen;   // the triangle opens in its design state (open)
    ToolbarDict_Open();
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
    if (s_instance == this)
        s_instance = nullptr;
}

void MainWindow::Layout()
{
    Menu::instance()->installOn(this);
    setWindowTitle(QStringLiteral("%a"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    setCentralWidget(m_content);
    m_content->installEventFilter(this);
    resize(MainWindowRules::kDesignWidth, MainWindowRules::kDesignHeight + chromeHeight());
    setMinimumWidth(MainWindowRules::kDesignWidth);
    setMinimumHeight(260 + chromeHeight());
}

void MainWindow::_CreateControls0()
{
    QWidget* c = m_content;

    controlGROUP = new QWidget(c);
    controlGROUP->setObjectName(QStringLiteral("controlGROUP"));
    controlGROUP->setFocusPolicy(Qt::NoFocus);
    place(controlGROUP, kControlGROUP);

    QFont small = QApplication::font();
    small.setPointSizeF(small.pointSizeF() * 0.85);

    for (int k = 1; k <= 12; ++k) {
        auto* label = new QLabel(QString::fromLatin1(kLinkLetters[k - 1]), c);
        label->setObjectName(QStringLiteral("AbbreviationsTEXT"));
        label->setProperty("index", k);
        label->setFont(small);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(kLinkColumns[(k - 1) / 3], kLinkRows[(k - 1) % 3], kLinkWidth, kLinkHeight);
        AbbreviationsTEXT[k] = label;
    }

    auto* status = new QLabel(Locales::kMainWDFoundLABEL(), c);
    status->setObjectName(QStringLiteral("AbbreviationsTEXT"));
    status->setProperty("index", 0);
    status->setFont(small);
    status->setAlignment(Qt::AlignCenter);
    status->setWordWrap(true);
    status->setStyleSheet(QStringLiteral("color: rgb(125,125,125);"));
    place(status, kStatusLine);
    AbbreviationsTEXT[0] = status;

    MainFLD = new Select_Clicked_Word(c);
    MainFLD->setObjectName(QStringLiteral("MainFLD"));
    MainFLD->setFont(QFont(QStringLiteral("Baskerville"), 16));
    place(MainFLD, kMainFLD);

    FindWordFLD = new SelectAllEditField(c);
    FindWordFLD->setObjectName(QStringLiteral("FindWordFLD"));
    place(FindWordFLD, kFindWordFLD);

    kindOfSearchPOP = new QComboBox(c);
    kindOfSearchPOP->setObjectName(QStringLiteral("kindOfSearchPOP"));
    place(kindOfSearchPOP, kKindOfSearchPOP);

    chooseDictFilePOP = new SafePopupMenu(c);
    chooseDictFilePOP->setObjectName(QStringLiteral("chooseDictFilePOP"));
    place(chooseDictFilePOP, kChooseDictFilePOP);

    text[1] = new QLabel(Locales::kMainWDChooseDictFileLABEL(), c);
    text[1]->setObjectName(QStringLiteral("text"));
    text[1]->setProperty("index", 1);
    text[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(text[1], kText1);

    text[0] = new QLabel(Locales::kMainWDFindWordsThatLABEL(), c);
    text[0]->setObjectName(QStringLiteral("text"));
    text[0]->setProperty("index", 0);
    text[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(text[0], kText0);

    AbbreviationsTRIANGLE = new QToolButton(c);
    AbbreviationsTRIANGLE->setObjectName(QStringLiteral("AbbreviationsTRIANGLE"));
    AbbreviationsTRIANGLE->setFocusPolicy(Qt::NoFocus);
    AbbreviationsTRIANGLE->setAutoRaise(true);
    AbbreviationsTRIANGLE->setArrowType(Qt::DownArrow);
    place(AbbreviationsTRIANGLE, kTriangle);
    connect(AbbreviationsTRIANGLE, &QToolButton::clicked, this, [this] { AbbreviationsTRIANGLE_Action(); });

    WorkingARROWS = new BusyIndicator(c);
    WorkingARROWS->setObjectName(QStringLiteral("WorkingARROWS"));
    place(WorkingARROWS, kWorkingARROWS);
    WorkingARROWS->hide();

    FindBTN = new QPushButton(Locales::kMainWDFindBTN(), c);
    FindBTN->setObjectName(QStringLiteral("FindBTN"));
    FindBTN->setDefault(true);
    place(FindBTN, kFindBTN);
    connect(FindBTN, &QPushButton::clicked, this, [this] { FindBTN_Action(); });
    connect(FindWordFLD, &QLineEdit::returnPressed, this, [this] { FindBTN->animateClick(); });

    theSearchTHREAD = new SearchThread(this);
    theSearchTHREAD->setObjectName(QStringLiteral("theSearchTHREAD"));

    ToolbarDict = new QToolBar(this);
    ToolbarDict->setObjectName(QStringLiteral("ToolbarDict"));
    ToolbarDict->setMovable(false);
    ToolbarDict->setFloatable(false);
    ToolbarDict->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolbarDict->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, ToolbarDict);
    connect(ToolbarDict, &QToolBar::actionTriggered, this, [this](QAction* a) { ToolbarDict_Action(a); });

    connect(chooseDictFilePOP, &SafePopupMenu::Change, this, [this] { chooseDictFilePOP_Change(); });
    MainFLD->setEntryListProvider([this] { return m_cParallela; });
    connect(MainFLD, &Select_Clicked_Word::wordLookupRequested, this, [this](const QString& word) {
        searchedString = word;
        FindWordFLD->setText(word);
        startLookup();
    });

    // The window's design height again, now that the toolbar is known.
    resize(MainWindowRules::kDesignWidth, MainWindowRules::kDesignHeight + chromeHeight());
}

void MainWindow::AddMenuHandlers()
{
    Menu* menu = Menu::instance();
    menu->addHandler(this, QStringLiteral("MENUEditFindClipboard"), [this] { return _MENUEditFindClipboard_Action(); });
    menu->addHandler(this, QStringLiteral("MenuFileClose"), [this] {
        hide();
        return false;
    });
    menu->addHandler(this, QStringLiteral("MenuFileVisitUs"), [] {
        Browser::openUrl(QUrl(Locales::OurSiteURL()));
        return false;
    });
    menu->addEnabler(this, [menu] {
        menu->setItemEnabled(QStringLiteral("MENUEditFindClipboard"), true);
        menu->setItemEnabled(QStringLiteral("MenuFileClose"), true);
        menu->setItemEnabled(QStringLiteral("MenuFileVisitUs"), true);
    });
}

int MainWindow::chromeHeight() const
{
    int h = 0;
    if (QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget()); bar && !bar->isNativeMenuBar())
        h += bar->sizeHint().height();
    if (ToolbarDict && !ToolbarDict->isHidden())
        h += ToolbarDict->sizeHint().height();
    return h;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

bool MainWindow::Show()
{
    const bool first = !m_opened;
    if (first && !Event_Open())
        return false;
    show();
    if (first)
        fitFrameOnScreen();
    raise();
    activateWindow();
    return true;
}

void MainWindow::fitFrameOnScreen()
{
    // The frame is known once the window is shown: keep it, not only the content, on the screen.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QRect area = availableScreenArea().marginsRemoved(margins);
    const QRect fitted = MainWindowRules::fitOnScreen(inner, area, minimumSize());
    if (fitted != inner)
        setGeometry(fitted);
}

bool MainWindow::Event_Open()
{
    App* app = theApp();
    if (!app || !app->AppType || !app->prefs)
        return false;

    setWindowTitle(app->AppType->ApplicationName);

    // The dictionary is only ever read.
    auto db = std::make_unique<EIdb>();
    try {
        db->Open(app->percorsoDB);
    } catch (const DatabaseError& e) {
        Alerts::messageBox(QStringLiteral("No Dict available!"), e.message(), 0, Locales::kSorryNoAvailableDictsQuitBTN());
        return false;
    }
    theDatabase = std::move(db);

    m_history.clear();
    // The saved start-up page is shown here once it is kept. Until a page is shown the status
    // line has no counts to tell, so it stays empty rather than showing its template.
    if (m_history.isEmpty())
        AbbreviationsTEXT[0]->clear();

    theSearchTHREAD->setWin(this, theDatabase.get());

    setKindOfSearch(MainWindowRules::validKindOfSearch(app->prefs->getIntValue(QString::fromLatin1(PrefKeys::WINkindOfSearch))));

    restoreGeometryFromPrefs();
    CheckMinSize();
    m_opened = true;

    FindWordFLD->setFocus();
    selectAllSearchField();
    historyChanged();

    // The window's entry in the Window menu shows its title.
    if (auto* windows = qobject_cast<WindowMenuItem*>(Menu::instance()->menu(QStringLiteral("WindowMenu"))))
        windows->AddWindowToMenu(this);
    return true;
}

void MainWindow::restoreGeometryFromPrefs()
{
    NuvrikPrefs* p = prefs();
    const int h = p->getIntValue(QString::fromLatin1(PrefKeys::WINheight));
    QRect wanted;
    if (h > 0) {
        // The links panel takes its saved state without moving the window, so the saved
        // height is restored exactly.
        setLinksPanelState(p->getBoolValue(QString::fromLatin1(PrefKeys::WINshowAbbr)));
        wanted = MainWindowRules::storedGeometry(p->getIntValue(QString::fromLatin1(PrefKeys::WINleft)),
                                                 p->getIntValue(QString::fromLatin1(PrefKeys::WINtop)),
                                                 p->getIntValue(QString::fromLatin1(PrefKeys::WINwidth)), h);
    } else {
        const QRect area = availableScreenArea();
        const QSize size(MainWindowRules::kDesignWidth, MainWindowRules::kDesignHeight + chromeHeight());
        wanted = QRect(QPoint(0, 0), size);
        if (area.isValid())
            wanted.moveCenter(area.center());
    }
    const QSize minimum(MainWindowRules::kDesignWidth,
                        MainWindowRules::minimumHeight(linksPanelOpen(), 0) + chromeHeight());
    const QRect fitted = MainWindowRules::fitOnScreen(wanted, availableScreenArea(), minimum);
    setGeometry(fitted);
    Event_Resized();
}

QRect MainWindow::availableScreenArea() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool MainWindow::Event_CancelClose(bool appQuitting)
{
    if (NuvrikPrefs* p = prefs()) {
        const QRect g = geometry();
        p->setValue(QString::fromLatin1(PrefKeys::WINheight), qint32(g.height()));
        p->setValue(QString::fromLatin1(PrefKeys::WINwidth), qint32(g.width()));
        p->setValue(QString::fromLatin1(PrefKeys::WINleft), qint32(g.left()));
        p->setValue(QString::fromLatin1(PrefKeys::WINtop), qint32(g.top()));
    }
    // The current page is saved here as the next start-up page once that page is kept.
    if (!appQuitting) {
        hide();
        return true;
    }
    return false;
}

void MainWindow::Event_Close()
{
    App* app = theApp();
    if (app && !app->percorsoDB.isEmpty() && app->prefs) {
        app->prefs->setValue(QString::fromLatin1(PrefKeys::WINshowAbbr), Globals::valueAbbrevation);
        app->prefs->setValue(QString::fromLatin1(PrefKeys::WINkindOfSearch), qint32(kindOfSearchPOP->currentIndex()));
    }
    if (Menu* menu = Menu::instance()) {
        if (auto* windows = qobject_cast<WindowMenuItem*>(menu->menu(QStringLiteral("WindowMenu"))))
            windows->RemoveWindowFromMenu(this);
    }
}

void MainWindow::closeForQuit()
{
    if (!m_opened)
        return;
    m_quitting = true;
    Event_CancelClose(true);
    Event_Close();
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_quitting || !m_opened) {
        event->accept();
        return;
    }
    if (Event_CancelClose(false))
        event->ignore();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        Event_Resized();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Event_Resized()
{
    if (!m_content)
        return;
    const int H = m_content->height();
    const int dw = m_content->width() - MainWindowRules::kDesignWidth;
    const auto l = MainWindowRules::verticalLayout(H, linksPanelOpen());

    controlGROUP->setGeometry(kControlGROUP.left, kControlGROUP.top, kControlGROUP.width + dw, l.controlGroupHeight);
    if (linksPanelOpen()) {
        for (int k = 1; k <= 12; ++k)
            AbbreviationsTEXT[k]->move(kLinkColumns[(k - 1) / 3], l.linkRowTop[(k - 1) % 3]);
    }
    MainFLD->setGeometry(kMainFLD.left, kMainFLD.top, kMainFLD.width + dw, l.mainFldHeight);
    AbbreviationsTEXT[0]->move(kStatusLine.left, l.statusTop);
    AbbreviationsTRIANGLE->move(kTriangle.left, l.triangleTop + (kStatusLine.height - kTriangle.height) / 2);

    anchorHorizontally(FindWordFLD, kFindWordFLD, dw);
    anchorHorizontally(FindBTN, kFindBTN, dw);
}

void MainWindow::CheckMinSize()
{
    setMinimumHeight(MainWindowRules::minimumHeight(linksPanelOpen(), 0) + chromeHeight());
}

void MainWindow::CheckExpandCollapseStatus()
{
    IsWindowToExpand = MainWindowRules::isShortWindow(m_content->height());
    const QRect g = geometry();
    const int h = MainWindowRules::heightKeptOnScreen(g.top(), g.height(), availableScreenArea());
    if (h != g.height())
        resize(width(), h);
}

// ---------------------------------------------------------------------------------------------
// Links panel

void MainWindow::AbbreviationsTEXT_Open(int index)
{
    if (index < 0 || index > 12)
        return;
    if (index == 0) {
        AbbreviationsTEXT[0]->setStyleSheet(QStringLiteral("color: rgb(147,147,147);"));
        return;
    }
    // No link page is read yet: a label without its page has the empty text.
    AbbreviationsTEXT[index]->setText(QString());
}

bool MainWindow::linksPanelOpen() const
{
    return m_panelOpen;
}

void MainWindow::setLinksPanelState(bool open)
{
    m_panelOpen = open;
    Globals::valueAbbrevation = open;
    AbbreviationsTRIANGLE->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    for (int k = 1; k <= 12; ++k)
        AbbreviationsTEXT[k]->setVisible(open);
    CheckMinSize();
    Event_Resized();
}

void MainWindow::AbbreviationsTRIANGLE_Action()
{
    const bool open = !m_panelOpen;
    int rows = 0;
    for (int k = 1; k <= 3; ++k)
        rows += AbbreviationsTEXT[k]->height();
    setLinksPanelState(open);
    resize(width(), height() + (open ? rows : -rows));
    CheckExpandCollapseStatus();
}

// ---------------------------------------------------------------------------------------------
// Search row

void MainWindow::kindOfSearchPOP_Open()
{
    kindOfSearchPOP->addItem(Locales::kMainWDkindOfSearchPOP1());
    kindOfSearchPOP->insertSeparator(1);
    kindOfSearchPOP->addItem(Locales::kMainWDkindOfSearchPOP2());
    kindOfSearchPOP->addItem(Locales::kMainWDkindOfSearchPOP3());
}

void MainWindow::FindBTN_Action()
{
    const QString query = FindWordFLD->text();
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
    FindWordFLD->setText(searchedString);
    startLookup();
    FindWordFLD->setFocus();
}

bool MainWindow::_MENUEditFindClipboard_Action()
{
    doSearchClipboard();
    return false;
}

void MainWindow::startLookup()
{
    // A request while a lookup runs supersedes it; two never run at once.
    if (!theDatabase)
        return;
    theSearchTHREAD->Run();
}

// ---------------------------------------------------------------------------------------------
// Dictionary chooser

void MainWindow::updateChooseDictFilePOP()
{
    QStringList names;
    QList<int> ids;
    if (theDatabase && theDatabase->booksT)
        theDatabase->booksT->getList(names, ids);
    m_chooserRows = MainWindowRules::chooserRows(Locales::kMainWDchooseDictFilePOP1(), Locales::kMainWDchooseDictFilePOP4(), names, ids);

    // A freshly filled popup selects its first row and signals it: the guard keeps that
    // from replacing the restored choice.
    NoChooseDictPOPTriggerActions = true;
    chooseDictFilePOP->clear();
    for (const auto& row : m_chooserRows) {
        if (row.kind == MainWindowRules::ChooserRow::Separator)
            chooseDictFilePOP->insertSeparator(chooseDictFilePOP->count());
        else
            chooseDictFilePOP->addItem(row.text, row.tag);
    }
    chooseDictFilePOP->setCurrentIndex(-1);
    NoChooseDictPOPTriggerActions = false;
    setChooseFileDictPopSelection();
}

void MainWindow::setChooseFileDictPopSelection()
{
    NoChooseDictPOPTriggerActions = true;
    const int row = MainWindowRules::chooserRowFor(selectedDictionaries(), m_chooserRows, chooseDictFilePOP->currentIndex());
    if (row < chooseDictFilePOP->count())
        chooseDictFilePOP->setCurrentIndex(row);
    NoChooseDictPOPTriggerActions = false;
}

void MainWindow::chooseDictFilePOP_Change()
{
    if (NoChooseDictPOPTriggerActions)
        return;
    const auto action = MainWindowRules::chooserChoice(chooseDictFilePOP->currentIndex(), m_chooserRows);
    if (action.opensSheet) {
        SelectDictionariesWD::instance()->prompt(this);
        return;
    }
    if (action.changesSelection) {
        if (!Globals::seldict2)
            Globals::seldict2 = std::make_shared<PrefsIntArray>();
        Globals::seldict2->arr = action.selection;
    }
}

// ---------------------------------------------------------------------------------------------
// History and toolbar

void MainWindow::ToolbarDict_Open()
{
    auto makeItem = [this](const QString& name, const QString& caption, QPixmap* icon, QPixmap* mask) {
        auto* a = new QAction(maskedIcon(icon, mask), caption, ToolbarDict);
        a->setObjectName(name);
        return a;
    };
    QAction* back = makeItem(QStringLiteral("RecentSx"), Locales::kMainWDBackRecent(), Catalogue::back_unavailable(), Catalogue::back_forwardmask());
    back->setEnabled(false);
    QAction* forward = makeItem(QStringLiteral("RecentDx"), Locales::kMainWDForwardRecent(), Catalogue::forward_unavailable(), Catalogue::back_forwardmask());
    forward->setEnabled(false);
    QAction* speak = makeItem(QStringLiteral("SpeakBTN"), Locales::kMainWDSpeakHELPTAG(), Catalogue::SpeakerPict(), Catalogue::SpeakerMask());
    // Speech output arrives with its own window; until then the item stays disabled.
    speak->setEnabled(false);
    QAction* clip = makeItem(QStringLiteral("FindClipboardBTN"), Locales::kMainWDFindClipboardHELPTAG(), Catalogue::icon_find_clipboard(), Catalogue::icon_find_clipboard_mask());
    QAction* expand = makeItem(QStringLiteral("ExpandCollapseBTN"), Locales::kMainWDCollapseHELPTAG(), Catalogue::icon_miniwindow(), Catalogue::icon_miniwindow_mask());
    QAction* iconize = makeItem(QStringLiteral("iconizeBTN"), Locales::kMainWDIconizeTAG(), Catalogue::icon_iconize(), Catalogue::icon_iconize_mask());
    // The mini window arrives later; until then the item stays disabled.
    iconize->setEnabled(false);

    ToolbarDict->addAction(back);
    ToolbarDict->addAction(forward);
    ToolbarDict->addSeparator();
    ToolbarDict->addAction(speak);
    ToolbarDict->addSeparator();
    ToolbarDict->addAction(clip);
    ToolbarDict->addSeparator();
    ToolbarDict->addAction(expand);
    ToolbarDict->addAction(iconize);
}

QAction* MainWindow::toolbarItem(const QString& name) const
{
    for (QAction* a : ToolbarDict->actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

void MainWindow::setArrowItem(Arrow arrow, bool available)
{
    const int index = int(arrow);
    const bool isBack = arrow == Arrow::Back;
    QPixmap* picture = isBack ? (available ? Catalogue::back_available() : Catalogue::back_unavailable())
                              : (available ? Catalogue::forward_available() : Catalogue::forward_unavailable());
    auto* item = new QAction(maskedIcon(picture, Catalogue::back_forwardmask()),
                             isBack ? Locales::kMainWDBackRecent() : Locales::kMainWDForwardRecent(), ToolbarDict);
    item->setObjectName(isBack ? QStringLiteral("RecentSx") : QStringLiteral("RecentDx"));
    item->setEnabled(available);

    const QList<QAction*> items = ToolbarDict->actions();
    QAction* old = items.value(index);
    QAction* before = items.value(index + 1);
    if (old) {
        ToolbarDict->removeAction(old);
        old->deleteLater();
    }
    ToolbarDict->insertAction(before, item);
}

void MainWindow::historyChanged()
{
    // Both arrows follow the history after every change.
    const bool back = m_history.canGoBack();
    const bool forward = m_history.canGoForward();
    QAction* b = toolbarItem(QStringLiteral("RecentSx"));
    QAction* f = toolbarItem(QStringLiteral("RecentDx"));
    if (!b || b->isEnabled() != back)
        setArrowItem(Arrow::Back, back);
    if (!f || f->isEnabled() != forward)
        setArrowItem(Arrow::Forward, forward);
}

void MainWindow::addHistoryPage(const QByteArray& pageText, const QByteArray& styleBase64)
{
    PageRecord page;
    page.statusLine = statusLineText();
    page.query = FindWordFLD->text();
    page.pageText = pageText;
    page.styleBase64 = styleBase64;
    page.entries = m_cParallela;
    m_history.append(std::move(page));
    historyChanged();
}

void MainWindow::showHistoryPage(bool restoreQuery)
{
    const PageRecord* page = m_history.current();
    if (!page)
        return;
    setResultTextAndStyle(page->pageText, page->styleBlock());
    AbbreviationsTEXT[0]->setText(page->statusLine);
    m_cParallela = page->entries;
    if (restoreQuery)
        FindWordFLD->setText(page->query);
    FindWordFLD->setFocus();
    selectAllSearchField();
}

void MainWindow::goBack()
{
    // A page shown while a lookup is composing would take the lookup's entries.
    if (theSearchTHREAD->isRunning() || !m_history.back())
        return;
    showHistoryPage(true);
    historyChanged();
}

void MainWindow::goForward()
{
    if (theSearchTHREAD->isRunning() || !m_history.forward())
        return;
    showHistoryPage(true);
    historyChanged();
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
    } else if (name == QLatin1String("FindClipboardBTN")) {
        doSearchClipboard();
    } else if (name == QLatin1String("ExpandCollapseBTN")) {
        const int chrome = chromeHeight();
        if (IsWindowToExpand) {
            resize(MainWindowRules::kDesignWidth, MainWindowRules::kDesignHeight + chrome);
            if (!linksPanelOpen())
                AbbreviationsTRIANGLE_Action();
        } else {
            int rows = 0;
            for (int k = 1; k <= 3; ++k)
                rows += AbbreviationsTEXT[k]->height();
            resize(MainWindowRules::kDesignWidth, 260 + rows - 65 + 5 + chrome);
            if (linksPanelOpen())
                AbbreviationsTRIANGLE_Action();
        }
        CheckExpandCollapseStatus();
    }
}

// ---------------------------------------------------------------------------------------------
// SearchWindow

QString MainWindow::searchFieldText() const
{
    return FindWordFLD->text();
}

int MainWindow::kindOfSearch() const
{
    return kindOfSearchPOP->currentIndex();
}

void MainWindow::setKindOfSearch(int row)
{
    kindOfSearchPOP->setCurrentIndex(MainWindowRules::validKindOfSearch(row));
}

QList<int> MainWindow::selectedDictionaries() const
{
    return Globals::seldict2 ? Globals::seldict2->arr : QList<int>();
}

QString MainWindow::resultFontName() const
{
    NuvrikPrefs* p = prefs();
    return p ? p->getStrValue(QString::fromLatin1(PrefKeys::MainWDTextFont)) : QString();
}

int MainWindow::resultFontSize() const
{
    NuvrikPrefs* p = prefs();
    return p ? MainWindowRules::resultTextSize(Globals::CInt(p->getStrValue(QString::fromLatin1(PrefKeys::MainWDTextSize)))) : 0;
}

void MainWindow::SearchArrowsManager(bool busy)
{
    WorkingARROWS->setVisible(busy);
    WorkingARROWS->repaint();
}

void MainWindow::setAvoidClickWord(bool avoid)
{
    MainFLD->avoidClickWord = avoid;
}

void MainWindow::setFound(int displayed, int total)
{
    AbbreviationsTEXT[0]->setText(MainWindowRules::statusLine(Locales::kMainWDFoundLABEL(), Locales::kMainWDFoundTooManyLABEL(), displayed, total));
    FoundDisplayed = displayed;
    FoundReally = total;
}

QString MainWindow::statusLineText() const
{
    return AbbreviationsTEXT[0]->text();
}

void MainWindow::setResultTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock)
{
    MainFLD->SetTextAndStyle(utf8Text, styleBlock);
}

bool MainWindow::resultViewIsEmpty() const
{
    return MainFLD->toPlainText().isEmpty();
}

void MainWindow::clearResultView()
{
    MainFLD->clear();
}

void MainWindow::selectAllSearchField()
{
    FindWordFLD->selectAll();
}

void MainWindow::beep()
{
    Alerts::beep();
}
