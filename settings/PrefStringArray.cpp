/*
 * Reads and writes a string list as its upper bound (count minus one) followed by length-prefixed
 * UTF-8 strings; on writing, each string is cut to 255 bytes on a character boundary so that its
 * length fits the single length byte.
 */
#include "settings/PrefStringArray.h"

#include "settings/PrefsByteReader.h"
#include "settings/PrefsByteWriter.h"

bool PrefStringArray::read(PrefsByteReader& in)
{
    arr.clear();
    const qint32 upper = in.readI32();
    // An upper bound of -1 is an empty list, and anything below -1 is rejected.
    if (in.failed() || upper < -1)
        return false;
    const qint64 count = qint64(upper) + 1;
    // Each string needs at least its length byte, so an upper bound of 999999 with 10 bytes left
    // fails before a million entries are reserved.
    if (count > in.remaining()) {  // every string takes at least its length byte
        in.fail();
        return false;
    }
    arr.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const quint8 len = in.readU8();
        const QByteArray bytes = in.readBytes(len);
        if (in.failed())
            return false;
        arr.append(QString::fromUtf8(bytes));
    }
    return true;
}

void PrefStringArray::write(PrefsByteWriter& out) const
{
    // An empty list writes -1.
    out.writeI32(qint32(arr.size() - 1));
    for (const QString& s : arr) {
        const QByteArray bytes = utf8Prefix(s, kMaxStringBytes);
        out.writeU8(quint8(bytes.size()));
        out.writeBytes(bytes);
    }
}

std::shared_ptr<PrefStringArray> PrefStringArray::clone() const
{
    auto copy = std::make_shared<PrefStringArray>();
    copy->arr = arr;
    return copy;
}

QByteArray PrefStringArray::utf8Prefix(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    // Back up to the first byte of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}
