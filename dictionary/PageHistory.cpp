/*
 * Wraps style blocks as Base64 lines and keeps the numbered page history, where m_pos is the
 * current page counting from 1 and 0 means empty.
 */
#include "dictionary/PageHistory.h"

QByteArray PageRecord::encodeStyleBlock(const QByteArray& block)
{
    const QByteArray flat = block.toBase64();
    QByteArray out;
    // Room for a CR LF after each full 76-character line plus slack; 152 characters make two lines
    // and one separator.
    out.reserve(flat.size() + flat.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        if (i > 0)
            out.append("\r\n");
        out.append(flat.mid(i, 76));
    }
    return out;
}

QByteArray PageRecord::decodeStyleBlock(const QByteArray& base64)
{
    // The default (non-strict) decoder skips line breaks and any other non-alphabet bytes.
    return QByteArray::fromBase64(base64);
}

int PageHistory::append(PageRecord page)
{
    // With 5 pages and pos 3 after two Backs, pages 4 and 5 are dropped and the new page becomes
    // 4.
    if (m_pos < count())
        m_pages.resize(m_pos);
    m_pages.append(std::move(page));
    m_pos = count();
    return m_pos;
}

bool PageHistory::back()
{
    // Page 1 has nothing before it, and 0 means empty.
    if (m_pos < 2)
        return false;
    --m_pos;
    return true;
}

bool PageHistory::forward()
{
    if (m_pos < 1 || m_pos >= count())
        return false;
    ++m_pos;
    return true;
}

const PageRecord* PageHistory::page(int number) const
{
    if (number < 1 || number > count())
        return nullptr;
    return &m_pages.at(number - 1);
}
