/*
 * Builds the top toolbar and holds the page history that its arrows walk. The constructor adds a
 * fixed toolbar, forwards every triggered action as itemTriggered and fills the toolbar in
 * ToolbarDict_Open, which also makes each button a Tab stop. append, clear, back and forward
 * change the history and then call updateArrows. updateArrows swaps an arrow's picture and enabled
 * state only when it disagrees with canGoBack or canGoForward. Items are found again by object
 * name through toolbarItem.
 */
#include "mainwindow/HistoryToolbar.h"

#include "app/Catalogue.h"
#include "controls/KeyboardStop.h"
#include "settings/Locales.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace {

QIcon maskedIcon(QPixmap* picture, QPixmap* mask)
{
    // A missing picture gives an empty icon.
    if (!picture)
        return {};
    // The picture and mask go through Catalogue::applyMask before the icon is made from the
    // picture.
    if (mask)
        Catalogue::applyMask(picture, mask);
    return QIcon(*picture);
}

} // namespace

QList<QKeySequence> HistoryToolbar::arrowKeys(Arrow arrow)
{
    QList<QKeySequence> keys;
    const auto standard = arrow == Arrow::Back ? QKeySequence::Back : QKeySequence::Forward;
    // Only the first key combination of each binding is checked.
    for (const QKeySequence& k : QKeySequence::keyBindings(standard)) {
        const QKeyCombination first = k[0];
        const bool modified = first.keyboardModifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
        // If Back is bound both to Alt+Left and to a plain Backspace, only Alt+Left is kept; the
        // dedicated Back and Forward keys always pass.
        if (modified || first.key() == Qt::Key_Back || first.key() == Qt::Key_Forward)
            keys.append(k);
    }
    return keys;
}

HistoryToolbar::HistoryToolbar(QMainWindow* window)
    : QObject(window)
{
    ToolbarDict = new QToolBar(window);
    ToolbarDict->setObjectName(QStringLiteral("ToolbarDict"));
    // The toolbar is neither movable nor floatable, so it stays at the top.
    ToolbarDict->setMovable(false);
    ToolbarDict->setFloatable(false);
    ToolbarDict->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolbarDict->setIconSize(QSize(32, 32));
    window->addToolBar(Qt::TopToolBarArea, ToolbarDict);
    // Each triggered action reaches the window as itemTriggered, which can tell the actions apart
    // by object name.
    connect(ToolbarDict, &QToolBar::actionTriggered, this, &HistoryToolbar::itemTriggered);
    ToolbarDict_Open();
}

void HistoryToolbar::ToolbarDict_Open()
{
    auto makeItem = [this](const QString& name, const QString& caption, QPixmap* icon, QPixmap* mask) {
        auto* a = new QAction(maskedIcon(icon, mask), caption, ToolbarDict);
        a->setObjectName(name);
        return a;
    };
    QAction* back = makeItem(QStringLiteral("RecentSx"), Locales::kMainWDBackRecent(), Catalogue::back_unavailable(), Catalogue::back_forwardmask());
    // Both arrows start disabled with their unavailable pictures, which matches the empty history,
    // so updateArrows' first comparison is correct.
    back->setEnabled(false);
    back->setShortcuts(arrowKeys(Arrow::Back));
    QAction* forward = makeItem(QStringLiteral("RecentDx"), Locales::kMainWDForwardRecent(), Catalogue::forward_unavailable(), Catalogue::back_forwardmask());
    forward->setEnabled(false);
    forward->setShortcuts(arrowKeys(Arrow::Forward));
    QAction* speak = makeItem(QStringLiteral("SpeakBTN"), Locales::kMainWDSpeakHELPTAG(), Catalogue::SpeakerPict(), Catalogue::SpeakerMask());
    // Speech output arrives with its own window; until then the item stays disabled.
    speak->setEnabled(false);
    QAction* clip = makeItem(QStringLiteral("FindClipboardBTN"), Locales::kMainWDFindClipboardHELPTAG(), Catalogue::icon_find_clipboard(), Catalogue::icon_find_clipboard_mask());
    QAction* expand = makeItem(QStringLiteral("ExpandCollapseBTN"), Locales::kMainWDCollapseHELPTAG(), Catalogue::icon_miniwindow(), Catalogue::icon_miniwindow_mask());
    QAction* iconize = makeItem(QStringLiteral("iconizeBTN"), Locales::kMainWDIconizeTAG(), Catalogue::icon_iconize(), Catalogue::icon_iconize_mask());

    // The order here is the order of the buttons and so of the Tab stops.
    ToolbarDict->addAction(back);
    ToolbarDict->addAction(forward);
    ToolbarDict->addSeparator();
    ToolbarDict->addAction(speak);
    ToolbarDict->addSeparator();
    ToolbarDict->addAction(clip);
    ToolbarDict->addSeparator();
    ToolbarDict->addAction(expand);
    ToolbarDict->addAction(iconize);

    // The toolbar's buttons take the keyboard from Tab alone (the style marks them then).
    for (QWidget* stop : keyboardStops()) {
        // The buttons exist only once their actions are on the toolbar, so this loop comes after
        // the additions.
        stop->setFocusPolicy(Qt::TabFocus);
        // qobject_cast yields nullptr for a widget that is not a QToolButton.
        KeyboardStop::pressOnReturn(qobject_cast<QToolButton*>(stop));
    }
}

QList<QWidget*> HistoryToolbar::keyboardStops() const
{
    QList<QWidget*> stops;
    for (QAction* a : ToolbarDict->actions())
        if (!a->isSeparator())
            if (QWidget* button = ToolbarDict->widgetForAction(a))
                stops.append(button);
    return stops;
}

void HistoryToolbar::append(PageRecord page)
{
    m_history.append(std::move(page));
    updateArrows();
}

void HistoryToolbar::clear()
{
    m_history.clear();
    updateArrows();
}

bool HistoryToolbar::back()
{
    // When the history cannot move, nothing has changed, so the arrows are left as they are.
    if (!m_history.back())
        return false;
    updateArrows();
    return true;
}

bool HistoryToolbar::forward()
{
    if (!m_history.forward())
        return false;
    updateArrows();
    return true;
}

QAction* HistoryToolbar::toolbarItem(const QString& name) const
{
    for (QAction* a : ToolbarDict->actions()) {
        // A linear search by object name; the first match wins.
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

void HistoryToolbar::setArrowItem(Arrow arrow, bool available)
{
    const bool isBack = arrow == Arrow::Back;
    QAction* item = toolbarItem(isBack ? QStringLiteral("RecentSx") : QStringLiteral("RecentDx"));
    if (!item)
        return;
    // Back and Forward share one mask; only the picture depends on the arrow and its availability.
    QPixmap* picture = isBack ? (available ? Catalogue::back_available() : Catalogue::back_unavailable())
                              : (available ? Catalogue::forward_available() : Catalogue::forward_unavailable());
    item->setIcon(maskedIcon(picture, Catalogue::back_forwardmask()));
    item->setEnabled(available);
}

void HistoryToolbar::updateArrows()
{
    const bool back = m_history.canGoBack();
    const bool forward = m_history.canGoForward();
    // The item's enabled state stands for its availability, so only a change rebuilds the icon.
    if (toolbarItem(QStringLiteral("RecentSx"))->isEnabled() != back)
        setArrowItem(Arrow::Back, back);
    if (toolbarItem(QStringLiteral("RecentDx"))->isEnabled() != forward)
        setArrowItem(Arrow::Forward, forward);
}
