#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

inline QByteArray readAllBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeAllBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

inline QByteArray be32(qint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
}

// Stored form of a name: nibbles swapped, then XOR 0x66 (written out here on purpose, so the
// tests pin the transform independently of the code).
inline QByteArray scrambled(const QByteArray& plain)
{
    QByteArray out;
    for (char c : plain) {
        const auto b = static_cast<unsigned char>(c);
        out.append(char((((b << 4) | (b >> 4)) & 0xFF) ^ 0x66));
    }
    return out;
}

// A directory entry: name length, scrambled name, end.
inline QByteArray dirEntry(const QByteArray& name, qint32 end)
{
    return QByteArray(1, char(name.size())) + scrambled(name) + be32(end);
}

// An Int32 record.
inline QByteArray intRecord(const QByteArray& key, qint32 v)
{
    return QByteArray(1, char(key.size())) + scrambled(key) + QByteArray(1, char(2)) + be32(v);
}

// A scratch folder holding the preference file and its backup.
class PrefsFileTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Preferences_02")); }
    QString backup() const { return path() + QStringLiteral(" 2"); }
    QTemporaryDir dir;
};
