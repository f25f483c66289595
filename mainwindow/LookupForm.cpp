/*
 * Builds the search row on the content widget, placing each control at its design frame and
 * passing the Find button's click on as findRequested. An event filter on the content area turns
 * an unmodified Return or Enter that reaches it into a click on Find, as long as Find is enabled.
 * The accessors read and set the field and the popup for the window, and widthChanged re-anchors
 * the field and the button when the width changes.
 */
#include "mainwindow/LookupForm.h"

#include "controls/FocusMarkButton.h"
#include "controls/SelectAllEditField.h"
#include "mainwindow/BusyIndicator.h"
#include "mainwindow/DesignFrame.h"
#include "dictionary/LookupQuery.h"
#include "mainwindow/MainWindowRules.h"
#include "settings/Locales.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr DesignFrame kFindWordFLD{475, 12, 117, 22, true};
constexpr DesignFrame kKindOfSearchPOP{327, 13, 121, 20, false};
constexpr DesignFrame kText0{205, 12, 116, 23, false};
constexpr DesignFrame kWorkingARROWS{453, 14, 16, 16, false};
constexpr DesignFrame kFindBTN{605, 12, 67, 20, true, false};
} // namespace

LookupForm::LookupForm(QWidget* content, Menu* menu)
    : QObject(content)
{
    FindWordFLD = new SelectAllEditField(content, menu);
    FindWordFLD->setObjectName(QStringLiteral("FindWordFLD"));
    // Caps the query's length at kMaxQueryCharacters, whether the text is typed or set through
    // setQuery.
    FindWordFLD->setMaxLength(kMaxQueryCharacters);
    kFindWordFLD.place(FindWordFLD);

    kindOfSearchPOP = new QComboBox(content);
    kindOfSearchPOP->setObjectName(QStringLiteral("kindOfSearchPOP"));
    kKindOfSearchPOP.place(kindOfSearchPOP);

    findWordsThatLabel = new QLabel(Locales::kMainWDFindWordsThatLABEL(), content);
    findWordsThatLabel->setObjectName(QStringLiteral("text"));
    findWordsThatLabel->setProperty("index", 0);
    findWordsThatLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kText0.place(findWordsThatLabel);

    WorkingARROWS = new BusyIndicator(content);
    WorkingARROWS->setObjectName(QStringLiteral("WorkingARROWS"));
    kWorkingARROWS.place(WorkingARROWS);
    // Stays hidden until setBusy(true) shows it.
    WorkingARROWS->hide();

    FindBTN = new FocusMarkButton(Locales::kMainWDFindBTN(), content);
    FindBTN->setObjectName(QStringLiteral("FindBTN"));
    FindBTN->setDefault(true);
    kFindBTN.place(FindBTN);
    connect(FindBTN, &QPushButton::clicked, this, &LookupForm::findRequested);
    // Keys the focused control leaves unhandled (Return in the search field, the popups, the
    // result view) reach the content area.
    content->installEventFilter(this);

    // Fills the popup once, after it exists and is placed.
    kindOfSearchPOP_Open();
}

bool LookupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Drops the keypad flag so that keypad Enter counts as unmodified. For example, Enter with
        // only KeypadModifier leaves mods as NoModifier and presses Find.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier
            && FindBTN->isEnabled()) {
            // Returning true stops the key here; animateClick shows the press and emits clicked,
            // which reaches findRequested.
            event->accept();
            FindBTN->animateClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LookupForm::kindOfSearchPOP_Open()
{
    kindOfSearchPOP->addItem(Locales::kMainWDkindOfSearchPOP1());
    // The separator goes after the first item, so the later items become rows 2 and 3, the indices
    // kindOfSearch reports.
    kindOfSearchPOP->insertSeparator(1);
    kindOfSearchPOP->addItem(Locales::kMainWDkindOfSearchPOP2());
    kindOfSearchPOP->addItem(Locales::kMainWDkindOfSearchPOP3());
}

QString LookupForm::query() const
{
    return FindWordFLD->text();
}

void LookupForm::setQuery(const QString& text)
{
    FindWordFLD->setText(text);
}

int LookupForm::kindOfSearch() const
{
    return kindOfSearchPOP->currentIndex();
}

void LookupForm::setKindOfSearch(int row)
{
    kindOfSearchPOP->setCurrentIndex(MainWindowRules::validKindOfSearch(row));
}

void LookupForm::focusQuery()
{
    FindWordFLD->setFocus();
    // With the whole text selected, the next key typed replaces the old query.
    FindWordFLD->selectAll();
}

void LookupForm::setBusy(bool busy)
{
    WorkingARROWS->setVisible(busy);
    // Repaints at once instead of waiting for the event loop to handle an update.
    WorkingARROWS->repaint();
}

void LookupForm::widthChanged(int dw)
{
    kFindWordFLD.anchorHorizontally(FindWordFLD, dw);
    kFindBTN.anchorHorizontally(FindBTN, dw);
}
