#pragma once
#include "platform/Regex.h"
#include "platform/RegexMatch.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class PrefsIntArray;
class PrefStringArray;

class QComboBox;

// Run-wide module state and shared helpers.
namespace Globals {

// Record ids of the dictionaries chosen for searching; empty (or unset) means all.
extern std::shared_ptr<PrefsIntArray> seldict2;
// Words searched without result.
extern std::shared_ptr<PrefStringArray> unfoundWord;
// Name of the saved start-up page file in the per-edition support folder (set at start-up).
extern QString kStartupFileNAME;
// The links panel is expanded.
extern bool valueAbbrevation;
// The example window is open.
extern bool ExampleVisible;
// Base colours of the result text (set by setBaseColors).
extern QColor colBlue;
extern QColor colGreen;

void setBaseColors();

// The template with its first occurrence of "%" + key replaced by value (case-sensitive).
QString FormatString(const QString& templ, const QString& key, const QString& value);

// Every successive match of re in text from byte offset start, in text order. After a
// zero-length match the search goes on one character further, so it always ends.
void FindAllMatches(const Regex& re, const QByteArray& text, qsizetype start, QList<RegexMatch>& matches);

// 1-based position of the first installed voice named voiceName; 0 when none.
int getVoiceIndex(const QStringList& installedVoices, const QString& voiceName);

// Popup-menu helpers (0-based rows). A null popup gives -1 / does nothing.
// Search: first row equal to text. SearchWithListSorted: binary search over rows in ascending
// binary (UTF-8 byte) order. SortedInsert: inserts text in order unless an equal row exists.
int Search(const QComboBox* popup, const QString& text);
int SearchWithListSorted(const QComboBox* popup, const QString& text);
void SortedInsert(QComboBox* popup, const QString& text);
// The same over a plain list of rows.
int Search(const QStringList* rows, const QString& text);
int SearchWithListSorted(const QStringList* rows, const QString& text);
void SortedInsert(QStringList* rows, const QString& text);

// The number at the beginning of text (leading blanks allowed; decimal with fraction and
// exponent, or "&h" hexadecimal), truncated toward zero and clamped to the Int32 range;
// 0 when the text does not begin with a number.
qint32 CInt(const QString& text);

// Localisable constants: the edition code (default: the built code) and the interface language.
QString kAppType2();
QString kLangVersion();

} // namespace Globals
