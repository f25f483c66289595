/*
 * Builds the program's four declared file types once, in one heap array, and points the four
 * static members at its entries. byName and all read through that same array. release clears the
 * pointers before deleting it, so after release byName returns nullptr and all returns an empty
 * list until init runs again.
 */
#include "app/FileTypes.h"

#include <array>

const DeclaredFileType* FileTypes::pUntitledType = nullptr;
const DeclaredFileType* FileTypes::pVirtualvolumeData = nullptr;
const DeclaredFileType* FileTypes::pDictionaryStartupData = nullptr;
const DeclaredFileType* FileTypes::pTextTabSeparatedValues = nullptr;

namespace {
std::array<DeclaredFileType, 4>* g_types = nullptr;
}

void FileTypes::init()
{
    if (g_types)
        return;
    // The order of entries fixes the static pointers below. Entry 0 has an empty name, so byName,
    // which rejects an empty name before searching, can never return it.
    g_types = new std::array<DeclaredFileType, 4>{{
        {QString(), QStringLiteral(".prefs;.pref;.inf"), QStringLiteral("pref"), QStringLiteral("WP1c")},
        {QStringLiteral("virtualvolume/data"), QString(), QStringLiteral("bina"), QString()},
        {QStringLiteral("Dictionary/StartupData"), QString(), QStringLiteral("stdt"), QStringLiteral("WP1c")},
        {QStringLiteral("text/tab-separated-values"), QStringLiteral(".tsv"), QStringLiteral("TEXT"), QStringLiteral("????")},
    }};
    pUntitledType = &(*g_types)[0];
    pVirtualvolumeData = &(*g_types)[1];
    pDictionaryStartupData = &(*g_types)[2];
    pTextTabSeparatedValues = &(*g_types)[3];
}

void FileTypes::release()
{
    // The pointers are cleared first, so none is left pointing into the deleted array.
    pUntitledType = pVirtualvolumeData = pDictionaryStartupData = pTextTabSeparatedValues = nullptr;
    delete g_types;
    g_types = nullptr;
}

const DeclaredFileType* FileTypes::byName(const QString& name)
{
    if (!g_types || name.isEmpty())
        return nullptr;
    for (const DeclaredFileType& t : *g_types)
        if (t.Name == name)
            return &t;
    return nullptr;
}

QList<const DeclaredFileType*> FileTypes::all()
{
    QList<const DeclaredFileType*> out;
    if (g_types)
        for (const DeclaredFileType& t : *g_types)
            out.append(&t);
    return out;
}
