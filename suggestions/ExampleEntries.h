#pragma once
#include <QString>

// The sample entries the example window shows beside the new-entry window, one per known
// dictionary; the same in every edition (their translations are Italian).
struct ExampleEntry
{
    QString word;
    QString translation; // lines separated by CR
    QString keys;
};

namespace ExampleEntries {
// The example of the dictionary with this name (compared exactly, names as the interface
// texts give them); three empty texts for any other name.
ExampleEntry forDictionary(const QString& dictionaryName);
} // namespace ExampleEntries
