#include "suggestions/windows/SuggestionFields.h"

#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "suggestions/SuggestionComposer.h"
#include "suggestions/SuggestionForm.h"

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

} // namespace SuggestionFields
