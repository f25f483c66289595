#pragma once

#include <QStringList>
#include <memory>

class PrefsByteReader;
class PrefsByteWriter;

// A list of strings kept in the preference store (e.g. the words not found).
class PrefStringArray
{
public:
    static constexpr int kMaxStringBytes = 255;

    QStringList arr;

    // Byte form: Int32 upper bound (count - 1, -1 when empty), then per string a length byte
    // and that many bytes of UTF-8. A string longer than 255 bytes is written cut at the
    // last whole character that fits. read() fails when the counts do not fit the bytes left.
    bool read(PrefsByteReader& in);
    void write(PrefsByteWriter& out) const;
    std::shared_ptr<PrefStringArray> clone() const;

    // UTF-8 of text, cut to at most maxBytes without splitting a character.
    static QByteArray utf8Prefix(const QString& text, int maxBytes);
};
