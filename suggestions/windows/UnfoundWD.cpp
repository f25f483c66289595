/*
 * A top-level window listing the stored unfound words. A click, a double-click, or Return, Enter
 * or Space on a row copies that word into the new-entry window, which is made if needed, and moves
 * the keyboard there. Event_Open must follow construction: it applies the result font, restores
 * the stored geometry, places the window, and fills the list and the count. Geometry is saved to
 * prefs on close, and the window deletes itself then, so SuggestionWindows makes a fresh one on
 * next use. Layout is manual: resizeEvent puts the list above a strip whose size the constructor
 * derives from the font.
 */
#include "suggestions/windows/UnfoundWD.h"

#include "app/DesignFit.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "suggestions/UnfoundWordsList.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/SuggestionWindows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace {
QString key(const char* k)
{
    // Turns the PrefKeys constants into the QString keys that the prefs calls take.
    return QString::fromLatin1(k);
}
} // namespace

UnfoundWD::UnfoundWD(SuggestionWindows* windows)
    : QWidget(nullptr, Qt::Window), m_windows(windows)
{
    // Once deleted on close, SuggestionWindows' QPointer reads null, and unfoundWindow() makes a
    // new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("UnfoundWD"));
    setWindowTitle(Locales::kUnfoundTITLE());
    setMinimumSize(250, 350);
    setMaximumSize(32000, 32000);
    resize(250, 350);
    ListBoxUnfoundWords = new QListWidget(this);
    ListBoxUnfoundWords->setObjectName(QStringLiteral("ListBoxUnfoundWords"));
    ListBoxUnfoundWords->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxUnfoundWords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ClearUnfoundedBTN = new QPushButton(Locales::kUnfoundedWordsClearListBTN(), this);
    ClearUnfoundedBTN->setObjectName(QStringLiteral("ClearUnfoundedBTN"));
    // Reached with Tab after the list; a click leaves the keyboard in the list.
    ClearUnfoundedBTN->setFocusPolicy(Qt::TabFocus);
    LabelShowWords = new QLabel(this);
    LabelShowWords->setObjectName(QStringLiteral("LabelShowWords"));
    LabelShowWords->setAlignment(Qt::AlignCenter);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    ClearUnfoundedBTN->setFont(small);
    LabelShowWords->setFont(small);
    // The design sizes are only ever raised. For example, a font 20 high gives a button 24 high, a
    // label 20 high, and a strip of max(26, 24 + 8) = 32.
    m_buttonWidth = std::max(m_buttonWidth, DesignFit::captionWidth(ClearUnfoundedBTN));
    m_buttonHeight = std::max(m_buttonHeight, ClearUnfoundedBTN->fontMetrics().height() + 4);
    m_labelHeight = std::max(m_labelHeight, LabelShowWords->fontMetrics().height());
    m_strip = std::max(m_strip, std::max(m_buttonHeight, m_labelHeight) + 8);
    connect(ClearUnfoundedBTN, &QPushButton::clicked, this, &UnfoundWD::ClearUnfoundedBTN_Action);
    // Keys on the list are handled in eventFilter.
    ListBoxUnfoundWords->installEventFilter(this);
    // A double-click sends the word again: its second press gave the keyboard back to this
    // window (the window manager's click to focus), and its release is no click to the list.
    const auto send = [this](QListWidgetItem* item) { ListBoxUnfoundWords_CellClick(ListBoxUnfoundWords->row(item)); };
    connect(ListBoxUnfoundWords, &QListWidget::itemClicked, this, send);
    connect(ListBoxUnfoundWords, &QListWidget::itemDoubleClicked, this, send);
    SuggestionFields::bindFileClose(this);
}

UnfoundWD::~UnfoundWD()
{
    SuggestionFields::unbindMenu(this);
}

void UnfoundWD::Event_Open()
{
    const SuggestionContext& ctx = m_windows->context();
    SuggestionFields::applyResultFont(ListBoxUnfoundWords, ctx.prefs);
    // A stored top above 0 is the sign of a stored place; 0 or a missing value means none. A
    // stored size below the minimum is raised to it.
    if (ctx.prefs && ctx.prefs->getIntValue(key(PrefKeys::UnfoundedWordsTOP)) > 0) {
        const int top = ctx.prefs->getIntValue(key(PrefKeys::UnfoundedWordsTOP));
        const int left = ctx.prefs->getIntValue(key(PrefKeys::UnfoundedWordsLEFT));
        const int width = ctx.prefs->getIntValue(key(PrefKeys::UnfoundedWordsWIDTH));
        const int height = ctx.prefs->getIntValue(key(PrefKeys::UnfoundedWordsHEIGHT));
        move(left, top);
        resize(qMax(width, minimumWidth()), qMax(height, minimumHeight()));
    }
    placeOnScreen(ctx.prefs && ctx.prefs->getIntValue(key(PrefKeys::UnfoundedWordsTOP)) > 0);
    // Without a source, the list object is given nullptr.
    const UnfoundWordsList list(ctx.unfoundWords ? ctx.unfoundWords() : nullptr);
    ListBoxUnfoundWords->addItems(list.words());
    showCount();
}

void UnfoundWD::placeOnScreen(bool stored)
{
    const QMargins frame = DesignFit::frameMargins(this);
    QList<QWidget*> members;
    QList<QRect> group;
    // Only the new-entry and example windows that are open and visible form the group.
    for (QWidget* w : {static_cast<QWidget*>(m_windows->openNewEntryWindow()), static_cast<QWidget*>(m_windows->openExampleWindow())})
        if (w && w->isVisible()) {
            members.append(w);
            group.append(DesignFit::frameOf(w));
        }
    // With no stored place and no group, the area is the one beside the main window.
    const QPoint at = stored ? pos() : group.isEmpty() ? QPoint() : group.first().center();
    const QRect area = stored || !group.isEmpty() ? m_windows->availableArea(&at) : m_windows->availableArea();
    // Never taller or wider than the screen, however it was stored.
    resize(std::min(width(), std::max(minimumWidth(), area.width() - frame.left() - frame.right())),
           std::min(height(), std::max(minimumHeight(), area.height() - frame.top() - frame.bottom())));
    const QSize outer = size().grownBy(frame);
    if (stored)
        move(DesignFit::keepOnScreen(pos(), outer, area));
    else {
        // Beside the suggestion windows it serves, not over them: they make room where they can,
        // and where the screen is too narrow it covers the example window, not the new entry.
        const DesignFit::GroupPlace place = DesignFit::besideGroup(group, outer, kGap, area);
        for (QWidget* w : std::as_const(members))
            w->move(w->pos() + place.groupMove);
        move(place.window);
    }
}

void UnfoundWD::showCount()
{
    LabelShowWords->setText(UnfoundWordsList::countLabel(ListBoxUnfoundWords->count()));
}

void UnfoundWD::ClearUnfoundedBTN_Action()
{
    const SuggestionContext& ctx = m_windows->context();
    // The stored list is cleared first, then the rows, and the count then reads 0.
    UnfoundWordsList(ctx.unfoundWords ? ctx.unfoundWords() : nullptr).clear();
    ListBoxUnfoundWords->clear();
    showCount();
}

void UnfoundWD::ListBoxUnfoundWords_CellClick(int row)
{
    QListWidgetItem* item = ListBoxUnfoundWords->item(row);
    // An out-of-range row, such as -1, gives no item, and nothing happens.
    if (!item)
        return;
    const QString word = item->text();
    NewEntryWD* w = m_windows->newEntryWindow();
    w->WordtoTranslate->setText(word);
    // The translation and keys are cleared so that a previous entry's text does not stay with the
    // new word.
    w->WordTranslate->clear();
    w->Keys->clear();
    // The keyboard follows the word, into the window that was open already as into a new one.
    w->bringToFront();
    w->WordtoTranslate->setFocus(Qt::OtherFocusReason);
}

bool UnfoundWD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBoxUnfoundWords && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare key, or one from the keypad, sends; with Shift or Ctrl the key falls through
        // to the list.
        const bool sends = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!sends || !ListBoxUnfoundWords->currentItem())
                break;
            // The current word goes to the new-entry window, as a click on it sends it.
            ListBoxUnfoundWords_CellClick(ListBoxUnfoundWords->currentRow());
            // The key is consumed, so the list does not act on it as well.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UnfoundWD::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // For example, with a height of 350 and a strip of 26, the list is 324 high, the button sits
    // at 328 and the label at 329.
    ListBoxUnfoundWords->setGeometry(0, 0, width(), height() - m_strip);
    ClearUnfoundedBTN->setGeometry(9, height() - m_strip + 4, m_buttonWidth, m_buttonHeight);
    const int labelLeft = 9 + m_buttonWidth + 8;
    // The label is at least 134 wide. At width 250 with a 90-wide button, labelLeft is 107 and 250
    // - 107 - 9 gives exactly 134.
    LabelShowWords->setGeometry(labelLeft, height() - m_strip + 5, std::max(134, width() - labelLeft - 9), m_labelHeight);
}

void UnfoundWD::closeEvent(QCloseEvent* e)
{
    // Without prefs nothing is stored, and the next Event_Open places the window beside the group.
    if (NuvrikPrefs* prefs = m_windows->context().prefs) {
        prefs->setValue(key(PrefKeys::UnfoundedWordsTOP), qint32(pos().y()));
        prefs->setValue(key(PrefKeys::UnfoundedWordsLEFT), qint32(pos().x()));
        prefs->setValue(key(PrefKeys::UnfoundedWordsWIDTH), qint32(width()));
        prefs->setValue(key(PrefKeys::UnfoundedWordsHEIGHT), qint32(height()));
    }
    QWidget::closeEvent(e);
}
