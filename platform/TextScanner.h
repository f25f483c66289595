#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

// One compiled pattern for scanning a large UTF-8 buffer many times from one thread: the same
// matching as the database's REGEXP (PCRE2, UTF-8, case-insensitive, JIT), but without copies
// or allocations per call. Not shareable between threads (it owns its match data).
class TextScanner
{
public:
    TextScanner();
    ~TextScanner();
    TextScanner(const TextScanner&) = delete;
    TextScanner& operator=(const TextScanner&) = delete;

    // Compiles pattern; false (and errorString()) when it does not compile.
    bool compile(const QByteArray& utf8Pattern);
    QString errorString() const { return m_error; }

    // Byte offset of the first match that starts at or after start in data[0, length), -1 for
    // none, -2 on a matching error (errorString()).
    qsizetype find(const char* data, qsizetype length, qsizetype start);

private:
    struct Code;
    std::unique_ptr<Code> m_code;
    QString m_error;
};
