/*
 * Reads and writes an Int32 list as its upper bound (count minus one) followed by each element in
 * big-endian order; clone gives a separate list with the same elements.
 */
#include "settings/PrefsIntArray.h"

#include "settings/PrefsByteReader.h"
#include "settings/PrefsByteWriter.h"

bool PrefsIntArray::read(PrefsByteReader& in)
{
    arr.clear();
    const qint32 upper = in.readI32();
    if (in.failed() || upper < -1)
        return false;
    const qint64 count = qint64(upper) + 1;
    // Each element takes 4 bytes, so an upper bound of 9 needs 40 bytes left. A larger count fails
    // before anything is reserved, and the product cannot overflow in qint64.
    if (count * 4 > in.remaining()) {
        in.fail();
        return false;
    }
    arr.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        arr.append(in.readI32());
    return !in.failed();
}

void PrefsIntArray::write(PrefsByteWriter& out) const
{
    out.writeI32(qint32(arr.size() - 1));
    for (const qint32 v : arr)
        out.writeI32(v);
}

std::shared_ptr<PrefsIntArray> PrefsIntArray::clone() const
{
    auto copy = std::make_shared<PrefsIntArray>();
    copy->arr = arr;
    return copy;
}
