#include "suggestions/windows/ModifyEntryWD.h"

#include "app/Menu.h"
#include "settings/Locales.h"
#include "suggestions/SuggestionComposer.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/SuggestionWindows.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

ModifyEntryWD::ModifyEntryWD(SuggestionWindows* windows, QWidget* parent)
    : QDialog(parent, Qt::Sheet), m_windows(windows)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ModifyEntryWD"));
    setWindowTitle(QGuiApplication::applicationDisplayName());   // a sheet of the program, not named itself
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const SuggestionContext& ctx = windows->context();

    // The sheet carries the application's menu bar: while it is shown the main window's bar
    // takes no input, and File > Close and Quit stay at hand.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (Menu* menu = Menu::instance())
        layout->setMenuBar(menu->createMenuBar(this));
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->resize(616, 513);
    layout->addWidget(content);

    static_cast<SuggestionFields::EntryControls&>(*this) = SuggestionFields::addEntryControls(
        content, ctx, {18, 46, 80, 108, 253, 282, 342, 367, 401, 457, 473, 194}, Locales::kNewModifyEntryWDButton1());
    // The menu bar and the content together fit the screen.
    const int bar = layout->menuBar() ? layout->menuBar()->sizeHint().height() : 0;
    content->setFixedSize(SuggestionFields::fitEntryWindow(content, *this, content->size(),
                                                           std::max(0, windows->roomHeight(this) - bar)));

    connect(SubmitButton, &QPushButton::clicked, this, &ModifyEntryWD::SubmitButton_Action);
    // While the suggestion is being sent, Cancel stops the sending and keeps the sheet.
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (!SuggestionWindows::cancelSending(this))
            close();
    });
    connect(OtherActionButton, &QPushButton::clicked, this, &ModifyEntryWD::OtherActionButton_Action);
    // Escape closes the sheet (QDialog's reject).
    connect(this, &QDialog::rejected, this, &QDialog::close);
    SuggestionFields::bindFileClose(this, true);
}

ModifyEntryWD::~ModifyEntryWD()
{
    SuggestionFields::unbindMenu(this);
}

void ModifyEntryWD::closeEvent(QCloseEvent* e)
{
    SuggestionWindows::cancelSending(this);
    QDialog::closeEvent(e);
}

void ModifyEntryWD::open()
{
    QDialog::open();
    // The keyboard in the first field, as in the new-entry window.
    WordtoTranslate->setFocus(Qt::ActiveWindowFocusReason);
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
        this, *this, m_windows->context().language,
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
    NewEntryWD* entry = m_windows->newEntryWindow();
    close();
    // An open new-entry window comes to the front as it is, contents and all.
    entry->bringToFront();
}
