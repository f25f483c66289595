#include "suggestions/windows/NewEntryWD.h"

#include "platform/Alerts.h"
#include "settings/Locales.h"
#include "settings/PrefKeys.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/SuggestionWindows.h"

#include "app/Globals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

NewEntryWD::NewEntryWD(SuggestionWindows* windows)
    : QWidget(nullptr, Qt::Window), m_windows(windows)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("NewEntryWD"));
    setWindowTitle(Locales::kNewModifyEntryWDTitle());
    setFixedSize(616, 537);
    const SuggestionContext& ctx = windows->context();

    SuggestionFields::addAbbreviationLabels(this, ctx.abbreviations, 309);
    auto* sep = new QFrame(this);
    sep->setFrameShape(QFrame::HLine);
    sep->setGeometry(20, 481, 576, 4);
    auto button = [this](const char* name, const QString& caption, QRect r) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        return b;
    };
    OtherActionButton = button("OtherActionButton", Locales::kNewModifyEntryWDButton2(), {20, 497, 192, 20});
    CancelButton = button("CancelButton", Locales::kNewModifyEntryWDCancelButton(), {427, 497, 75, 20});
    SubmitButton = button("SubmitButton", Locales::kNewModifyEntryWDSubmitButton(), {514, 497, 82, 20});
    SubmitButton->setDefault(true);
    auto label = [this](const char* name, const QString& text, QRect r) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        return l;
    };
    SuggestionFields::makeGrey(label("AbbreviationsLabel", Locales::kNewModifyEntryWDAbbreviations(), {20, 281, 401, 20}));
    label("WordTranslateLabel", SuggestionForm::translationLabel(ctx.editionCode), {20, 111, 214, 20});
    label("WordtoTranslateLabel", Locales::kNewModifyEntryWDWordLabel1(), {20, 56, 214, 20});
    WordtoTranslate = new QLineEdit(this);
    WordtoTranslate->setObjectName(QStringLiteral("WordtoTranslate"));
    WordtoTranslate->setGeometry(20, 81, 576, 26);
    QFont bold = WordtoTranslate->font();
    bold.setBold(true);
    WordtoTranslate->setFont(bold);
    WordTranslate = new QPlainTextEdit(this);
    WordTranslate->setObjectName(QStringLiteral("WordTranslate"));
    WordTranslate->setGeometry(20, 136, 576, 133);
    WordTranslate->setTabChangesFocus(true);
    label("TitleLabel", Locales::kNewModifyEntryWDLabel1(), {20, 14, 170, 20});
    PopupDictionary = new QComboBox(this);
    PopupDictionary->setObjectName(QStringLiteral("PopupDictionary"));
    PopupDictionary->setGeometry(202, 13, 175, 20);
    label("KeysLabel", Locales::kNewModifyEntryWDKeysLabel(), {20, 366, 214, 20});
    QLabel* info = label("InfokeysLabel", Locales::kNewModifyEntryWDKeysInfo(), {20, 425, 576, 44});
    info->setWordWrap(true);
    SuggestionFields::makeGrey(info);
    Keys = new QLineEdit(this);
    Keys->setObjectName(QStringLiteral("Keys"));
    Keys->setGeometry(20, 391, 576, 22);
    ExampleBTN = button("ExampleBTN", Locales::kNewEntryWDexampleBTNCaption(), {520, 14, 76, 22});

    PopulatePopupMenu();
    connect(PopupDictionary, &QComboBox::currentIndexChanged, this, [this] {
        if (Globals::ExampleVisible)
            PopulateExample();
    });
    for (QWidget* f : {static_cast<QWidget*>(WordtoTranslate), static_cast<QWidget*>(WordTranslate),
                       static_cast<QWidget*>(Keys)})
        f->installEventFilter(this);
    connect(SubmitButton, &QPushButton::clicked, this, &NewEntryWD::SubmitButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &NewEntryWD::CancelButton_Action);
    connect(OtherActionButton, &QPushButton::clicked, this, &NewEntryWD::OtherActionButton_Action);
    connect(ExampleBTN, &QPushButton::clicked, this, &NewEntryWD::ExampleBTN_Action);
}

void NewEntryWD::PopulatePopupMenu()
{
    PopupDictionary->clear();
    QStringList names;
    QList<int> ids;
    if (m_windows->context().listBooks)
        m_windows->context().listBooks(names, ids);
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
    return PopupDictionary->currentText();
}

void NewEntryWD::PopulateExample()
{
    ExampleWD* example = m_windows->exampleWindow();
    example->showExample(dictionaryName());
}

void NewEntryWD::Event_Open()
{
    const SuggestionContext& ctx = m_windows->context();
    SuggestionFields::applyResultFont(WordtoTranslate, ctx.prefs);
    SuggestionFields::applyResultFont(WordTranslate, ctx.prefs);
    if (const auto pos = SuggestionForm::storedPosition(ctx.prefs, PrefKeys::NewEntryTOP, PrefKeys::NewEntryLEFT))
        move(*pos);
    show();
    PopulateExample();
    ExampleBTN->setEnabled(false);
    setFocus();
}

void NewEntryWD::SubmitButton_Action()
{
    // Spaces count as text; the keys may stay empty.
    if (WordtoTranslate->text().isEmpty() || WordTranslate->toPlainText().isEmpty()) {
        Alerts::messageDialog(0, Locales::kNewEntryWDAlertMessage(), QStringLiteral("OK"));
        return;
    }
    const QString edition = m_windows->context().editionCode;
    m_windows->submit(
        this, SubmitButton, m_windows->context().newEntryAgentComment,
        [this, edition](const QString& recipient) {
            NewEntrySuggestion s{WordtoTranslate->text(), SuggestionFields::editorText(WordTranslate), Keys->text(),
                                 dictionaryName()};
            return SuggestionComposer::newEntryMessage(s, edition, recipient);
        },
        [this] { close(); });
}

void NewEntryWD::CancelButton_Action()
{
    if (m_windows->context().showMainWindow)
        m_windows->context().showMainWindow();
    close();
}

void NewEntryWD::OtherActionButton_Action()
{
    m_windows->unfoundWindow();
}

void NewEntryWD::ExampleBTN_Action()
{
    m_windows->exampleWindow();
    PopulateExample();
    ExampleBTN->setEnabled(false);
}

void NewEntryWD::closeEvent(QCloseEvent* e)
{
    if (!m_closing) {
        m_closing = true;
        if (ExampleWD* example = m_windows->openExampleWindow())
            example->close();
        SuggestionForm::storePosition(m_windows->context().prefs, PrefKeys::NewEntryTOP, PrefKeys::NewEntryLEFT, pos());
    }
    QWidget::closeEvent(e);
}

void NewEntryWD::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool NewEntryWD::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (watched == WordTranslate || watched == Keys)) {
        // Nothing left selected: the insertion point goes to the start.
        if (watched == Keys)
            QMetaObject::invokeMethod(Keys, [this] { Keys->setCursorPosition(0); Keys->deselect(); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(WordTranslate, [this] { WordTranslate->moveCursor(QTextCursor::Start); },
                                      Qt::QueuedConnection);
    } else if (e->type() == QEvent::FocusOut) {
        const bool empty = watched == WordTranslate ? WordTranslate->toPlainText().isEmpty()
                                                    : static_cast<QLineEdit*>(watched)->text().isEmpty();
        // Leaving an empty field chooses the dictionary again: the example follows it.
        if (empty && Globals::ExampleVisible)
            PopulateExample();
    }
    return QWidget::eventFilter(watched, e);
}
