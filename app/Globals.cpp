/*
 * Holds the run-wide module state and the small helpers the rest of the program shares. The row
 * helpers go through two thin adapters with the same four calls, so linear search, binary search
 * and sorted insertion are written once for both popups and string lists. Binary search and sorted
 * insertion assume the rows are already in ascending UTF-8 byte order, the order binaryCompare
 * gives. CInt reads a number leniently from the start of a text and never fails: unreadable text
 * gives 0 and large values clamp.
 */
#include "app/Globals.h"
#include "platform/Localizer.h"
#include "settings/PrefStringArray.h"
#include "settings/PrefsIntArray.h"

#include <QComboBox>
#include <cmath>
#include <limits>

namespace Globals {

std::shared_ptr<PrefsIntArray> seldict2;
std::shared_ptr<PrefStringArray> unfoundWord;
QString kStartupFileNAME;
bool valueAbbrevation = false;
bool ExampleVisible = false;
QColor colBlue;
QColor colGreen;

void setBaseColors()
{
    colBlue = QColor(0, 0, 255);
    colGreen = QColor(0, 180, 0);
}

QString FormatString(const QString& templ, const QString& key, const QString& value)
{
    // Only the first occurrence is replaced: FormatString("%n of %n", "n", "3") gives "3 of %n".
    const QString needle = QLatin1Char('%') + key;
    const qsizetype at = templ.indexOf(needle);
    if (at < 0)
        return templ;
    QString out = templ;
    out.replace(at, needle.size(), value);
    return out;
}

namespace {

// Byte length of the UTF-8 character that starts at pos (1 for a stray byte).
qsizetype utf8CharLength(const QByteArray& text, qsizetype pos)
{
    // Lead bytes from 0xF0 take 4 bytes, from 0xE0 take 3 and from 0xC0 take 2. ASCII bytes and
    // continuation bytes (0x80 to 0xBF) count as 1, so a step from inside a character still moves
    // forward.
    const unsigned char c = static_cast<unsigned char>(text.at(pos));
    qsizetype n = 1;
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    // The length is clamped so a character cut short at the end of text never steps past its size.
    return qMin(n, text.size() - pos);
}

} // namespace

void FindAllMatches(const Regex& re, const QByteArray& text, qsizetype start, QList<RegexMatch>& matches)
{
    matches.clear();
    qsizetype pos = start;
    // pos may equal text.size(), so an empty match at the very end is still found once.
    while (pos >= 0 && pos <= text.size()) {
        const RegexMatch m = re.search(text, pos);
        if (!m)
            break;
        matches.append(m);
        // A non-empty match resumes right after its end. An empty match resumes one UTF-8
        // character past its start: an empty match at byte 3, before a two-byte character, resumes
        // at byte 5, so no character is split and the loop always advances.
        if (m.length() > 0) {
            pos = m.start() + m.length();
        } else {
            // An empty match at the end has nowhere further to go; stepping would leave pos past
            // the text.
            if (m.start() >= text.size())
                break;
            pos = m.start() + utf8CharLength(text, m.start());
        }
    }
}

int getVoiceIndex(const QStringList& installedVoices, const QString& voiceName)
{
    // The loop counts from 1 so that 0 is left free for "not found": ["A", "B"] searched for "B"
    // gives 2.
    for (int i = 1; i <= installedVoices.size(); ++i)
        if (installedVoices.at(i - 1) == voiceName)
            return i;
    return 0;
}

namespace {

// Rows of a popup or of a plain list.
struct ComboRows
{
    QComboBox* box;
    int count() const { return box->count(); }
    QString at(int i) const { return box->itemText(i); }
    void add(const QString& t) { box->addItem(t); }
    void insert(int i, const QString& t) { box->insertItem(i, t); }
};

struct ListRows
{
    QStringList* list;
    int count() const { return int(list->size()); }
    QString at(int i) const { return list->at(i); }
    void add(const QString& t) { list->append(t); }
    void insert(int i, const QString& t) { list->insert(i, t); }
};

// Byte-by-byte comparison of the UTF-8 forms (every upper-case ASCII letter sorts before
// every lower-case one).
int binaryCompare(const QString& a, const QString& b)
{
    return a.toUtf8().compare(b.toUtf8(), Qt::CaseSensitive);
}

template <typename Rows>
int searchRows(const Rows& rows, const QString& text)
{
    for (int i = 0; i < rows.count(); ++i)
        if (rows.at(i) == text)
            return i;
    return -1;
}

// Binary search; lastProbe receives the last row looked at (-1 when none).
template <typename Rows>
int binarySearch(const Rows& rows, const QString& text, int* lastProbe)
{
    int low = 0;
    int high = rows.count() - 1;
    int probe = -1;
    while (high >= low) {
        // low + (high - low) / 2 stays in range where low + high could overflow int.
        const int middle = low + (high - low) / 2;
        probe = middle;
        const int cmp = binaryCompare(rows.at(middle), text);
        if (cmp == 0) {
            if (lastProbe)
                *lastProbe = middle;
            return middle;
        }
        if (cmp > 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // When text is absent, the last probe is a row next to where text belongs. sortedInsert
    // compares with that row to decide whether text goes before it or after it.
    if (lastProbe)
        *lastProbe = probe;
    return -1;
}

template <typename Rows>
void sortedInsert(Rows rows, const QString& text)
{
    // An empty list gives no probe row to compare with, so text is simply added.
    if (rows.count() == 0) {
        rows.add(text);
        return;
    }
    int probe = -1;
    // An equal row already exists, so duplicates are never added.
    if (binarySearch(rows, text, &probe) >= 0)
        return;
    // Rows ["b", "d"] with "c": the probe at 0 finds "b" lower, so low becomes 1. The probe at 1
    // finds "d" higher, so the search ends with probe 1. Since "d" > "c", "c" goes in at 1, giving
    // ["b", "c", "d"]. With "e", the last probe is "d", which is lower, so "e" goes in at 2.
    if (binaryCompare(rows.at(probe), text) > 0)
        rows.insert(probe, text);
    else
        rows.insert(probe + 1, text);
}

} // namespace

int Search(const QComboBox* popup, const QString& text)
{
    // The adapter holds a non-const pointer because add and insert need one; only count and at are
    // called on it here.
    return popup ? searchRows(ComboRows{const_cast<QComboBox*>(popup)}, text) : -1;
}

int SearchWithListSorted(const QComboBox* popup, const QString& text)
{
    return popup ? binarySearch(ComboRows{const_cast<QComboBox*>(popup)}, text, nullptr) : -1;
}

void SortedInsert(QComboBox* popup, const QString& text)
{
    if (popup)
        sortedInsert(ComboRows{popup}, text);
}

int Search(const QStringList* rows, const QString& text)
{
    return rows ? searchRows(ListRows{const_cast<QStringList*>(rows)}, text) : -1;
}

int SearchWithListSorted(const QStringList* rows, const QString& text)
{
    return rows ? binarySearch(ListRows{const_cast<QStringList*>(rows)}, text, nullptr) : -1;
}

void SortedInsert(QStringList* rows, const QString& text)
{
    if (rows)
        sortedInsert(ListRows{rows}, text);
}

qint32 CInt(const QString& text)
{
    const QString t = text.trimmed();
    double value = 0.0;
    // Up to 16 hexadecimal digits after "&h" are read, stopping at the first other character:
    // "&hFF" gives 255, "&hZ" gives 0.
    if (t.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        qint64 v = 0;
        qsizetype i = 2;
        for (; i < t.size() && i < 2 + 16; ++i) {
            const int d = QStringLiteral("0123456789abcdef").indexOf(t.at(i).toLower());
            if (d < 0)
                break;
            v = v * 16 + d;
        }
        value = double(v);
    } else {
        // Longest prefix that reads as a decimal number.
        qsizetype i = 0;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        qsizetype digits = 0;
        // The check unicode() < 128 keeps only ASCII digits; isDigit alone also accepts digits of
        // other scripts.
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
        if (i < t.size() && t[i] == QLatin1Char('.')) {
            ++i;
            while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
        }
        // A lone sign or "." has no digits and gives 0, while " .5" reads as 0.5 and then
        // truncates to 0.
        if (digits == 0)
            return 0;
        // An exponent counts only when at least one digit follows it: "2e" reads as 2, "2e3" as
        // 2000.
        if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
            qsizetype j = i + 1;
            if (j < t.size() && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-')))
                ++j;
            const qsizetype expStart = j;
            while (j < t.size() && t[j].isDigit() && t[j].unicode() < 128)
                ++j;
            if (j > expStart)
                i = j;
        }
        bool ok = false;
        value = t.left(i).toDouble(&ok);
        if (!ok)
            return 0;
    }
    if (std::isnan(value))
        return 0;
    // The value is truncated toward zero before clamping: "-2.7" gives -2, and "3e10" gives
    // 2147483647.
    value = std::trunc(value);
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

QString kAppType2()
{
    // The second argument is the value used when the localiser has no entry for the key; here it
    // is the DICT_EDITION_CODE macro set at build time.
    return Localizer::lookup(QStringLiteral("Globals.kAppType2"), QStringLiteral(DICT_EDITION_CODE));
}

QString kLangVersion()
{
    return Localizer::lookup(QStringLiteral("Globals.kLangVersion"), QStringLiteral("English"));
}

} // namespace Globals
