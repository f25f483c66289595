#pragma once
#include <QString>

// The longest query the search field takes (in UTF-16 units): the pattern of every kind of
// match still compiles for it, though each letter may become a group of seven accented forms.
constexpr int kMaxQueryCharacters = 500;

// The query of a field text: trimmed, and composed (NFC) as the stored texts are, so text
// pasted in decomposed form finds the same entries.
inline QString lookupQueryOf(const QString& fieldText)
{
    return fieldText.trimmed().normalized(QString::NormalizationForm_C);
}
