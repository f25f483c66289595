#pragma once

#include <QList>
#include <memory>

class PrefsByteReader;
class PrefsByteWriter;

// A list of Int32 values kept in the preference store (e.g. the selected dictionaries).
class PrefsIntArray
{
public:
    QList<qint32> arr;

    // Byte form: Int32 upper bound (count - 1, -1 when empty), then every element as Int32.
    // read() fails (returns false) when the stored count does not fit the bytes left.
    bool read(PrefsByteReader& in);
    void write(PrefsByteWriter& out) const;
    std::shared_ptr<PrefsIntArray> clone() const;
};
