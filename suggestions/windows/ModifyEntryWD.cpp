#include "suggestions/windows/ModifyEntryWD.h"

#include "settings/Locales.h"
#include "suggestions/SuggestionComposer.h"
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/SuggestionWindows.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

ModifyEntryWD::ModifyEntryWD(SuggestionWindows* windows, QWidget* parent)
    : QDialog(parent, Qt::Sheet), m_windows(windows)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ModifyEntryWD"));
    setWindowTitle(QGuiApplication::applicationDisplayName());   // a sheet of the program, not named itself
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(616, 513);
    const SuggestionContext& ctx = windows->context();

    static_cast<SuggestionFields::EntryControls&>(*this) = SuggestionFields::addEntryControls(
        this, ctx, {18, 46, 80, 108, 253, 282, 342, 367, 401, 457, 473, 194}, Locales::kNewModifyEntryWDButton1());

    connect(SubmitButton, &QPushButton::clicked, this, &ModifyEntryWD::SubmitButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
    connect(OtherActionButton, &QPushButton::clicked, this, &ModifyEntryWD::OtherActionButton_Action);
    // Escape closes the sheet (QDialog's reject).
    connect(this, &QDialog::rejected, this, &QDialog::close);
    SuggestionFields::bindFileClose(this, true);
}

ModifyEntryWD::~ModifyEntryWD()
{
    SuggestionFields::unbindMenu(this);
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
