/*
 * Holds the pure rules behind the preferences window: stored values become rows and slider values,
 * installed families become the font list, the last check becomes a status line, and OK's choices
 * are written through the preferences object. Lookups return -1 when nothing matches, so the
 * window can leave a list unselected.
 */
#include "preferences/PreferencesLogic.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefDate.h"
#include "settings/PrefKeys.h"
#include "update/UpdateResult.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace PreferencesLogic {

namespace {
QString key(const char* k)
{
    return QString::fromLatin1(k);
}
} // namespace

int pageToShow(int storedPage)
{
    return (storedPage >= General && storedPage <= Update) ? storedPage : General;
}

const QStringList& sizeRows()
{
    static const QStringList rows = {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("12"),
                                     QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                                     QStringLiteral("24"), QStringLiteral("36")};
    return rows;
}

int sizeRow(const QString& text)
{
    return int(sizeRows().indexOf(text));
}

QString familyName(const QString& fontName)
{
    if (!fontName.endsWith(u']'))
        return fontName;
    // Only " [" after the first character counts as the start of a foundry: "Sans [X]" gives
    // "Sans", while "[X]" or "Sans[X]" stay whole.
    const qsizetype open = fontName.lastIndexOf(QLatin1String(" ["));
    return open > 0 ? fontName.left(open) : fontName;
}

QStringList fontRows(const QStringList& installedFamilies)
{
    QList<QByteArray> names;
    names.reserve(installedFamilies.size());
    for (const QString& family : installedFamilies) {
        const QString name = familyName(family);
        if (!name.isEmpty())
            names.append(name.toUtf8());
    }
    // Sorting by UTF-8 bytes gives the byte order the header promises, and equal names from
    // several foundries end up together, so std::unique keeps one of each.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    QStringList rows;
    rows.reserve(names.size());
    for (const QByteArray& n : names)
        rows.append(QString::fromUtf8(n));
    return rows;
}

int fontRow(const QStringList& rows, const QString& wanted, const QString& fallback, const QString& resolvedFamily)
{
    // The first listed candidate wins. Empty names are skipped, so an unset stored font falls
    // through to the fallback.
    for (const QString& name : {wanted, fallback, resolvedFamily}) {
        if (name.isEmpty())
            continue;
        const qsizetype row = rows.indexOf(familyName(name));
        if (row >= 0)
            return int(row);
    }
    return -1;
}

int sliderRate(double channelRate)
{
    if (!std::isfinite(channelRate))
        return kInitialRate;
    // Truncates, then clamps: 180.9 gives 180, 0.4 gives 1 and 900 gives 350; NaN or infinity
    // gives 175.
    return int(std::clamp<double>(std::trunc(channelRate), kMinRate, kMaxRate));
}

QString tryText(const QString& voiceName)
{
    return QStringLiteral("Hello, I'm ") + voiceName + QStringLiteral(", your english assistant");
}

bool autoCheckShown(const NuvrikPrefs& prefs, bool preferenceFileExists)
{
    return !preferenceFileExists || prefs.getBoolValue(key(PrefKeys::AutoCheckForUpdates));
}

QString lastCheckLine(const NuvrikPrefs& prefs)
{
    const PrefDate last = prefs.getPrefDateValue(key(PrefKeys::LastUpdateCheck));
    if (last.totalSeconds == 0.0)
        return Locales::kPrefWDStatusTEXT() + Locales::kPrefWDNeverUpdatedTEXT();
    const QDateTime at = last.toDateTime();
    const QLocale locale;
    return Locales::kPrefWDStatusTEXT() + Locales::kPrefWDLastCheckTEXT() + u' ' + locale.toString(at.time(), QLocale::ShortFormat) +
           u' ' + Locales::kPrefWDLastCheckPrefixTEXT() + u' ' + locale.toString(at.date(), QLocale::ShortFormat);
}

QString resultLine(int code)
{
    return Locales::kPrefWDStatusTEXT() + UpdateResult::message(code);
}

int timerMode(bool autoCheck)
{
    return autoCheck ? 2 : 0;
}

void store(NuvrikPrefs& prefs, const Choices& c)
{
    prefs.setValue(key(PrefKeys::AutoCheckForUpdates), c.autoCheck);
    // The stored index is one-based, with 0 for no voice: row 0 is stored as 1 and row -1 as 0,
    // and LoadInitialSpeechPref subtracts the 1 again.
    prefs.setValue(key(PrefKeys::VOICEindex), qint32(c.voiceRow < 0 ? 0 : c.voiceRow + 1));
    prefs.setValue(key(PrefKeys::VOICErate), qint32(std::clamp(c.rate, kMinRate, kMaxRate)));
    if (c.fontListFilled) {
        if (c.fontChosen && !c.font.trimmed().isEmpty())
            prefs.setValue(key(PrefKeys::MainWDTextFont), c.font);
        bool ok = false;
        // " 16 " gives 16; "" or "abc" fails the parse, and the stored size stays.
        const int size = c.sizeText.trimmed().toInt(&ok);
        if (ok && size > 0)
            prefs.setValue(key(PrefKeys::MainWDTextSize), qint32(size));
    }
    prefs.setValue(key(PrefKeys::LastPanel), qint32(c.page));
}

} // namespace PreferencesLogic
