#include "suggestions/ExampleEntries.h"

#include "settings/Locales.h"

#include <functional>

namespace ExampleEntries {

ExampleEntry forDictionary(const QString& dictionaryName)
{
    struct Row
    {
        std::function<QString()> name;
        ExampleEntry entry;
    };
    // Names are looked up at each call, so they follow the interface language.
    const Row rows[] = {
        {&Locales::kMainWDchooseDictFilePOP3,
         {QStringLiteral("back"),
          QStringLiteral("(n) parte posteriore\r(pl) spalle\r(a) arretrato, posteriore\r(av) di dietro, di ritorno\r"
                         "(vt, vi) indietreggiare"),
          QStringLiteral("backs posteriori")}},
        {&Locales::kMainWDchooseDictFilePOP2,
         {QStringLiteral("A first-class compartment"), QStringLiteral("Uno scompartimento di prima classe"), QString()}},
        {&Locales::kconstantAmericanSlang,
         {QStringLiteral("Can I bum an apple?"), QStringLiteral("Posso scroccarti una mela?"), QString()}},
        {&Locales::kconstantIngleseCommerciale,
         {QStringLiteral("administration department"), QStringLiteral("amministrazione"), QString()}},
        {&Locales::kconstantInternet,
         {QStringLiteral("LLAP"), QStringLiteral("(= live long and prosper) vivi a lungo e prospera (da StarTrek)"),
          QString()}},
    };
    for (const Row& r : rows) {
        // The stored name of Internet Words ends in a line break, which no dictionary's name has.
        QString name = r.name();
        while (name.endsWith(QLatin1Char('\r')) || name.endsWith(QLatin1Char('\n')))
            name.chop(1);
        if (name == dictionaryName)
            return r.entry;
    }
    return {};
}

} // namespace ExampleEntries
