#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// One match of a Regex in a UTF-8 subject. Offsets are byte offsets into the subject.
class RegexMatch
{
public:
    RegexMatch() = default;

    bool isValid() const { return m_valid; }
    explicit operator bool() const { return m_valid; }

    // The whole match.
    qsizetype start() const { return m_starts.value(0, -1); }
    qsizetype length() const { return m_valid ? m_texts.value(0).size() : 0; }
    qsizetype end() const { return m_valid ? start() + length() : -1; }
    QByteArray text() const { return m_texts.value(0); }
    QString textString() const { return QString::fromUtf8(m_texts.value(0)); }

    // Sub-expressions, 1-based like the pattern's groups (0 is the whole match).
    // A group that took no part in the match has start -1 and empty text.
    int subExpressionCount() const { return m_valid ? int(m_texts.size()) : 0; }
    QByteArray subExpression(int i) const { return m_texts.value(i); }
    QString subExpressionString(int i) const { return QString::fromUtf8(m_texts.value(i)); }
    qsizetype subExpressionStart(int i) const { return m_starts.value(i, -1); }

private:
    friend class Regex;
    bool m_valid = false;
    QList<qsizetype> m_starts;
    QList<QByteArray> m_texts;
};
