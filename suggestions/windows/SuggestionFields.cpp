#include "suggestions/windows/SuggestionFields.h"

#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "suggestions/SuggestionComposer.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/windows/SuggestionWindows.h"

#include "app/Menu.h"
#include "settings/Locales.h"
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <QLabel>
#include <QPlainTextEdit>

namespace SuggestionFields {

void makeGrey(QLabel* label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(147, 147, 147));
    label->setPalette(p);
}

void addAbbreviationLabels(QWidget* parent, const QString& abbreviations, int top)
{
    const auto texts = SuggestionForm::abbreviationLabels(abbreviations);
    const int lefts[4] = {20, 166, 312, 456};
    QFont small = parent->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    for (int k = 0; k < 4; ++k) {
        auto* l = new QLabel(parent);
        l->setObjectName(QStringLiteral("Abbreviation%1").arg(k));
        l->setGeometry(lefts[k], top, 140, 55);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setFont(small);
        l->setText(QString(texts[k]).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        makeGrey(l);
    }
}

void applyResultFont(QWidget* field, const NuvrikPrefs* prefs)
{
    if (!prefs)
        return;
    QFont f = field->font();
    const QString name = prefs->getStrValue(QString::fromLatin1(PrefKeys::MainWDTextFont));
    const int size = prefs->getIntValue(QString::fromLatin1(PrefKeys::MainWDTextSize));
    if (!name.isEmpty())
        f.setFamily(name);
    if (size > 0)
        f.setPointSize(size);
    field->setFont(f);
}

void setEditorText(QPlainTextEdit* editor, const QString& crText)
{
    editor->setPlainText(QString(crText).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

QString editorText(const QPlainTextEdit* editor)
{
    return SuggestionComposer::normalizeLineEnds(editor->toPlainText());
}

void bindFileClose(QWidget* window, bool enableQuit)
{
    Menu* menu = Menu::instance();
    menu->addHandler(window, QStringLiteral("MenuFileClose"), [window] {
        window->close();
        return true;
    });
    menu->addEnabler(window, [menu, enableQuit] {
        menu->setItemEnabled(QStringLiteral("MenuFileClose"), true);
        if (enableQuit)
            menu->setItemEnabled(QStringLiteral("MENUFileChiudiProgramma"), true);
    });
}

void unbindMenu(QWidget* window)
{
    if (Menu* menu = Menu::instance())
        menu->removeOwner(window);
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    return l;
}

EntryControls addEntryControls(QWidget* parent, const SuggestionContext& context, const EntryLayout& at,
                               const QString& otherCaption)
{
    EntryControls c;
    addAbbreviationLabels(parent, context.abbreviations, at.abbreviationsTop);
    auto* sep = new QFrame(parent);
    sep->setFrameShape(QFrame::HLine);
    sep->setGeometry(20, at.separatorTop, 576, 4);
    auto button = [parent](const char* name, const QString& caption, QRect r) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        b->setAutoDefault(false);
        return b;
    };
    c.OtherActionButton = button("OtherActionButton", otherCaption, {20, at.buttonsTop, at.otherButtonWidth, 20});
    c.CancelButton = button("CancelButton", Locales::kNewModifyEntryWDCancelButton(), {427, at.buttonsTop, 75, 20});
    c.SubmitButton = button("SubmitButton", Locales::kNewModifyEntryWDSubmitButton(), {514, at.buttonsTop, 82, 20});
    c.SubmitButton->setDefault(true);
    makeGrey(addLabel(parent, "AbbreviationsLabel", Locales::kNewModifyEntryWDAbbreviations(),
                      {20, at.abbreviationsLabelTop, 401, 20}));
    addLabel(parent, "WordTranslateLabel", SuggestionForm::translationLabel(context.editionCode),
             {20, at.translationLabelTop, 214, 20});
    addLabel(parent, "WordtoTranslateLabel", Locales::kNewModifyEntryWDWordLabel1(), {20, at.wordLabelTop, 214, 20});
    c.WordtoTranslate = new QLineEdit(parent);
    c.WordtoTranslate->setObjectName(QStringLiteral("WordtoTranslate"));
    c.WordtoTranslate->setGeometry(20, at.wordTop, 576, 26);
    QFont bold = c.WordtoTranslate->font();
    bold.setBold(true);
    c.WordtoTranslate->setFont(bold);
    c.WordTranslate = new QPlainTextEdit(parent);
    c.WordTranslate->setObjectName(QStringLiteral("WordTranslate"));
    c.WordTranslate->setGeometry(20, at.translationTop, 576, 133);
    c.WordTranslate->setTabChangesFocus(true);
    addLabel(parent, "KeysLabel", Locales::kNewModifyEntryWDKeysLabel(), {20, at.keysLabelTop, 214, 20});
    QLabel* info = addLabel(parent, "InfokeysLabel", Locales::kNewModifyEntryWDKeysInfo(), {20, at.infoTop, 576, 44});
    info->setWordWrap(true);
    makeGrey(info);
    c.Keys = new QLineEdit(parent);
    c.Keys->setObjectName(QStringLiteral("Keys"));
    c.Keys->setGeometry(20, at.keysTop, 576, 22);
    applyResultFont(c.WordtoTranslate, context.prefs);
    applyResultFont(c.WordTranslate, context.prefs);
    return c;
}

} // namespace SuggestionFields
