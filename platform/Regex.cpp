/*
 * Compiles patterns with PCRE2 in 8-bit UTF mode and runs them over UTF-8 bytes; the QString
 * overloads convert to UTF-8 first. The compiled code sits in a shared Code holder, so copies of a
 * Regex share it and it is freed with the last copy. Each search or replaceAll builds its own
 * match data from that code. A Regex whose pattern failed holds no code: search gives an invalid
 * match and replaceAll returns the subject.
 */
#include "platform/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

struct Regex::Code
{
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

namespace {

QString pcreErrorText(int code)
{
    PCRE2_UCHAR buf[256];
    const int n = pcre2_get_error_message(code, buf, sizeof buf);
    // A count of zero or less means no message was produced, so the raw code is shown instead.
    return n > 0 ? QString::fromUtf8(reinterpret_cast<const char*>(buf), n) : QStringLiteral("error %1").arg(code);
}

struct MatchData
{
    // Sized from the pattern, so the ovector has one pair for each group; data is null when
    // allocation fails.
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

} // namespace

Regex::Regex(const QString& pattern, Options options)
{
    setPattern(pattern.toUtf8(), options);
}

Regex::Regex(const QByteArray& utf8Pattern, Options options)
{
    setPattern(utf8Pattern, options);
}

bool Regex::setPattern(const QByteArray& utf8Pattern, Options options)
{
    m_pattern = utf8Pattern;
    m_options = options;
    // The old code and error are dropped first, so a failed compile leaves the Regex invalid
    // rather than keeping its previous pattern.
    m_error.clear();
    m_code.reset();

    // The options name departures from the defaults; for example, NoOptions compiles with UTF,
    // UCP, CASELESS and MULTILINE.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (!(options & CaseSensitive))
        flags |= PCRE2_CASELESS;
    if (!(options & TreatTargetAsOneLine))
        flags |= PCRE2_MULTILINE;
    if (options & DotMatchAll)
        flags |= PCRE2_DOTALL;
    if (options & Ungreedy)
        flags |= PCRE2_UNGREEDY;
    if (options & Literal) // a literal pattern allows only these options
        flags = (flags & (PCRE2_UTF | PCRE2_CASELESS)) | PCRE2_LITERAL;

    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    // ANYCRLF lets ^ and $ in multiline mode treat CR, LF and CRLF as line breaks.
    pcre2_set_newline(ctx, PCRE2_NEWLINE_ANYCRLF);
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8Pattern.constData()), PCRE2_SIZE(utf8Pattern.size()),
                                     flags, &err, &errOffset, ctx);
    pcre2_compile_context_free(ctx);
    if (!code) {
        m_error = QStringLiteral("%1 at offset %2").arg(pcreErrorText(err)).arg(qulonglong(errOffset));
        return false;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // falls back to the interpreter when JIT is unavailable
    m_code = std::make_shared<Code>();
    m_code->code = code;
    return true;
}

int Regex::captureCount() const
{
    if (!m_code)
        return 0;
    uint32_t n = 0;
    pcre2_pattern_info(m_code->code, PCRE2_INFO_CAPTURECOUNT, &n);
    return int(n);
}

RegexMatch Regex::search(const QByteArray& subject, qsizetype startByte) const
{
    RegexMatch m;
    if (!m_code || startByte < 0 || startByte > subject.size())
        return m;
    MatchData md(m_code->code);
    if (!md.data)
        return m;
    const auto subj = reinterpret_cast<PCRE2_SPTR>(subject.constData());
    int rc = pcre2_match(m_code->code, subj, PCRE2_SIZE(subject.size()), PCRE2_SIZE(startByte), 0, md.data, nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) // deep backtracking: the interpreter has a larger budget
        rc = pcre2_match(m_code->code, subj, PCRE2_SIZE(subject.size()), PCRE2_SIZE(startByte), PCRE2_NO_JIT, md.data, nullptr);
    if (rc <= 0)
        return m; // no match, or an error such as invalid UTF-8 / an offset inside a character
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
    // Every group gets a slot even beyond rc, which counts only up to the highest group that was
    // set. For example, (a)|(b) matching "b" gives rc 3, with slot 1 unset and therefore -1.
    const int groups = captureCount() + 1;
    m.m_valid = true;
    m.m_starts.reserve(groups);
    m.m_texts.reserve(groups);
    for (int i = 0; i < groups; ++i) {
        if (i < rc && ov[2 * i] != PCRE2_UNSET) {
            const qsizetype s = qsizetype(ov[2 * i]);
            const qsizetype e = qsizetype(ov[2 * i + 1]);
            m.m_starts.append(s);
            // An end before the start gives empty text rather than a negative length.
            m.m_texts.append(e >= s ? subject.mid(s, e - s) : QByteArray());
        } else {
            m.m_starts.append(-1);
            m.m_texts.append(QByteArray());
        }
    }
    return m;
}

QByteArray Regex::replaceAll(const QByteArray& subject, const QByteArray& replacement) const
{
    if (!m_code)
        return subject;
    const uint32_t opts = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    // The first guess is subject plus replacement plus 64 bytes. With OVERFLOW_LENGTH, a buffer
    // that is too small gives NOMEMORY and outLen becomes the size needed, so the second attempt
    // fits.
    PCRE2_SIZE outLen = PCRE2_SIZE(subject.size() + replacement.size() + 64);
    QByteArray out;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(qsizetype(outLen));
        MatchData md(m_code->code);
        const int rc = pcre2_substitute(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                                        PCRE2_SIZE(subject.size()), 0, opts, md.data, nullptr,
                                        reinterpret_cast<PCRE2_SPTR>(replacement.constData()),
                                        PCRE2_SIZE(replacement.size()),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLen);
        if (rc >= 0) {
            out.resize(qsizetype(outLen));
            return out;
        }
        // Any other error, such as a bad replacement, returns the subject unchanged.
        if (rc != PCRE2_ERROR_NOMEMORY)
            return subject;
        // outLen now holds the length needed (plus the terminating zero)
    }
    return subject;
}

QString Regex::replaceAll(const QString& subject, const QString& replacement) const
{
    return QString::fromUtf8(replaceAll(subject.toUtf8(), replacement.toUtf8()));
}

QString Regex::escape(const QString& text)
{
    // Any ASCII punctuation may be escaped in PCRE2; letters, digits and non-ASCII stay as they are.
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0) {
            // A NUL is written as the \x{0} escape rather than as a raw zero character.
            out.append(QStringLiteral("\\x{0}"));
            continue;
        }
        // Space, underscore and control characters below 0x20 stay bare; for example, "a.b c"
        // becomes "a\.b c".
        if (u < 0x80 && !c.isLetterOrNumber() && u != u' ' && u != u'_' && u >= 0x20)
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}
