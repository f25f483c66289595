#pragma once

#include <QByteArray>
#include <QtGlobal>

// Appends big-endian numbers and raw bytes to a buffer (the preference file's byte form).
class PrefsByteWriter
{
public:
    explicit PrefsByteWriter(QByteArray& out) : m_out(out) {}

    void writeU8(quint8 v);
    void writeI16(qint16 v);
    void writeI32(qint32 v);
    void writeF64(double v);
    void writeBytes(const QByteArray& bytes);

private:
    QByteArray& m_out;
};
