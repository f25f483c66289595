// Prints the named values of a preference file, one "key=value" line each (a list's items
// joined by commas; "key=" when missing), for the desktop tests that check what a run saved.
// With --set-list, stores a list of words under the key instead (the file written whole), for
// the tests that start the program on such a list.
// Usage: prefs_values FILE KEY...
//        prefs_values FILE --set-list KEY WORD...
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "settings/PrefStringArray.h"
#include "settings/PrefsIntArray.h"

#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    NuvrikPrefs prefs(QString::fromLocal8Bit(argv[1]), QString::fromLatin1(PrefKeys::kVersion));
    if (argc >= 4 && std::strcmp(argv[2], "--set-list") == 0) {
        auto words = std::make_shared<PrefStringArray>();
        for (int i = 4; i < argc; ++i)
            words->arr.append(QString::fromLocal8Bit(argv[i]));
        return prefs.setValue(QString::fromLocal8Bit(argv[3]), words) && prefs.writeToFile() ? 0 : 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        QString text;
        if (prefs.hasKey(key)) {
            const PrefValue v = prefs.getVariantValue(key);
            if (const auto* n = std::get_if<qint32>(&v))
                text = QString::number(*n);
            else if (const auto* s = std::get_if<QString>(&v))
                text = *s;
            else if (const auto* b = std::get_if<bool>(&v))
                text = *b ? QStringLiteral("true") : QStringLiteral("false");
            else if (const auto* d = std::get_if<double>(&v))
                text = QString::number(*d);
            else if (const auto* list = std::get_if<std::shared_ptr<PrefsIntArray>>(&v); list && *list) {
                QStringList items;
                for (int id : (*list)->arr)
                    items.append(QString::number(id));
                text = items.join(QLatin1Char(','));
            } else if (const auto* words = std::get_if<std::shared_ptr<PrefStringArray>>(&v); words && *words)
                text = (*words)->arr.join(QLatin1Char(','));
        }
        std::printf("%s=%s\n", argv[i], text.toUtf8().constData());
    }
    return 0;
}
