#include "suggestions/windows/ModifyEntryWD.h"

#include "settings/Locales.h"
#include "suggestions/SuggestionComposer.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/SuggestionWindows.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

ModifyEntryWD::ModifyEntryWD(SuggestionWindows* windows, QWidget* parent)
    : QDialog(parent, Qt::Sheet), m_windows(windows)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ModifyEntryWD"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(616, 513);
    const SuggestionContext& ctx = windows->context();

    SuggestionFields::addAbbreviationLabels(this, ctx.abbreviations, 282);
    WordtoTranslate = new QLineEdit(this);
    WordtoTranslate->setObjectName(QStringLiteral("WordtoTranslate"));
    WordtoTranslate->setGeometry(20, 46, 576, 26);
    QFont bold = WordtoTranslate->font();
    bold.setBold(true);
    WordtoTranslate->setFont(bold);
    WordTranslate = new QPlainTextEdit(this);
    WordTranslate->setObjectName(QStringLiteral("WordTranslate"));
    WordTranslate->setGeometry(20, 108, 576, 133);
    WordTranslate->setTabChangesFocus(true);
    auto* sep = new QFrame(this);
    sep->setFrameShape(QFrame::HLine);
    sep->setGeometry(20, 457, 576, 4);
    auto button = [this](const char* name, const QString& caption, QRect r) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        b->setAutoDefault(false);
        return b;
    };
    OtherActionButton = button("OtherActionButton", Locales::kNewModifyEntryWDButton1(), {20, 473, 194, 20});
    CancelButton = button("CancelButton", Locales::kNewModifyEntryWDCancelButton(), {427, 473, 75, 20});
    SubmitButton = button("SubmitButton", Locales::kNewModifyEntryWDSubmitButton(), {514, 473, 82, 20});
    SubmitButton->setDefault(true);
    auto label = [this](const char* name, const QString& text, QRect r) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        return l;
    };
    SuggestionFields::makeGrey(label("AbbreviationsLabel", Locales::kNewModifyEntryWDAbbreviations(), {20, 253, 401, 20}));
    label("WordTranslateLabel", SuggestionForm::translationLabel(ctx.editionCode), {20, 80, 214, 20});
    label("WordtoTranslateLabel", Locales::kNewModifyEntryWDWordLabel1(), {20, 18, 214, 20});
    label("KeysLabel", Locales::kNewModifyEntryWDKeysLabel(), {20, 342, 214, 20});
    QLabel* info = label("InfokeysLabel", Locales::kNewModifyEntryWDKeysInfo(), {20, 401, 576, 44});
    info->setWordWrap(true);
    SuggestionFields::makeGrey(info);
    Keys = new QLineEdit(this);
    Keys->setObjectName(QStringLiteral("Keys"));
    Keys->setGeometry(20, 367, 576, 22);

    SuggestionFields::applyResultFont(WordtoTranslate, ctx.prefs);
    SuggestionFields::applyResultFont(WordTranslate, ctx.prefs);

    connect(SubmitButton, &QPushButton::clicked, this, &ModifyEntryWD::SubmitButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
    connect(OtherActionButton, &QPushButton::clicked, this, &ModifyEntryWD::OtherActionButton_Action);
    // Escape closes the sheet (QDialog's reject).
    connect(this, &QDialog::rejected, this, &QDialog::close);
}

void ModifyEntryWD::open()
{
    QDialog::open();
    setFocus();
}

void ModifyEntryWD::setEntry(const QString& headword, const QString& translation, const QString& keys,
                             const QString& dictionary)
{
    OldWord = headword;
    OldTranslate = SuggestionComposer::normalizeLineEnds(translation);
    OldKeys = keys;
    SelectedDictionaryLabel = dictionary;
    WordtoTranslate->setText(headword);
    SuggestionFields::setEditorText(WordTranslate, OldTranslate);
    Keys->setText(keys);
}

void ModifyEntryWD::SubmitButton_Action()
{
    // The sheet checks nothing: empty or unchanged fields go as they are.
    const QString edition = m_windows->context().editionCode;
    m_windows->submit(
        this, SubmitButton, m_windows->context().language,
        [this, edition](const QString& recipient) {
            ModifyEntrySuggestion s{OldWord,
                                    OldTranslate,
                                    OldKeys,
                                    WordtoTranslate->text(),
                                    SuggestionFields::editorText(WordTranslate),
                                    Keys->text(),
                                    SelectedDictionaryLabel};
            return SuggestionComposer::modifyEntryMessage(s, edition, recipient);
        },
        [this] { close(); });
}

void ModifyEntryWD::OtherActionButton_Action()
{
    m_windows->newEntryWindow();
    close();
}
