/*
 * Appends numbers to the caller's buffer in big-endian order, the byte form that PrefsByteReader
 * reads back, without any bounds or size check.
 */
#include "settings/PrefsByteWriter.h"

#include <QtEndian>
#include <cstring>

void PrefsByteWriter::writeU8(quint8 v)
{
    m_out.append(static_cast<char>(v));
}

void PrefsByteWriter::writeI16(qint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    m_out.append(b, 2);
}

void PrefsByteWriter::writeI32(qint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    m_out.append(b, 4);
}

void PrefsByteWriter::writeF64(double v)
{
    // A double is written as its raw IEEE bit pattern, in big-endian order.
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToBigEndian(bits, b);
    m_out.append(b, 8);
}

void PrefsByteWriter::writeBytes(const QByteArray& bytes)
{
    m_out.append(bytes);
}
