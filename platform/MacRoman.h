#pragma once

#include <QByteArray>
#include <QString>

// Mac OS Roman, the single-byte character set of the preference file's keys and texts.
class MacRoman
{
public:
    // Bytes to text; every byte value has a character.
    static QString decode(const QByteArray& bytes);
    // Text to bytes (composed to NFC first). Characters without a Mac OS Roman byte become
    // '?'; unmappable, when given, is set to whether that happened.
    static QByteArray encode(const QString& text, bool* unmappable = nullptr);
    // Whether every character of the text has a Mac OS Roman byte.
    static bool canEncode(const QString& text);
};
