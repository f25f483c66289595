#pragma once
#include <QString>

class NuvrikPrefs;
class QLabel;
class QPlainTextEdit;
class QWidget;

// Pieces the new-entry window and the modify-entry sheet share.
namespace SuggestionFields {
// Grey of the explanatory labels.
void makeGrey(QLabel* label);
// The four abbreviation labels at their places (left, top), texts from the list.
void addAbbreviationLabels(QWidget* parent, const QString& abbreviations, int top);
// The result text's font (MainWDTextFont, MainWDTextSize) for a main field; a missing or
// unknown value keeps the field's own.
void applyResultFont(QWidget* field, const NuvrikPrefs* prefs);
// Editor text from a CR-separated text, and back (line ends as the composer expects).
void setEditorText(QPlainTextEdit* editor, const QString& crText);
QString editorText(const QPlainTextEdit* editor);
} // namespace SuggestionFields
