#pragma once
#include "platform/RegexMatch.h"
#include <QByteArray>
#include <QFlags>
#include <QString>
#include <memory>

// Regular expressions over UTF-8 text (PCRE2, UTF mode, JIT when available).
// Defaults: case-insensitive, ^ and $ also match at line breaks (CR, LF or CRLF),
// greedy quantifiers, dot does not match a line break.
// A compiled Regex is immutable and may be shared between threads.
class Regex
{
public:
    enum Option {
        NoOptions = 0,
        CaseSensitive = 0x01,        // default is case-insensitive
        TreatTargetAsOneLine = 0x02, // ^ and $ match only at the subject's ends
        DotMatchAll = 0x04,          // . also matches line breaks
        Ungreedy = 0x08,             // quantifiers are lazy by default
        Literal = 0x10,              // the pattern is plain text, not an expression
    };
    Q_DECLARE_FLAGS(Options, Option)

    Regex() = default;
    explicit Regex(const QString& pattern, Options options = NoOptions);
    explicit Regex(const QByteArray& utf8Pattern, Options options = NoOptions);

    // Compiles a new pattern; false (and errorString()) when it does not compile.
    bool setPattern(const QByteArray& utf8Pattern, Options options = NoOptions);
    bool setPattern(const QString& pattern, Options options = NoOptions) { return setPattern(pattern.toUtf8(), options); }

    bool isValid() const { return bool(m_code); }
    QString errorString() const { return m_error; }
    QByteArray pattern() const { return m_pattern; }
    Options options() const { return m_options; }

    // Number of capturing groups in the pattern.
    int captureCount() const;

    // First match at or after byte offset startByte. An invalid Regex, an offset outside the
    // subject or inside a multi-byte character, or invalid UTF-8 give no match.
    RegexMatch search(const QByteArray& subject, qsizetype startByte = 0) const;
    RegexMatch search(const QString& subject, qsizetype startByte = 0) const { return search(subject.toUtf8(), startByte); }

    // Replaces every match. In the replacement, $1 / ${1} name groups and $$ is a dollar sign.
    // An invalid Regex or replacement returns the subject unchanged.
    QByteArray replaceAll(const QByteArray& subject, const QByteArray& replacement) const;
    QString replaceAll(const QString& subject, const QString& replacement) const;

    // Escapes every character that has a meaning in a pattern.
    static QString escape(const QString& text);

private:
    struct Code;
    std::shared_ptr<Code> m_code;
    QByteArray m_pattern;
    Options m_options = NoOptions;
    QString m_error;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Regex::Options)
