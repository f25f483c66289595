#pragma once
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class NuvrikPrefs;

// What the suggestion windows show, without the widgets.
namespace SuggestionForm {

// The four abbreviation labels: items 1-3, 4-6, 7-9 and 10-12 of the CR-separated list, one
// item a line (missing items as empty lines); later items are not shown.
std::array<QString, 4> abbreviationLabels(const QString& abbreviations);

// The translation field's label for an edition code: German for "eg", Spanish for "es",
// the design text for every other edition.
QString translationLabel(const QString& editionCode);

// One row of the dictionary popup: a separator for the name "-", else the name with its
// record id.
struct DictionaryRow
{
    QString name;
    int id = 0;
    bool separator = false;
};
QList<DictionaryRow> dictionaryRows(const QStringList& names, const QList<int>& ids);

// A stored window position: the pair (left, top) under the two keys when the top is at
// least 1; none otherwise (the window takes its default place).
std::optional<QPoint> storedPosition(const NuvrikPrefs* prefs, const char* topKey, const char* leftKey);
void storePosition(NuvrikPrefs* prefs, const char* topKey, const char* leftKey, const QPoint& topLeft);

// The line that names the program in the recipient request:
// application name + "/" + version + " (" + language + ")".
QString userAgent(const QString& applicationName, const QString& version, const QString& language);

} // namespace SuggestionForm
