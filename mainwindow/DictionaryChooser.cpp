/*
 * Builds the chooser popup and its label in the content area. It keeps the popup's rows, the
 * choice last shown and whether a step onto "some" is pending. fill rebuilds the rows through
 * MainWindowRules and then shows a choice, and showSelection moves the popup without reporting it,
 * guarded by m_quiet. User changes go through chooseDictFilePOP_Change, which reports a selection,
 * asks for the sheet, or leaves a step pending. The event filter then turns Return into the sheet
 * request, or shows the last choice again when the focus leaves.
 */
#include "mainwindow/DictionaryChooser.h"

#include "controls/SafePopupMenu.h"
#include "mainwindow/DesignFrame.h"
#include "settings/Locales.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>

namespace {
// The frames are fixed and not anchored to the right, so they keep their place when the window
// widens.
constexpr DesignFrame kChooseDictFilePOP{37, 13, 172, 20, false};
constexpr DesignFrame kText1{5, 13, 25, 21, false};
} // namespace

DictionaryChooser::DictionaryChooser(QWidget* content)
    : QObject(content)
{
    chooseDictFilePOP = new SafePopupMenu(content);
    chooseDictFilePOP->setObjectName(QStringLiteral("chooseDictFilePOP"));
    kChooseDictFilePOP.place(chooseDictFilePOP);

    chooseDictLabel = new QLabel(Locales::kMainWDChooseDictFileLABEL(), content);
    chooseDictLabel->setObjectName(QStringLiteral("text"));
    chooseDictLabel->setProperty("index", 1);
    chooseDictLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kText1.place(chooseDictLabel);

    connect(chooseDictFilePOP, &SafePopupMenu::Change, this, [this] { chooseDictFilePOP_Change(); });
    chooseDictFilePOP->installEventFilter(this);
}

void DictionaryChooser::fill(const QStringList& names, const QList<int>& ids, const QList<int>& selected)
{
    m_rows = MainWindowRules::chooserRows(Locales::kMainWDchooseDictFilePOP1(), Locales::kMainWDchooseDictFilePOP4(), names, ids);

    // A freshly filled popup selects its first row and signals it: that is no choice.
    m_quiet = true;
    chooseDictFilePOP->clear();
    for (const auto& row : m_rows) {
        if (row.kind == MainWindowRules::ChooserRow::Separator)
            chooseDictFilePOP->insertSeparator(chooseDictFilePOP->count());
        else
            chooseDictFilePOP->addItem(row.text, row.tag);
    }
    // Clears the current row so that the selection shown next is set afresh.
    chooseDictFilePOP->setCurrentIndex(-1);
    m_quiet = false;
    // This runs after m_quiet is cleared, but showSelection sets it again for its own change.
    showSelection(selected);
}

void DictionaryChooser::showSelection(const QList<int>& selected)
{
    m_shown = selected;
    // Showing a choice ends any pending step.
    m_sheetPending = false;
    m_quiet = true;
    const int row = MainWindowRules::chooserRowFor(selected, m_rows, chooseDictFilePOP->currentIndex());
    // A row past the popup's end is ignored, and the popup keeps its current row.
    if (row < chooseDictFilePOP->count())
        chooseDictFilePOP->setCurrentIndex(row);
    m_quiet = false;
}

void DictionaryChooser::chooseDictFilePOP_Change()
{
    if (m_quiet)
        return;
    const auto action = MainWindowRules::chooserChoice(chooseDictFilePOP->currentIndex(), m_rows);
    m_sheetPending = false;
    // A step only marks the sheet as pending, so moving through the rows with the keys opens
    // nothing.
    if (action.opensSheet) {
        if (chooseDictFilePOP->changeIsStep())
            m_sheetPending = true;
        else
            emit sheetRequested();
    } else if (action.changesSelection) {
        m_shown = action.selection;
        emit selectionChosen(action.selection);
    }
}

bool DictionaryChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chooseDictFilePOP && m_sheetPending) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_sheetPending = false;
                emit sheetRequested();
                // Returning true consumes the key, so the popup does not act on Return itself.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // Shows the last real choice again and clears the pending step.
            showSelection(m_shown);
        }
    }
    return QObject::eventFilter(watched, event);
}
