/*
 * Compiles one PCRE2 pattern once and searches caller-owned UTF-8 bytes with it many times.
 * compile() drops any previous pattern, builds the code, tries JIT compilation and makes a
 * single-pair match block, all owned by Code. find() runs the JIT or the interpreted matcher and
 * reports where the whole match starts.
 */
#include "platform/TextScanner.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

QString errorText(int code)
{
    PCRE2_UCHAR buf[256];
    const int n = pcre2_get_error_message(code, buf, sizeof buf);
    return n > 0 ? QString::fromUtf8(reinterpret_cast<const char*>(buf), n) : QStringLiteral("error %1").arg(code);
}

} // namespace

struct TextScanner::Code
{
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    bool jit = false;
    ~Code()
    {
        if (match) pcre2_match_data_free(match);
        if (code) pcre2_code_free(code);
    }
};

TextScanner::TextScanner() = default;
TextScanner::~TextScanner() = default;

bool TextScanner::compile(const QByteArray& utf8Pattern)
{
    // Dropping the old pattern first means a failed compile leaves no pattern, so find() returns
    // -1.
    m_code.reset();
    m_error.clear();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // The options of the database's REGEXP, so both find the same text.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8Pattern.constData()), PCRE2_SIZE(utf8Pattern.size()),
                                     PCRE2_UTF | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset,
                                     nullptr);
    if (!code) {
        m_error = QStringLiteral("invalid pattern at offset %1: %2").arg(errorOffset).arg(errorText(errorCode));
        return false;
    }
    auto c = std::make_unique<Code>();
    c->code = code;
    // A failed JIT compilation is not an error: jit stays false and find() uses the interpreter.
    c->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    c->match = pcre2_match_data_create(1, nullptr);
    // Returning here destroys c, whose destructor frees the compiled code.
    if (!c->match) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    m_code = std::move(c);
    return true;
}

qsizetype TextScanner::find(const char* data, qsizetype length, qsizetype start)
{
    if (!m_code || start < 0 || start > length)
        return -1;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(data);
    int rc = m_code->jit
        ? pcre2_jit_match(m_code->code, subject, PCRE2_SIZE(length), PCRE2_SIZE(start), 0, m_code->match, nullptr)
        : pcre2_match(m_code->code, subject, PCRE2_SIZE(length), PCRE2_SIZE(start), 0, m_code->match, nullptr);
    // A JIT stack too small for this subject retries the same search with the interpreter instead
    // of reporting an error.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(m_code->code, subject, PCRE2_SIZE(length), PCRE2_SIZE(start), PCRE2_NO_JIT, m_code->match,
                         nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return -1;
    if (rc < 0) {
        m_error = errorText(rc);
        return -2;
    }
    // The offset counts from data, not from start: a match at byte 12 found from start 10 gives
    // 12.
    return qsizetype(pcre2_get_ovector_pointer(m_code->match)[0]);
}
