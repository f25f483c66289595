/*
 * Shows the dictionary selection sheet and keeps its list widget in step with a
 * SelectDictionariesModel. prompt loads the model from the main window's books table and current
 * choice, builds one item per row and opens the sheet window-modal. Each mouse click, Space press
 * or All/None button goes to the model first, and refreshChecks then copies the checks and OK's
 * enabled state back to the widgets. OK writes the model's choice to Globals::seldict2 and then
 * calls the main window, while Cancel and Escape only call the main window.
 */
#include "mainwindow/SelectDictionariesWD.h"

#include "app/Globals.h"
#include "dictionary/BooksTable.h"
#include "dictionary/EIdb.h"
#include "mainwindow/MainWindow.h"
#include "settings/Locales.h"
#include "settings/PrefsIntArray.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

SelectDictionariesWD::SelectDictionariesWD()
    : QDialog(nullptr, Qt::Sheet)
{
    setObjectName(QStringLiteral("SelectDictionariesWD"));
    // The dialog deletes itself once closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Locales::kSelectDictionariesWDTITLE());
    setFixedSize(400, 300);

    DictionariesLIST = new QListWidget(this);
    DictionariesLIST->setObjectName(QStringLiteral("DictionariesLIST"));
    DictionariesLIST->setGeometry(20, 18, 260, 205);
    // Rows are never selected; the current row is what Space acts on in eventFilter, and the check
    // boxes alone show the choice.
    DictionariesLIST->setSelectionMode(QAbstractItemView::NoSelection);
    DictionariesLIST->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DictionariesLIST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(DictionariesLIST, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The Alt modifier is read at the moment of the click and passed on as Option being held.
        DictionariesLIST_CellClick(DictionariesLIST->row(item), QApplication::keyboardModifiers() & Qt::AltModifier);
    });
    // Lets eventFilter see the list's key presses before the list handles them.
    DictionariesLIST->installEventFilter(this);

    OkBTN = new QPushButton(Locales::kSelectDictionariesWDOkLABEL(), this);
    OkBTN->setObjectName(QStringLiteral("OkBTN"));
    OkBTN->setGeometry(290, 260, 90, 20);
    // Return presses OK; the other buttons are kept from becoming the default button.
    OkBTN->setDefault(true);
    connect(OkBTN, &QPushButton::clicked, this, [this] { OkBTN_Action(); });

    CancelBTN = new QPushButton(Locales::kSelectDictionariesWDCancelLABEL(), this);
    CancelBTN->setObjectName(QStringLiteral("CancelBTN"));
    CancelBTN->setGeometry(188, 260, 90, 20);
    CancelBTN->setAutoDefault(false);
    connect(CancelBTN, &QPushButton::clicked, this, [this] { CancelBTN_Action(); });

    SelectAllBTN = new QPushButton(Locales::kSelectDictionariesWDSelectAllLABEL(), this);
    SelectAllBTN->setObjectName(QStringLiteral("SelectAllBTN"));
    SelectAllBTN->setGeometry(300, 18, 80, 20);
    // Without focus these buttons can never take a Space press away from the list.
    SelectAllBTN->setFocusPolicy(Qt::NoFocus);
    SelectAllBTN->setAutoDefault(false);
    connect(SelectAllBTN, &QPushButton::clicked, this, [this] { SelectAllBTN_Action(); });

    DeselectAllBTN = new QPushButton(Locales::kSelectDictionariesWDDeselectAllLABEL(), this);
    DeselectAllBTN->setObjectName(QStringLiteral("DeselectAllBTN"));
    DeselectAllBTN->setGeometry(300, 52, 80, 20);
    DeselectAllBTN->setFocusPolicy(Qt::NoFocus);
    DeselectAllBTN->setAutoDefault(false);
    connect(DeselectAllBTN, &QPushButton::clicked, this, [this] { DeselectAllBTN_Action(); });

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Separator1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(20, 233, 360, 18);
}

void SelectDictionariesWD::prompt(MainWindow* w)
{
    if (!w)
        return;
    myWin = w;
    QStringList names;
    QList<int> ids;
    // Without a database or books table, names and ids stay empty and the model loads no rows.
    if (w->theDatabase && w->theDatabase->booksT)
        w->theDatabase->booksT->getList(names, ids);
    m_model.load(names, ids, w->selectedDictionaries());

    DictionariesLIST->clear();
    for (int i = 0; i < m_model.rowCount(); ++i) {
        auto* item = new QListWidgetItem(DictionariesLIST);
        item->setSizeHint(QSize(0, 20));
        // Checks change only through the click rules below.
        item->setFlags(Qt::ItemIsEnabled);
        // Divider rows stay without text.
        if (!m_model.isDivider(i))
            item->setText(m_model.name(i));
    }
    refreshChecks();
    if (DictionariesLIST->count() > 0)
        DictionariesLIST->setCurrentRow(0, QItemSelectionModel::NoUpdate);

    // Passing windowFlags() keeps the dialog a window; the one-argument setParent would drop its
    // window type and make it a child widget.
    setParent(w, windowFlags());
    setWindowModality(Qt::WindowModal);
    // open() returns at once; the outcome arrives later through OkBTN_Action or CancelBTN_Action.
    open();
}

QList<int> SelectDictionariesWD::RecIDs() const
{
    // One id per model row, dividers included, in row order.
    QList<int> ids;
    for (int i = 0; i < m_model.rowCount(); ++i)
        ids.append(m_model.recId(i));
    return ids;
}

void SelectDictionariesWD::refreshChecks()
{
    for (int i = 0; i < DictionariesLIST->count(); ++i) {
        QListWidgetItem* item = DictionariesLIST->item(i);
        if (m_model.isDivider(i))
            item->setData(Qt::CheckStateRole, QVariant());
        else
            item->setCheckState(m_model.isChecked(i) ? Qt::Checked : Qt::Unchecked);
    }
    OkBTN->setEnabled(m_model.okEnabled());
}

bool SelectDictionariesWD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DictionariesLIST && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = DictionariesLIST->currentRow();
        // Auto-repeat is ignored so holding Space toggles the row only once; row is -1 when the
        // list is empty.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat() && row >= 0) {
            DictionariesLIST_CellClick(row, key->modifiers() & Qt::AltModifier);
            // Consumed, so the list does not also handle the Space press.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SelectDictionariesWD::DictionariesLIST_CellClick(int row, bool optionHeld)
{
    m_model.click(row, optionHeld);
    refreshChecks();
}

void SelectDictionariesWD::setAllSelection(bool checked)
{
    m_model.setAllSelection(checked);
    refreshChecks();
}

void SelectDictionariesWD::SelectAllBTN_Action()
{
    m_model.selectAll();
    refreshChecks();
}

void SelectDictionariesWD::DeselectAllBTN_Action()
{
    m_model.deselectAll();
    refreshChecks();
}

void SelectDictionariesWD::OkBTN_Action()
{
    // The stored preference is made on first use.
    if (!Globals::seldict2)
        Globals::seldict2 = std::make_shared<PrefsIntArray>();
    // An empty list here stands for every dictionary being checked.
    Globals::seldict2->arr = m_model.okSelection();
    if (myWin)
        myWin->setChooseFileDictPopSelection();
    accept();
}

void SelectDictionariesWD::CancelBTN_Action()
{
    // Cancel stores nothing but still calls setChooseFileDictPopSelection, as OK does.
    if (myWin)
        myWin->setChooseFileDictPopSelection();
    // QDialog::reject is called directly, since this class's reject calls CancelBTN_Action and
    // would recurse without end.
    QDialog::reject();
}

void SelectDictionariesWD::reject()
{
    // Escape presses Cancel.
    CancelBTN_Action();
}
