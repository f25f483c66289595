/*
 * Builds and runs the new-entry window: the shared entry controls from SuggestionFields, plus a
 * title, a dictionary popup and an Example button, all fitted to their texts and to the screen.
 * Event_Open places the window, shows it and fills the example window through SuggestionWindows,
 * which also supplies the context, the sending and the other windows. Submit first checks the word
 * and translation fields. It then hands SuggestionWindows a builder that composes the message for
 * a recipient. The example follows the popup while Globals::ExampleVisible is set. Closing the
 * window closes the example window and stores the position once.
 */
#include "suggestions/windows/NewEntryWD.h"

#include "platform/Alerts.h"
#include "settings/Locales.h"
#include "settings/PrefKeys.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/SuggestionWindows.h"

#include "app/DesignFit.h"
#include "app/WindowPlace.h"
#include "app/Globals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace {
// The note icon (information) of the alert types.
constexpr int kNoteIcon = 1;
} // namespace

NewEntryWD::NewEntryWD(SuggestionWindows* windows)
    : QWidget(nullptr, Qt::Window), m_windows(windows)
{
    // Closing deletes the window, so every close ends in the destructor and its menu unbinding.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("NewEntryWD"));
    setWindowTitle(Locales::kNewModifyEntryWDTitle());
    // Design size only; fitContents replaces it with the fitted fixed size.
    setFixedSize(616, 537);
    const SuggestionContext& ctx = windows->context();

    // The shared rows sit lower here than in the modify sheet (56 against 18 for the word label),
    // which leaves the top row to the title, the popup and Example.
    static_cast<SuggestionFields::EntryControls&>(*this) = SuggestionFields::addEntryControls(
        this, ctx, {56, 81, 111, 136, 281, 309, 366, 391, 425, 481, 497, 192}, Locales::kNewModifyEntryWDButton2());
    SuggestionFields::addLabel(this, "TitleLabel", Locales::kNewModifyEntryWDLabel1(), {20, 14, 170, 20});
    PopupDictionary = new QComboBox(this);
    PopupDictionary->setObjectName(QStringLiteral("PopupDictionary"));
    PopupDictionary->setGeometry(202, 13, 175, 20);
    ExampleBTN = new QPushButton(Locales::kNewEntryWDexampleBTNCaption(), this);
    ExampleBTN->setObjectName(QStringLiteral("ExampleBTN"));
    ExampleBTN->setGeometry(520, 14, 76, 22);
    ExampleBTN->setAutoDefault(false);

    // Filled before fitContents, so the popup's size hint already counts the dictionary names.
    PopulatePopupMenu();
    fitContents();
    // The example follows the chosen dictionary only while the example window is open; otherwise a
    // change of dictionary opens nothing.
    connect(PopupDictionary, &QComboBox::currentIndexChanged, this, [this] {
        if (Globals::ExampleVisible)
            PopulateExample();
    });
    // eventFilter moves the insertion point when a field is entered, and refreshes the example
    // when an empty field is left.
    for (QWidget* f : {static_cast<QWidget*>(WordtoTranslate), static_cast<QWidget*>(WordTranslate),
                       static_cast<QWidget*>(Keys)})
        f->installEventFilter(this);
    connect(SubmitButton, &QPushButton::clicked, this, &NewEntryWD::SubmitButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &NewEntryWD::CancelButton_Action);
    connect(OtherActionButton, &QPushButton::clicked, this, &NewEntryWD::OtherActionButton_Action);
    connect(ExampleBTN, &QPushButton::clicked, this, &NewEntryWD::ExampleBTN_Action);
    SuggestionFields::bindFileClose(this);
}

NewEntryWD::~NewEntryWD()
{
    SuggestionFields::unbindMenu(this);
}

void NewEntryWD::fitContents()
{
    // The top row: the title as wide as its text, the popup after it, Example at the right edge.
    QLabel* title = findChild<QLabel*>(QStringLiteral("TitleLabel"));
    title->setWordWrap(false);
    // Never narrower than designed, and grown to its text so the popup can start after it.
    title->resize(std::max(title->width(), title->sizeHint().width()), title->height());
    DesignFit::widenRowFromRight({ExampleBTN});
    const int popupLeft = std::max(PopupDictionary->x(), title->x() + title->width() + 12);
    const int popupRoom = ExampleBTN->x() - 12 - popupLeft;
    // The popup keeps at least its design width and grows to its size hint only as far as the room
    // before Example. With width 175 and room 300, a hint of 220 gives 220, a hint of 400 gives
    // 300, and a hint of 150 keeps 175. The upper bound is never below the lower one, as
    // std::clamp requires.
    PopupDictionary->setGeometry(popupLeft, PopupDictionary->y(),
                                 std::clamp(PopupDictionary->sizeHint().width(), PopupDictionary->width(),
                                            std::max(PopupDictionary->width(), popupRoom)),
                                 PopupDictionary->height());
    // The fixed size comes from the shared fit, held to the height SuggestionWindows allows for
    // this window.
    setFixedSize(SuggestionFields::fitEntryWindow(this, *this, size(), m_windows->roomHeight(this)));
}

void NewEntryWD::PopulatePopupMenu()
{
    // Starting empty keeps repeated calls from adding the rows twice; without a listBooks callback
    // the popup stays empty.
    PopupDictionary->clear();
    QStringList names;
    QList<int> ids;
    if (m_windows->context().listBooks)
        m_windows->context().listBooks(names, ids);
    // With no rows the index set below is -1, so nothing is selected and dictionaryName gives an
    // empty text; with one row it is row 0.
    for (const SuggestionForm::DictionaryRow& row : SuggestionForm::dictionaryRows(names, ids)) {
        if (row.separator)
            PopupDictionary->insertSeparator(PopupDictionary->count());
        else
            PopupDictionary->addItem(row.name, row.id);
    }
    // The second row, as the publisher's list starts with a general dictionary.
    PopupDictionary->setCurrentIndex(PopupDictionary->count() > 1 ? 1 : PopupDictionary->count() - 1);
}

QString NewEntryWD::dictionaryName() const
{
    // Text of the current item; it is empty while nothing is selected.
    return PopupDictionary->currentText();
}

void NewEntryWD::PopulateExample()
{
    // The example window is asked of SuggestionWindows on each call, so no pointer to it is kept
    // here.
    ExampleWD* example = m_windows->exampleWindow();
    example->showExample(dictionaryName());
}

void NewEntryWD::Event_Open()
{
    const SuggestionContext& ctx = m_windows->context();
    const QMargins frame = DesignFit::frameMargins(this);
    // Placement works on the framed size, so the title bar is kept on screen as well.
    const QSize outer = size().grownBy(frame);
    if (const auto pos = SuggestionForm::storedPosition(ctx.prefs, PrefKeys::NewEntryTOP, PrefKeys::NewEntryLEFT)) {
        move(DesignFit::keepOnScreen(*pos, outer, m_windows->availableArea(&*pos)));
    } else {
        // This window and its example window side by side, in the middle of the main window's screen.
        const QRect area = m_windows->availableArea();
        // The pair's width adds the gap, the example window's design width and this window's
        // margins as its frame. For example, an outer width of 626 with margins of 5 and 5 gives
        // 626 + 4 + 300 + 10 = 940. On a 1920-wide area starting at 0, this window's left edge is
        // then (1920 − 940) / 2 = 490.
        const int pairWidth = outer.width() + ExampleWD::kGap + ExampleWD::kWidth + frame.left() + frame.right();
        const QPoint wanted(area.left() + (area.width() - pairWidth) / 2, area.top() + (area.height() - outer.height()) / 2);
        move(DesignFit::keepOnScreen(wanted, outer, area));
    }
    // Shown and placed before the example window opens, since that window places itself beside
    // this one when it has no stored place.
    show();
    PopulateExample();
    ExampleBTN->setEnabled(false);
    // The keyboard goes to the word, not to the example window shown after this one.
    activateWindow();
    WordtoTranslate->setFocus(Qt::ActiveWindowFocusReason);
}

void NewEntryWD::SubmitButton_Action()
{
    // Spaces count as text; the keys may stay empty.
    if (WordtoTranslate->text().isEmpty() || WordTranslate->toPlainText().isEmpty()) {
        Alerts::messageDialog(kNoteIcon, Locales::kNewEntryWDAlertMessage(), QStringLiteral("OK"));
        return;
    }
    // Read at the click and captured by value, so every message composed for this submit uses that
    // edition.
    const QString edition = m_windows->context().editionCode;
    // The builder composes the message for the recipient that submit passes in; the last lambda,
    // which closes the window, is left to submit to call.
    m_windows->submit(
        this, *this, m_windows->context().newEntryAgentComment,
        [this, edition](const QString& recipient) {
            NewEntrySuggestion s{WordtoTranslate->text(), SuggestionFields::editorText(WordTranslate), Keys->text(),
                                 dictionaryName()};
            return SuggestionComposer::newEntryMessage(s, edition, recipient);
        },
        [this] { close(); });
}

void NewEntryWD::CancelButton_Action()
{
    // While the suggestion is being sent, Cancel stops the sending and keeps the window.
    if (SuggestionWindows::cancelSending(this))
        return;
    // The main window is shown only when a callback for it is set; the window closes either way.
    if (m_windows->context().showMainWindow)
        m_windows->context().showMainWindow();
    close();
}

void NewEntryWD::bringToFront()
{
    // Its example window comes with it, behind it, and leaves the keyboard to it.
    if (ExampleWD* example = m_windows->openExampleWindow())
        WindowPlace::showInFront(example);
    // Raised after the example window, so this one ends up on top and active.
    WindowPlace::bringToFront(this);
}

void NewEntryWD::OtherActionButton_Action()
{
    m_windows->unfoundWindow();
}

void NewEntryWD::ExampleBTN_Action()
{
    // The example window is made available and filled, then Example is disabled as in Event_Open.
    m_windows->exampleWindow();
    PopulateExample();
    ExampleBTN->setEnabled(false);
}

void NewEntryWD::closeEvent(QCloseEvent* e)
{
    // Runs on every close, so a sending under way is always stopped first.
    SuggestionWindows::cancelSending(this);
    // m_closing makes closing the example window and storing the position happen once per window,
    // even if closeEvent comes again.
    if (!m_closing) {
        m_closing = true;
        if (ExampleWD* example = m_windows->openExampleWindow())
            example->close();
        // pos() is the frame's top-left corner, the same kind of point Event_Open moves to.
        SuggestionForm::storePosition(m_windows->context().prefs, PrefKeys::NewEntryTOP, PrefKeys::NewEntryLEFT, pos());
    }
    QWidget::closeEvent(e);
}

void NewEntryWD::keyPressEvent(QKeyEvent* e)
{
    // A plain QWidget window has no Escape handling of its own, unlike the sheet's QDialog.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool NewEntryWD::eventFilter(QObject* watched, QEvent* e)
{
    // Only the translation and keys fields move to the start; the word field keeps the default
    // focus behaviour. The move is queued so it runs after the field's own focus handling, which
    // for a line edit entered by Tab selects all of its text.
    if (e->type() == QEvent::FocusIn && (watched == WordTranslate || watched == Keys)) {
        // Nothing left selected: the insertion point goes to the start.
        if (watched == Keys)
            QMetaObject::invokeMethod(Keys, [this] { Keys->setCursorPosition(0); Keys->deselect(); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(WordTranslate, [this] { WordTranslate->moveCursor(QTextCursor::Start); },
                                      Qt::QueuedConnection);
    } else if (e->type() == QEvent::FocusOut) {
        // Only the three fields carry this filter, so any watched object other than the
        // translation field is one of the two line edits, and the cast holds.
        const bool empty = watched == WordTranslate ? WordTranslate->toPlainText().isEmpty()
                                                    : static_cast<QLineEdit*>(watched)->text().isEmpty();
        // Leaving an empty field chooses the dictionary again: the example follows it.
        if (empty && Globals::ExampleVisible)
            PopulateExample();
    }
    // The base returns false, so the field still receives every event.
    return QWidget::eventFilter(watched, e);
}
