/*
 * Runs a single modal Find dialog. open reuses the live dialog through s_current or makes a new
 * one, fills a new dialog's field, and installs the find handler each time. Typing enables Find
 * only while the field holds text. Find passes the text to the handler and accepts. Every ending
 * goes through done, which clears s_current, so the next open makes a fresh dialog that is deleted
 * on close.
 */
#include "mainwindow/FindFieldWindow.h"

#include "app/WindowPlace.h"
#include "controls/SelectAllEditField.h"
#include "settings/Locales.h"

#include <QPushButton>

FindFieldWindow::FindFieldWindow(QWidget* parent, Menu* menu)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FindFieldWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    WindowPlace::belongTo(this, parent);
    setWindowTitle(Locales::FindWDTITLE());
    // The size is fixed, and the controls below use positions inside it.
    setFixedSize(300, 79);

    FindFLD = new SelectAllEditField(this, menu);
    FindFLD->setObjectName(QStringLiteral("FindFLD"));
    FindFLD->setGeometry(13, 13, 268, 22);
    connect(FindFLD, &QLineEdit::textChanged, this, [this] { FindFLD_TextChange(); });

    CancelBTN = new QPushButton(Locales::FindWDCancelBUTTON(), this);
    CancelBTN->setObjectName(QStringLiteral("CancelBTN"));
    CancelBTN->setGeometry(105, 46, 80, 20);
    // Without auto-default, Return in the field still goes to the default Find button rather than
    // to Cancel.
    CancelBTN->setAutoDefault(false);
    connect(CancelBTN, &QPushButton::clicked, this, [this] { CancelBTN_Action(); });

    FindBTN = new QPushButton(Locales::FindWDFindBUTTON(), this);
    FindBTN->setObjectName(QStringLiteral("FindBTN"));
    FindBTN->setGeometry(200, 46, 80, 20);
    FindBTN->setDefault(true);
    // Find starts disabled; a non-empty search word set in Event_Open enables it through
    // textChanged.
    FindBTN->setEnabled(false);
    connect(FindBTN, &QPushButton::clicked, this, [this] { FindBTN_Action(); });
}

FindFieldWindow* FindFieldWindow::open(QWidget* parent, Menu* menu, const QString& searchWord, FindHandler find)
{
    FindFieldWindow* w = s_current.data();
    if (!w) {
        w = new FindFieldWindow(parent, menu);
        s_current = w;
        // Only a new dialog takes searchWord; a dialog that is already open keeps its text but
        // gets the new handler.
        w->Event_Open(searchWord);
    }
    w->m_find = std::move(find);
    WindowPlace::bringToFront(w);
    w->FindFLD->setFocus();
    return w;
}

void FindFieldWindow::Event_Open(const QString& searchWord)
{
    if (!searchWord.isEmpty())
        FindFLD->setText(searchWord);
    // The text is selected, so typing replaces the starting word.
    FindFLD->selectAll();
}

void FindFieldWindow::FindFLD_TextChange()
{
    FindBTN->setEnabled(!FindFLD->text().isEmpty());
}

void FindFieldWindow::CancelBTN_Action()
{
    reject();
}

void FindFieldWindow::FindBTN_Action()
{
    // Return reaches here only through the enabled default button; a click from code as well.
    if (!FindBTN->isEnabled())
        return;
    const QString text = FindFLD->text();
    // The handler may show a beep or move the focus; the dialog ends after it either way.
    if (m_find)
        m_find(text);
    accept();
}

void FindFieldWindow::done(int result)
{
    // s_current is cleared only while it still points here, before the base class closes and
    // deletes the dialog.
    if (s_current == this)
        s_current = nullptr;
    QDialog::done(result);
}
