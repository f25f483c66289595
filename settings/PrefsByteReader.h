#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bounds-checked big-endian reader over a byte range of the preference file. A read past
// the limit fails, returns zero and leaves the reader failed.
class PrefsByteReader
{
public:
    PrefsByteReader(const QByteArray& data, qint64 pos, qint64 limit);

    quint8 readU8();
    qint16 readI16();
    qint32 readI32();
    double readF64();
    QByteArray readBytes(qint64 count);

    qint64 pos() const { return m_pos; }
    qint64 remaining() const { return m_failed ? 0 : m_limit - m_pos; }
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

private:
    bool take(qint64 count);
    template <typename T> T readBigEndian();

    const QByteArray& m_data;
    qint64 m_pos;
    qint64 m_limit;
    bool m_failed = false;
};
