/*
 * Builds and runs the modal preferences window: three panes in a stacked widget, chosen from a row
 * of checkable toolbar buttons, with Restore, Cancel and OK below. Its collaborators (preferences,
 * speech, update checker, timer, quit signal and callbacks) come from one process-wide
 * PreferencesServices slot that setServices fills before a window is made. The constructor builds
 * the controls, opens the stored pane and loads the speech and update state, while an
 * application-wide event filter catches the keys that switch panes. While Check Now runs, OK and
 * Cancel are disabled and closing is refused until a result or a quit arrives. OK hands the
 * choices to PreferencesLogic::store and gives the main window a new speech channel.
 */
#include "preferences/window/PreferencesWD.h"
#include "app/Catalogue.h"
#include "app/QuitControl.h"
#include "app/WindowPlace.h"
#include "controls/AccKeyActionStaticText.h"
#include "controls/AppearanceModule.h"
#include "controls/FocusMarkButton.h"
#include "controls/LabelForFocusObjBind.h"
#include "controls/Select_Clicked_Word.h"
#include "platform/Alerts.h"
#include "platform/RepeatingTimer.h"
#include "platform/Speech.h"
#include "preferences/PreferencesLogic.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "update/UpdateChecks.h"
#include "update/VersionCheckClass.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace PL = PreferencesLogic;

namespace {

// A function-local static, so the slot exists on first use. setServices replaces it whole, and
// every window reads it through services().
PreferencesServices& serviceSlot()
{
    static PreferencesServices s;
    return s;
}

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

// The tick marks under the rate slider: 13 lines cutting its span into 12 parts.
class NotchCanvas : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.setPen(palette().color(QPalette::Dark));
        // The lines start 7 pixels in from each end: a width of 230 gives a step of 18 and lines
        // at 7, 25, … 223, which is 13 lines. A width under 26 gives a step of 0, and nothing is
        // drawn.
        const int step = int(double(width() - 14) / 12);
        if (step <= 0)
            return;
        for (int x = 7; x <= width() - 7; x += step)
            g.drawLine(x, 0, x, height());
    }
};

QLabel* smallText(const QString& text, QWidget* parent, int pointSize = 0)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    // A pointSize of 0 means two points below the label's own font, but never below 8.
    f.setPointSize(pointSize > 0 ? pointSize : qMax(8, f.pointSize() - 2));
    label->setFont(f);
    return label;
}

// A toolbar icon from a picture and its mask (black shows, white is transparent).
QIcon maskedIcon(QPixmap* picture, QPixmap* mask)
{
    if (!picture)
        return QIcon();
    // The mask is applied to a local pixmap, not to the catalogue's.
    QPixmap p = *picture;
    Catalogue::applyMask(&p, mask);
    return QIcon(p);
}

} // namespace

void PreferencesWD::setServices(PreferencesServices services)
{
    serviceSlot() = std::move(services);
}

const PreferencesServices& PreferencesWD::services()
{
    return serviceSlot();
}

void PreferencesWD::showPreferences()
{
    PreferencesWD* w = instance();
    // A second request while the window is open only raises it, instead of entering a nested
    // exec() loop.
    if (w->isVisible()) {
        WindowPlace::bringToFront(w);
        return;
    }
    w->exec();
}

void PreferencesWD::showUpdatePane()
{
    PreferencesWD* w = instance();
    WindowPlace::bringToFront(w);
    // Unlike showPreferences, this never calls exec(): it only raises the window and turns to the
    // Update pane.
    w->setPage(PL::Update);
}

PreferencesWD::PreferencesWD()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    WindowPlace::belongTo(this, WindowPlace::ownerForModal());
    setWindowTitle(Locales::kPreferencesWDTitle());
    // buildControls must come first, because every later step uses the widgets it makes.
    // setPage(General) does not emit here: the first page added to the stack is already current.
    buildControls();
    setPage(PL::General);   // Panel_Open
    RestoreButton_Open();
    SetupBindings();
    Event_Open();
    // A quit while exec() waits ends the window through endForQuit, which first cancels a running
    // check so that reject() is not refused.
    if (QuitControl* quit = services().quit)
        connect(quit, &QuitControl::quitting, this, &PreferencesWD::endForQuit);
    // An application-wide filter sees key presses before the focused control does; eventFilter
    // keeps only those aimed at this window.
    qApp->installEventFilter(this);
}

PreferencesWD::~PreferencesWD()
{
    // Deleted mid-check (the run ends): the exchange is cancelled, so its result never clears
    // the shared flag; clear it here.
    if (m_checking && services().updateCheckInProgress)
        *services().updateCheckInProgress = false;
    releaseInstance(this);
}

void PreferencesWD::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    PrefToolbar = new QToolBar(this);
    PrefToolbar->setObjectName(QStringLiteral("PrefToolbar"));
    PrefToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    outer->addWidget(PrefToolbar);
    // The pane row's buttons before the panes' controls: first in the Tab order.
    PrefToolbar_Open();
    auto* content = new QWidget(this);
    // With the fixed content size and SetFixedSize the window cannot be resized, so the absolute
    // geometries below hold.
    content->setFixedSize(kWidth, kHeight);
    outer->addWidget(content);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    Panel = new QStackedWidget(content);
    Panel->setGeometry(0, 0, 642, 250);
    QWidget* pages[3];
    // The pages are added in Page order, so pages[PL::Update] and the others index the stack, and
    // page() equals a Page value.
    for (QWidget*& p : pages) {
        p = new QWidget;
        Panel->addWidget(p);
    }

    // The controls are made in the Tab order: the pane row (made above), each pane's controls
    // from its top, then the bottom row.

    // Update pane.
    AllowCHK = new QCheckBox(Locales::kPrefWDAllowCHK(), pages[PL::Update]);
    AllowCHK->setGeometry(128, 28, 304, 20);
    QLabel* describe = smallText(Locales::kPrefWDDescriptTEXT(), pages[PL::Update]);
    describe->setGeometry(149, 56, 356, 73);
    describe->setWordWrap(true);
    describe->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CheckBTN = new QPushButton(Locales::kPrefWDCheckBTN(), pages[PL::Update]);
    CheckBTN->setGeometry(128, 141, 153, 29);
    CheckBTN->setAutoDefault(false);
    LastCheckTEXT = smallText(QString(), pages[PL::Update]);
    LastCheckTEXT->setGeometry(300, 141, 210, 51);
    LastCheckTEXT->setWordWrap(true);
    LastCheckTEXT->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ChasingArrows1 = new QProgressBar(pages[PL::Update]);
    ChasingArrows1->setGeometry(265, 182, 16, 16);
    // A 0..0 range makes the bar a busy indicator; setChecking shows it only while a check runs.
    ChasingArrows1->setRange(0, 0);
    ChasingArrows1->setTextVisible(false);
    ChasingArrows1->hide();

    // Speech pane.
    SpeechVoicesLIST = new QListWidget(pages[PL::Speech]);
    SpeechVoicesLIST->setGeometry(67, 40, 239, 143);
    SpeechVoicesLIST->setSelectionMode(QAbstractItemView::SingleSelection);
    SpeechVoicesLIST->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Whole names in the interface font: the list widens to its longest name (fitVoiceList).
    SpeechVoicesLIST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SpeechVoicesLIST->setTextElideMode(Qt::ElideNone);
    smallText(Locales::kPrefWDVoiceLABEL(), pages[PL::Speech])->setGeometry(67, 17, 239, 20);
    SpeechSpeedSLIDE = new QSlider(Qt::Horizontal, pages[PL::Speech]);
    SpeechSpeedSLIDE->setGeometry(321, 117, 230, 16);
    SpeechSpeedSLIDE->setRange(PL::kMinRate, PL::kMaxRate);
    SpeechSpeedSLIDE->setValue(PL::kInitialRate);
    SpeechSpeedSLIDE->setSingleStep(1);
    SpeechSpeedSLIDE->setPageStep(20);
    SpeechSpeedSLIDE->setTracking(false);
    QLabel* speedLabel = smallText(Locales::kPrefWDSpeedLABEL(), pages[PL::Speech]);
    speedLabel->setGeometry(321, 85, 230, 20);
    SpeechSpeedNOTCH = new NotchCanvas(pages[PL::Speech]);
    SpeechSpeedNOTCH->setGeometry(321, 141, 230, 8);
    SpeechSpeedNOTCH->setFocusPolicy(Qt::NoFocus);
    auto* separator = new QFrame(content);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(5, 257, 632, 4);
    TryBTN = new QPushButton(Locales::kPrefWDTryBTN(), pages[PL::Speech]);
    TryBTN->setGeometry(466, 161, 85, 22);
    TryBTN->setAutoDefault(false);
    // These four widgets are the column that fitVoiceList moves right as a group when voice names
    // need more width; the x of the first is taken as the column's left edge.
    m_speedColumn = {speedLabel, SpeechSpeedSLIDE, SpeechSpeedNOTCH, TryBTN};

    // General pane.
    FontsPOPUP = new QComboBox(pages[PL::General]);
    FontsPOPUP->setGeometry(273, 34, 131, 19);
    SizePOPUP = new QComboBox(pages[PL::General]);
    SizePOPUP->setGeometry(273, 66, 76, 20);
    SizePOPUP->addItems(PL::sizeRows());
    // Nothing is selected until Panel_Change reads the stored size.
    SizePOPUP->setCurrentIndex(-1);
    auto* previewFrame = new QFrame(pages[PL::General]);   // PreviewRECT(0): a recessed white box
    previewFrame->setObjectName(QStringLiteral("PreviewRECT"));
    previewFrame->setGeometry(152, 114, 239, 30);
    previewFrame->setFrameShape(QFrame::Box);
    previewFrame->setFrameShadow(QFrame::Sunken);
    previewFrame->setLineWidth(1);
    previewFrame->setAutoFillBackground(true);
    QPalette white = previewFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    previewFrame->setPalette(white);
    // The label sits over the frame at the same place; fitPreview keeps the frame one pixel
    // shorter than the label.
    PreviewTEXT = new QLabel(pages[PL::General]);
    PreviewTEXT->setGeometry(152, 114, 239, 31);
    PreviewTEXT->setAlignment(Qt::AlignCenter);
    for (const QString& text : {Locales::kPrefWDShowTextAsTEXT(), Locales::kPrefWDShowTextSizeTEXT()}) {
        auto* label = new AccKeyActionStaticText(text, pages[PL::General]);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = label->font();
        f.setPointSize(13);
        label->setFont(f);
        // AccKeyTEXT[0] labels the font popup and AccKeyTEXT[1] the size popup, the pairs
        // SetupBindings binds.
        AccKeyTEXT.append(label);
    }
    AccKeyTEXT[0]->setGeometry(110, 33, 149, 21);
    AccKeyTEXT[1]->setGeometry(110, 66, 149, 20);

    // The bottom row.
    RestoreButton = new QPushButton(Locales::kVersChecResWDrestoreBTN(), content);
    RestoreButton->setGeometry(20, 273, 190, 20);
    CancelBTN = new QPushButton(Locales::kPrefWDCancelBTN(), content);
    CancelBTN->setGeometry(440, 273, 90, 20);
    // The default button shows the focus as well (the style draws it as a focused one).
    SaveBTN = new FocusMarkButton(Locales::kPrefWDSaveBTN(), content);
    SaveBTN->setGeometry(542, 273, 80, 20);
    // OK stays the default button, whichever button has the focus.
    for (QPushButton* b : {RestoreButton, CancelBTN})
        b->setAutoDefault(false);
    SaveBTN->setDefault(true);
    SaveBTN->setAutoDefault(true);

    // The controls' names, as the rest of the program spells them.
    const std::pair<QWidget*, const char*> named[] = {
        {Panel, "Panel"}, {AllowCHK, "AllowCHK"}, {CheckBTN, "CheckBTN"}, {SpeechVoicesLIST, "SpeechVoicesLIST"},
        {SpeechSpeedSLIDE, "SpeechSpeedSLIDE"}, {TryBTN, "TryBTN"}, {FontsPOPUP, "FontsPOPUP"}, {SizePOPUP, "SizePOPUP"},
        {RestoreButton, "RestoreButton"}, {CancelBTN, "CancelBTN"}, {SaveBTN, "SaveBTN"}};
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    // actionTriggered reports every toolbar action, and PrefToolbar_Action maps it to a page by
    // its object name.
    connect(PrefToolbar, &QToolBar::actionTriggered, this, &PreferencesWD::PrefToolbar_Action);
    // Every pane change, whether by click, key or setPage, pushes the matching button again and
    // may fill the font list.
    connect(Panel, &QStackedWidget::currentChanged, this, [this] {
        pushPageButton();
        Panel_Change();
    });
    // currentIndexChanged follows every change, including changes made in code, so the preview
    // always matches. activated fires only on a user's pick, so m_chosenFont is set only by the
    // user (or by Restore), and OK stores a font only then.
    connect(FontsPOPUP, &QComboBox::currentIndexChanged, this, [this] { UpdateTextPreview(); });
    connect(FontsPOPUP, &QComboBox::activated, this, [this](int row) { m_chosenFont = FontsPOPUP->itemText(row); });
    connect(SizePOPUP, &QComboBox::currentIndexChanged, this, [this] { UpdateTextPreview(); });
    connect(TryBTN, &QPushButton::clicked, this, [this] { TryBTN_Action(); });
    connect(CheckBTN, &QPushButton::clicked, this, [this] { CheckBTN_Action(); });
    connect(RestoreButton, &QPushButton::clicked, this, [this] { RestoreButton_Action(); });
    connect(CancelBTN, &QPushButton::clicked, this, [this] { CancelBTN_Action(); });
    connect(SaveBTN, &QPushButton::clicked, this, [this] { SaveBTN_Action(); });
}

void PreferencesWD::PrefToolbar_Open()
{
    struct Button
    {
        const char* name;
        QString caption;
        QPixmap* icon;
        QPixmap* mask;
    };
    const Button buttons[] = {
        {"General", Locales::kPrefWDTextOptionsGRP(), Catalogue::PrefsGeneralIcon(), Catalogue::PrefsGeneralMask()},
        {"Speech", Locales::kPrefWDSpeechGRP(), Catalogue::SpeakerPict(), Catalogue::SpeakerMask()},
        {"Update", Locales::kPrefWDVersionGRP(), Catalogue::UpdatePrefIcon(), Catalogue::UpdatePrefMask()},
    };
    for (const Button& b : buttons) {
        QAction* a = PrefToolbar->addAction(maskedIcon(b.icon, b.mask), b.caption);
        a->setObjectName(QString::fromLatin1(b.name));
        a->setCheckable(true);
        toolbarButtons.append(a);
    }
    const NuvrikPrefs* prefs = services().prefs;
    // Without a preferences object the General button is pushed. A stored value outside 0..2
    // pushes none here; pushPageButton sets the right one once the page is known.
    const int stored = prefs ? prefs->getIntValue(key(PrefKeys::LastPanel)) : 0;
    if (stored >= 0 && stored < toolbarButtons.size())
        toolbarButtons[stored]->setChecked(true);
}

void PreferencesWD::PrefToolbar_Action(QAction* button)
{
    // These must match the object names given in PrefToolbar_Open, or a click changes no page.
    static const char* const names[] = {"General", "Speech", "Update"};
    for (int i = 0; i < 3; ++i) {
        if (button->objectName() == QLatin1String(names[i])) {
            setPage(i);
            break;
        }
    }
    // A click on the pushed button leaves it pushed.
    pushPageButton();
}

void PreferencesWD::pushPageButton()
{
    // The pushed button is always the one of the pane shown, however the pane was chosen, and
    // it is the pane row's stop in the Tab order.
    const bool onRow = focusWidget() && PrefToolbar->isAncestorOf(focusWidget());
    for (int i = 0; i < toolbarButtons.size(); ++i) {
        toolbarButtons[i]->setChecked(i == page());
        if (QWidget* button = pageButton(i))
            button->setFocusPolicy(i == page() ? Qt::TabFocus : Qt::NoFocus);
    }
    if (onRow && pageButton(page()))
        pageButton(page())->setFocus(Qt::TabFocusReason);
}

QWidget* PreferencesWD::pageButton(int page) const
{
    // widgetForAction gives the tool button that shows the action; a page out of range gives null.
    return page >= 0 && page < toolbarButtons.size() ? PrefToolbar->widgetForAction(toolbarButtons[page]) : nullptr;
}

void PreferencesWD::choosePageByKey(int newPage)
{
    // (On the pane row, the focus follows the pushed button.)
    const bool onPane = focusWidget() && Panel->currentWidget()->isAncestorOf(focusWidget());
    setPage(newPage);
    if (onPane) {
        // The pane's first stop in the Tab order, else the bottom row's.
        QWidget* pane = Panel->currentWidget();
        // Walks the focus chain once round from the pane and takes the first visible, enabled Tab
        // stop inside it; a pane without one sends the focus to Restore.
        for (QWidget* w = pane->nextInFocusChain(); w != pane; w = w->nextInFocusChain()) {
            if (pane->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        RestoreButton->setFocus(Qt::TabFocusReason);
    }
}

int PreferencesWD::paneForKey(const QKeyEvent* key, bool onRow) const
{
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int count = int(toolbarButtons.size());
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Ctrl+Tab or Ctrl+Page Down goes to the next pane and wraps: from Update (2) to General (0).
    if (mods == Qt::ControlModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_PageDown))
        return (page() + 1) % count;
    // Ctrl+Shift with Tab or Backtab, and Ctrl with Backtab or Page Up, go to the previous pane,
    // wrapping from General to Update.
    if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && tab) ||
        (mods == Qt::ControlModifier && (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp)))
        return (page() + count - 1) % count;
    // The arrow keys count only when the key goes to the pushed button, and only without Ctrl,
    // Shift, Alt or Meta.
    if (!onRow || (mods != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier))
        return -1;
    // As in a tab bar: no further than the ends of the row.
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up)
        return std::max(page() - 1, 0);
    if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down)
        return std::min(page() + 1, count - 1);
    return -1;
}

bool PreferencesWD::eventFilter(QObject* watched, QEvent* event)
{
    // Every key press of the window, before the control with the focus takes it (a list or a
    // popup would take Ctrl+Page Down for itself).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        // onRow is true only for the pushed button, the only toolbar button that takes Tab focus.
        const int pane = paneForKey(static_cast<QKeyEvent*>(event), watched == pageButton(page()));
        if (pane >= 0) {
            choosePageByKey(pane);
            // Consumed, so the control with the focus never sees the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PreferencesWD::RestoreButton_Open()
{
    // Only the German caption widens the button, to 314 pixels; other languages keep the design's
    // 190.
    if (Locales::kLangCurrent() == QLatin1String("German"))
        RestoreButton->resize(314, RestoreButton->height());
}

void PreferencesWD::SetupBindings()
{
    (new LabelForFocusObjBind)->bind(AccKeyTEXT[0], FontsPOPUP);
    (new LabelForFocusObjBind)->bind(AccKeyTEXT[1], SizePOPUP);
}

void PreferencesWD::Event_Open()
{
    QString title = Locales::kPreferencesWDTitle();
    const qsizetype at = title.indexOf(QLatin1String("%a"));
    // Only the first %a is replaced by the application name.
    if (at >= 0)
        title.replace(at, 2, services().applicationName);
    setWindowTitle(title);
    LoadInitialSpeechPref();
    const NuvrikPrefs* prefs = services().prefs;
    // This emits currentChanged only for Speech or Update, because General is already current.
    setPage(PL::pageToShow(prefs ? prefs->getIntValue(key(PrefKeys::LastPanel)) : 0));
    // The panel reports real changes only: opening on General fills the font list here.
    Panel_Change();
    pushPageButton();
    // RefreshControls also runs whenever the window becomes active again, so the Update pane
    // rereads the stored settings.
    RefreshControls();
}

int PreferencesWD::page() const
{
    return Panel->currentIndex();
}

void PreferencesWD::setPage(int page)
{
    // Out of range pages are ignored, and the current pane stays.
    if (page >= 0 && page < Panel->count())
        Panel->setCurrentIndex(page);
}

void PreferencesWD::showEvent(QShowEvent* event)
{
    // The window opens with the keyboard on the pane row, where the arrow keys change the pane
    // at once: the pushed button shows the focus from the start, as it does once Tab reaches it
    // (styles draw focus marks only after the keyboard has moved the focus in the window).
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

void PreferencesWD::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshControls();
}

// --- General pane --------------------------------------------------------------------------

QString PreferencesWD::resolvedFamily(const QString& fontName)
{
    // Builds a font from the same family list the result view uses and asks which family was
    // really matched; the foundry is stripped so the name compares with list rows.
    QFont f;
    f.setFamilies(Select_Clicked_Word::fontFamiliesFor(fontName, QString()));
    return PL::familyName(QFontInfo(f).family());
}

void PreferencesWD::Panel_Change()
{
    // The font list is filled only once, on the first visit to General; later visits and the other
    // panes return at once.
    if (page() != PL::General || FontsPOPUP->count() > 0)
        return;
    const QStringList rows = PL::fontRows(QFontDatabase::families());
    // With no installed families the list stays empty, so OK stores neither font nor size
    // (fontListFilled is false), and the next visit tries again.
    if (rows.isEmpty())
        return;
    {
        // Blocked so that filling the list and clearing its selection do not redraw the preview;
        // the real selection below emits normally, since the index goes from -1 to a row.
        const QSignalBlocker quiet(FontsPOPUP);
        FontsPOPUP->addItems(rows);
        FontsPOPUP->setCurrentIndex(-1);
    }
    const NuvrikPrefs* prefs = services().prefs;
    const QString stored = prefs ? prefs->getStrValue(key(PrefKeys::MainWDTextFont)) : QString();
    const QString initial = QString::fromLatin1(PL::kInitialFont);
    // Neither font installed: the list shows what the result view really draws with.
    FontsPOPUP->setCurrentIndex(PL::fontRow(rows, stored, initial, resolvedFamily(stored.isEmpty() ? initial : stored)));
    const int size = prefs ? prefs->getIntValue(key(PrefKeys::MainWDTextSize)) : 0;
    // A stored size that is not in the list, such as 11 or 0, gives -1 and no selection.
    SizePOPUP->setCurrentIndex(PL::sizeRow(QString::number(size)));
}

void PreferencesWD::UpdateTextPreview()
{
    QFont f = PreviewTEXT->font();
    f.setFamily(FontsPOPUP->currentText());
    bool ok = false;
    const int size = SizePOPUP->currentText().toInt(&ok);
    // An empty or non-numeric size uses the dialog's own point size.
    f.setPointSize(ok && size > 0 ? size : font().pointSize());
    PreviewTEXT->setFont(f);
    // The family drawn, by its name in the list (without a foundry).
    PreviewTEXT->setText(PL::familyName(QFontInfo(f).family()));
    fitPreview();
}

void PreferencesWD::fitPreview()
{
    // The box keeps its design place and grows about its centre, and downwards, as far as the
    // text needs at the chosen size; a name wider than the pane is elided.
    static const QRect design(152, 114, 239, 31);
    QWidget* page = PreviewTEXT->parentWidget();
    constexpr int margin = 12;
    const QFontMetrics fm(PreviewTEXT->font());
    const QString family = PreviewTEXT->text();
    const QSize pane = Panel->size();
    const int room = pane.width() - 2 * margin;
    // The text plus 16 pixels of padding, at least the design's 239 and at most the pane's width
    // less both margins; a 300-pixel name gives 316.
    const int width = std::clamp(fm.horizontalAdvance(family) + 16, design.width(), room);
    const int height = std::clamp(fm.height() + 8, design.height(), pane.height() - design.top() - margin);
    // Centred on the design's centre, then pushed back inside the margins when the box would cross
    // one.
    const int left = std::clamp(design.center().x() - width / 2, margin, pane.width() - margin - width);
    const QRect box(left, design.top(), width, height);
    PreviewTEXT->setGeometry(box);
    // True only when the width hit the room limit; the name is then elided to fit inside the
    // padding.
    if (fm.horizontalAdvance(family) + 16 > width)
        PreviewTEXT->setText(fm.elidedText(family, Qt::ElideRight, width - 16));
    if (auto* frame = page->findChild<QFrame*>(QStringLiteral("PreviewRECT")))
        frame->setGeometry(box.adjusted(0, 0, 0, -1));
}

// --- Speech pane ---------------------------------------------------------------------------

void PreferencesWD::LoadInitialSpeechPref()
{
    const PreferencesServices& s = services();
    SpeechChannel* channel = s.mainChannel ? s.mainChannel() : nullptr;
    // Without a main channel or a synthesizer the voice list stays empty and the slider keeps 175.
    if (!channel || !s.speech)
        return;
    const QList<SpeechVoice> voices = s.speech->voices();
    for (const SpeechVoice& v : voices)
        SpeechVoicesLIST->addItem(v.name);
    fitVoiceList();
    // VOICEindex is one-based, with 0 for no voice: a stored 3 selects row 2, and a stored 0
    // selects nothing.
    const int row = (s.prefs ? s.prefs->getIntValue(key(PrefKeys::VOICEindex)) : 0) - 1;
    if (row >= 0 && row < SpeechVoicesLIST->count()) {
        SpeechVoicesLIST->setCurrentRow(row);
        SpeechVoicesLIST->scrollToItem(SpeechVoicesLIST->item(row), QAbstractItemView::PositionAtTop);
    } else {
        SpeechVoicesLIST->setCurrentRow(-1);
    }
    // The slider shows the live channel's rate, not a stored value.
    SpeechSpeedSLIDE->setValue(PL::sliderRate(channel->rate()));
}

void PreferencesWD::fitVoiceList()
{
    QListWidget* list = SpeechVoicesLIST;
    if (list->count() == 0)
        return;
    // Polished first, so the style's font and metrics are in place before anything is measured.
    list->ensurePolished();
    // Room for the widest name, and for the vertical scroll bar when not every row fits.
    const int frame = 2 * list->frameWidth();
    // This assumes every row is as tall as the first.
    const int rowsHeight = list->sizeHintForRow(0) * list->count();
    const bool scrolls = rowsHeight > list->height() - frame;
    const int bar = scrolls ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) : 0;
    const int needed = list->sizeHintForColumn(0) + frame + bar;
    if (needed <= list->width())
        return;
    // The speed column moves right as far as the window allows; names longer still wrap.
    constexpr int gap = 15, margin = 20;
    const int columnLeft = m_speedColumn.first()->x();
    int columnRight = 0;
    for (QWidget* w : std::as_const(m_speedColumn))
        columnRight = qMax(columnRight, w->geometry().right() + 1);
    const int room = kWidth - margin - columnRight;
    // With the list at 67, 300 pixels needed, a gap of 15 and the column at 321, the shift is 67 +
    // 300 + 15 - 321 = 61, as long as the room to the right allows it.
    const int shift = qBound(0, list->x() + needed + gap - columnLeft, room);
    for (QWidget* w : std::as_const(m_speedColumn))
        w->move(w->x() + shift, w->y());
    // In that example the width is min(300, 321 + 61 - 15 - 67) = 300; a shift cut short by the
    // room gives less.
    const int width = qMin(needed, columnLeft + shift - gap - list->x());
    list->resize(width, list->height());
    if (width < needed) {
        // Still too narrow: long names wrap, and because rows may then differ in height, uniform
        // item sizes are turned off.
        list->setWordWrap(true);
        list->setUniformItemSizes(false);
    }
}

void PreferencesWD::TryBTN_Action()
{
    SpeechSynthesizer* speech = services().speech;
    const int row = SpeechVoicesLIST->currentRow();
    if (!speech || row < 0) {
        Alerts::beep();
        return;
    }
    // Kept in m_testVoice so the channel outlives this call; a second Try replaces it.
    m_testVoice = speech->newChannel(row);
    if (!m_testVoice) {
        Alerts::beep();
        return;
    }
    m_testVoice->setRate(SpeechSpeedSLIDE->value());
    // When speak fails, the error box is shown and the channel is dropped.
    if (!m_testVoice->speak(PL::tryText(SpeechVoicesLIST->item(row)->text()))) {
        Alerts::messageBox(Locales::kMainWindowSpeakErrorTEXT(), QString(), 0, QString());
        m_testVoice.reset();
    }
}

// --- Update pane ---------------------------------------------------------------------------

void PreferencesWD::RefreshControls()
{
    const NuvrikPrefs* prefs = services().prefs;
    if (!prefs)
        return;
    // The box is left alone while a check runs, so a refresh on activation does not change the
    // disabled box.
    if (!m_checking)
        AllowCHK->setChecked(PL::autoCheckShown(*prefs, prefs->hasFile()));
    // A PrefsError while reading the stored date is shown as a check that never ran.
    try {
        LastCheckTEXT->setText(PL::lastCheckLine(*prefs));
    } catch (const PrefsError&) {
        LastCheckTEXT->setText(Locales::kPrefWDStatusTEXT() + Locales::kPrefWDNeverUpdatedTEXT());
    }
}

void PreferencesWD::setChecking(bool on)
{
    m_checking = on;
    if (on) {
        // Meanwhile the focus waits on the pane, not on a button that Space would press.
        m_focusBeforeCheck = focusWidget();
        Panel->setFocus(Qt::OtherFocusReason);
    }
    // OK and Cancel are disabled as well; reject() and done() also refuse to close while a check
    // runs.
    for (QWidget* w : {static_cast<QWidget*>(CheckBTN), static_cast<QWidget*>(AllowCHK), static_cast<QWidget*>(SaveBTN),
                       static_cast<QWidget*>(CancelBTN)})
        w->setEnabled(!on);
    ChasingArrows1->setVisible(on);
    if (!on) {
        QWidget* back = m_focusBeforeCheck && m_focusBeforeCheck->isEnabled() ? m_focusBeforeCheck.data() : CheckBTN;
        back->setFocus(Qt::OtherFocusReason);
    }
}

void PreferencesWD::CheckBTN_Action()
{
    const PreferencesServices& s = services();
    if (m_checking || !s.updateChecks)
        return;
    // One checker per window, made on the first Check Now, reused afterwards and parented to this
    // window.
    if (!m_updateCheck) {
        // The name as spelled: the User-Agent's comment; the section read is its lower case.
        m_updateCheck = s.updateChecks->newChecker(s.interfaceLanguage, this);
        connect(m_updateCheck, &VersionCheckClass::CallError, this, &PreferencesWD::UpdateCheck_CallError);
        connect(m_updateCheck, &VersionCheckClass::CallUpdateAvailable, this, &PreferencesWD::UpdateCheck_CallUpdateAvailable);
    }
    setChecking(true);
    // The shared flag marks a running check; the two result handlers, endForQuit and the
    // destructor clear it again.
    if (s.updateCheckInProgress)
        *s.updateCheckInProgress = true;
    m_updateCheck->CallCheckForUpdate();
}

void PreferencesWD::UpdateCheck_CallError(int code)
{
    const PreferencesServices& s = services();
    // stampLastCheck runs on the error path as well as on the update path.
    s.updateChecks->stampLastCheck();
    setChecking(false);
    if (s.updateCheckInProgress)
        *s.updateCheckInProgress = false;
    Alerts::beep();
    // The result line stands until the next refresh; RefreshControls on the next activation puts
    // the last-check line back.
    LastCheckTEXT->setText(PL::resultLine(code));
}

void PreferencesWD::UpdateCheck_CallUpdateAvailable()
{
    const PreferencesServices& s = services();
    s.updateChecks->stampLastCheck();
    setChecking(false);
    const QString url = m_updateCheck->updateURL, title = m_updateCheck->updateTitle, text = m_updateCheck->updateText;
    if (s.showUpdate)
        s.showUpdate(url, title, text);
    // The flag is cleared only after showUpdate has returned.
    if (s.updateCheckInProgress)
        *s.updateCheckInProgress = false;
}

// --- The bottom row ------------------------------------------------------------------------

void PreferencesWD::RestoreButton_Action()
{
    // Restore acts only on the pane shown; nothing is stored until OK.
    switch (page()) {
    case PL::General:
        AppearanceModule::SetThemeProperties(QString());
        if (FontsPOPUP->count() > 0) {
            const QString initial = QString::fromLatin1(PL::kInitialFont);
            QStringList rows;
            for (int i = 0; i < FontsPOPUP->count(); ++i)
                rows.append(FontsPOPUP->itemText(i));
            FontsPOPUP->setCurrentIndex(PL::fontRow(rows, initial, QString(), resolvedFamily(initial)));
            // This counts as the user's choice, so OK stores the initial font even when it is not
            // installed and another row is selected.
            m_chosenFont = initial;
        }
        // kInitialSize "16" is row 6 of the size list.
        SizePOPUP->setCurrentIndex(PL::sizeRow(QString::fromLatin1(PL::kInitialSize)));
        setPage(PL::General);
        break;
    case PL::Speech:
        if (SpeechVoicesLIST->count() > 0) {
            SpeechVoicesLIST->setCurrentRow(0);
            SpeechVoicesLIST->scrollToItem(SpeechVoicesLIST->item(0), QAbstractItemView::PositionAtTop);
        }
        SpeechSpeedSLIDE->setValue(PL::kInitialRate);
        break;
    case PL::Update:
        // Restore on Update sets the timer repeating at once, before OK; m_timerChanged lets
        // Cancel put it back through putBackTimer.
        AllowCHK->setChecked(true);
        if (RepeatingTimer* timer = services().checkTimer) {
            timer->setMode(PL::timerMode(true));
            m_timerChanged = true;
        }
        break;
    default:
        break;
    }
}

void PreferencesWD::putBackTimer()
{
    // Closed without OK: the timer runs as the stored setting says.
    const PreferencesServices& s = services();
    // Uses the stored setting, not the box, so closing without OK undoes Restore's change to the
    // timer.
    if (m_timerChanged && s.checkTimer && s.prefs)
        s.checkTimer->setMode(PL::timerMode(s.prefs->getBoolValue(key(PrefKeys::AutoCheckForUpdates))));
    m_timerChanged = false;
}

void PreferencesWD::endForQuit()
{
    if (m_checking) {
        // Deleting the checker drops its exchange without a result.
        delete m_updateCheck;
        m_updateCheck = nullptr;
        setChecking(false);
        if (services().updateCheckInProgress)
            *services().updateCheckInProgress = false;
    }
    // m_checking is false by now, so reject() closes the window and puts the timer back.
    reject();
}

void PreferencesWD::CancelBTN_Action()
{
    reject();
}

void PreferencesWD::reject()
{
    // Escape, the title bar's close and Cancel: refused while Check Now runs.
    if (m_checking)
        return;
    putBackTimer();
    QDialog::reject();
}

void PreferencesWD::done(int result)
{
    if (m_checking)
        return;
    // The next opening builds a new window, even before this one's deletion has run.
    releaseInstance(this);
    QDialog::done(result);
}

void PreferencesWD::SaveBTN_Action()
{
    if (m_checking)
        return;
    const PreferencesServices& s = services();
    // voiceRow is -1 when no voice is selected; store then writes 0.
    PL::Choices c;
    c.autoCheck = AllowCHK->isChecked();
    c.voiceRow = SpeechVoicesLIST->currentRow();
    c.rate = SpeechSpeedSLIDE->value();
    c.fontListFilled = FontsPOPUP->count() > 0;
    // This is empty unless the user picked a font row or pressed Restore on General.
    c.fontChosen = !m_chosenFont.isEmpty();
    c.font = m_chosenFont;
    c.sizeText = SizePOPUP->currentText();
    c.page = page();
    if (s.prefs)
        PL::store(*s.prefs, c);
    if (s.checkTimer)
        s.checkTimer->setMode(PL::timerMode(c.autoCheck));
    m_timerChanged = false;
    // A new channel of the chosen voice at the chosen rate; without a voice or a channel the
    // main window keeps the one it has.
    if (s.speech && s.setMainChannel && c.voiceRow >= 0) {
        // When newChannel gives null, the main window keeps its channel; the new channel's rate is
        // set before it is handed over.
        if (std::unique_ptr<SpeechChannel> channel = s.speech->newChannel(c.voiceRow)) {
            channel->setRate(c.rate);
            s.setMainChannel(std::move(channel));
        }
    }
    // The file is written after every value is set; a failed write shows the error, and the window
    // still closes.
    if (s.prefs && !s.prefs->writeToFile())
        Alerts::messageBox(Locales::kPrefsNotSavedTEXT(), s.prefs->lastError(), 0, QString());
    accept();
}
