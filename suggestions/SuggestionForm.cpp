/*
 * Computes what the suggestion windows show without building widgets: the abbreviation labels, the
 * translation label for each edition, the dictionary popup rows, window positions kept in the
 * preferences and the user-agent line.
 */
#include "suggestions/SuggestionForm.h"

#include <QRegularExpression>

#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"

namespace SuggestionForm {

std::array<QString, 4> abbreviationLabels(const QString& abbreviations)
{
    // One item a line, whichever line ends the list's text file has.
    const QStringList items = abbreviations.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    std::array<QString, 4> labels;
    // With 7 items, label 0 holds items 1-3 and label 1 items 4-6; label 2 holds item 7 and two
    // empty lines, and label 3 three empty lines.
    for (int k = 0; k < 4; ++k) {
        QStringList three;
        for (int i = 3 * k; i < 3 * k + 3; ++i)
            three << (i < items.size() ? items[i] : QString());
        labels[k] = three.join(QLatin1Char('\r'));
    }
    return labels;
}

QString translationLabel(const QString& editionCode)
{
    // The comparison is case-sensitive, so "EG" falls through to the design text.
    const QString letters = editionCode.left(2);
    if (letters == QLatin1String("eg"))
        return Locales::kNewModifyEntryWDTranslateLabel1bis();
    if (letters == QLatin1String("es"))
        return Locales::kNewModifyEntryWDTranslateLabel1tris();
    return Locales::kNewModifyEntryWDTranslateLabel1();
}

QList<DictionaryRow> dictionaryRows(const QStringList& names, const QList<int>& ids)
{
    QList<DictionaryRow> rows;
    for (int i = 0; i < names.size(); ++i) {
        // A separator still uses up its index, so names and ids stay paired by position; a name
        // without an id gets 0.
        if (names[i] == QLatin1String("-"))
            rows.append({QString(), 0, true});
        else
            rows.append({names[i], i < ids.size() ? ids[i] : 0, false});
    }
    return rows;
}

std::optional<QPoint> storedPosition(const NuvrikPrefs* prefs, const char* topKey, const char* leftKey)
{
    if (!prefs)
        return std::nullopt;
    const qint32 top = prefs->getIntValue(QLatin1String(topKey));
    // A top of 0 or less counts as no stored position.
    if (top < 1)
        return std::nullopt;
    return QPoint(prefs->getIntValue(QLatin1String(leftKey)), top);
}

void storePosition(NuvrikPrefs* prefs, const char* topKey, const char* leftKey, const QPoint& topLeft)
{
    if (!prefs)
        return;
    prefs->setValue(QLatin1String(topKey), qint32(topLeft.y()));
    prefs->setValue(QLatin1String(leftKey), qint32(topLeft.x()));
}

QString userAgent(const QString& applicationName, const QString& version, const QString& language)
{
    return applicationName + QLatin1Char('/') + version + QLatin1String(" (") + language + QLatin1Char(')');
}

} // namespace SuggestionForm
