#include "settings/PrefsByteReader.h"

#include <QtEndian>
#include <cstring>

// The limit is clamped to the data's size, and a start position outside 0..limit fails the reader
// at once.
PrefsByteReader::PrefsByteReader(const QByteArray& data, qint64 pos, qint64 limit)
    : m_data(data), m_pos(pos), m_limit(qMin<qint64>(limit, data.size()))
{
    if (m_pos < 0 || m_pos > m_limit)
        m_failed = true;
}

bool PrefsByteReader::take(qint64 count)
{
    // Comparing with m_limit - m_pos rather than m_pos + count avoids overflow. A negative count
    // also fails, and once failed, every later read fails too.
    if (m_failed || count < 0 || count > m_limit - m_pos) {
        m_failed = true;
        return false;
    }
    return true;
}

quint8 PrefsByteReader::readU8()
{
    if (!take(1))
        return 0;
    return static_cast<quint8>(m_data.at(m_pos++));
}

template <typename T>
T PrefsByteReader::readBigEndian()
{
    if (!take(qint64(sizeof(T))))
        return T(0);
    const T v = qFromBigEndian<T>(m_data.constData() + m_pos);
    m_pos += qint64(sizeof(T));
    return v;
}

qint16 PrefsByteReader::readI16()
{
    return readBigEndian<qint16>();
}

qint32 PrefsByteReader::readI32()
{
    return readBigEndian<qint32>();
}

double PrefsByteReader::readF64()
{
    // The IEEE bits are read as a big-endian 64-bit integer and copied bit for bit into the
    // double, which mirrors PrefsByteWriter::writeF64.
    const quint64 bits = readBigEndian<quint64>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray PrefsByteReader::readBytes(qint64 count)
{
    if (!take(count))
        return {};
    const QByteArray v = m_data.mid(m_pos, count);
    m_pos += count;
    return v;
}
