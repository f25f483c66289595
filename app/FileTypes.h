#pragma once
#include <QList>
#include <QString>

// A declared kind of file: name, extensions (each with its dot, ";"-separated) and the
// four-character type and creator codes kept for compatibility with files of earlier versions.
struct DeclaredFileType
{
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;
};

// The program's four declared file types, set once at start-up and unchanged until exit.
class FileTypes
{
public:
    static void init();    // declares the four types (idempotent)
    static void release(); // drops them at exit

    static const DeclaredFileType* pUntitledType;
    static const DeclaredFileType* pVirtualvolumeData;
    static const DeclaredFileType* pDictionaryStartupData;
    static const DeclaredFileType* pTextTabSeparatedValues;

    // The declared type with this name, or nullptr (the first type's name is empty and is
    // never found by name).
    static const DeclaredFileType* byName(const QString& name);
    static QList<const DeclaredFileType*> all();
};
