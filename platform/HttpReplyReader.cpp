/*
 * Parses one HTTP/1.x reply incrementally: feed appends bytes to m_buf and runs readHead or
 * readBody while they report progress, with m_read marking how much of the buffer is consumed and
 * that part cut off once per call. readHead splits lines with takeLine, reads the status line and
 * collects header fields, then startBody either skips a 1xx reply or picks the framing:
 * Content-Length, chunked, or until close. readBody and readChunked copy data into m_body through
 * takeBody, which enforces the size limit. end reports the connection's close, and fail moves to
 * Failed and drops the body, after which feed reads nothing more.
 */
#include "platform/HttpReplyReader.h"

#include <algorithm>

void HttpReplyReader::feed(const QByteArray& data)
{
    m_buf += data;
    // A true result means a step finished and more may follow: a skipped 1xx header, the end of a
    // header with a body, or a whole chunk. So one feed can carry the header and the whole body.
    while (m_state == State::Head || m_state == State::Body) {
        const bool progressed = m_state == State::Head ? readHead() : readBody();
        if (!progressed)
            break;
    }
    // What is left unread here is part of one line (of the header, a chunk size or a trailer).
    const bool inLine = m_state == State::Head ||
                        (m_state == State::Body && m_framing == Framing::Chunked && m_chunkLeft <= 0);
    // What was read goes at once, so that a long read costs one move, not one per line.
    m_buf.remove(0, m_read);
    m_read = 0;
    // An unfinished line that already holds more than kMaxLine bytes fails now, instead of
    // buffering until its line end arrives.
    if (inLine && m_buf.size() > kMaxLine)
        fail(HttpOutcome::ProtocolFailure, QStringLiteral("line too long"));
}

void HttpReplyReader::end()
{
    // With neither a length nor chunking, the close is the body's end, so this is the one case
    // where closing completes the reply.
    if (m_state == State::Body && m_framing == Framing::UntilClose) {
        m_state = State::Done;
        return;
    }
    // Done and Failed are left as they are.
    if (m_state == State::Head || m_state == State::Body)
        fail(HttpOutcome::ConnectionDropped, m_state == State::Head ? QStringLiteral("closed before the reply's header")
                                                                    : QStringLiteral("closed inside the body"));
}

void HttpReplyReader::fail(HttpOutcome outcome, const QString& detail)
{
    m_state = State::Failed;
    m_failure = outcome;
    m_detail = detail;
    // Dropping the partial body makes takeBody return empty after any failure.
    m_body.clear();
}

// One line from the buffer without its line end (LF, or CR LF); false when none is whole or
// it is too long (as it would be found while it arrives).
bool HttpReplyReader::takeLine(QByteArray& line)
{
    // The distance is measured from m_read, so a missing LF (-1) always gives a negative value.
    const qsizetype lf = m_buf.indexOf('\n', m_read) - m_read;
    if (lf < 0)
        return false;
    // lf counts every byte before the LF, a trailing CR included.
    if (lf > kMaxLine) {
        fail(HttpOutcome::ProtocolFailure, QStringLiteral("line too long"));
        return false;
    }
    line = m_buf.mid(m_read, lf);
    if (line.endsWith('\r'))
        line.chop(1);
    // Moves past the LF as well.
    m_read += lf + 1;
    return true;
}

bool HttpReplyReader::readHead()
{
    QByteArray line;
    while (takeLine(line)) {
        // Each line is counted with two end bytes, even where only an LF came.
        m_headSize += line.size() + 2;
        if (m_headSize > kMaxHead) {
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("header too long"));
            return false;
        }
        // A zero status means the status line is still to come.
        if (m_status == 0) {
            if (line.isEmpty())
                continue; // empty lines before the status line are ignored
            if (!readStatusLine(line)) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("not an HTTP reply"));
                return false;
            }
            continue;
        }
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            // Lines with no colon, or with the colon first, are ignored; names are lowered so
            // fieldValues can match them whatever their case.
            if (colon > 0)
                m_fields.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
            continue;
        }
        // The empty line ends the header.
        return startBody();
    }
    // No whole line is left; wait for more bytes.
    return false;
}

bool HttpReplyReader::readStatusLine(const QByteArray& line)
{
    // "HTTP/1.x" SP three digits [SP reason]
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ')
        return false;
    int code = 0;
    // Bytes 9 to 11 hold the code: "HTTP/1.1 404 Not Found" gives 4, 0, 4, which makes 404.
    for (int i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        code = code * 10 + (line[i] - '0');
    }
    if (line.size() > 12 && line[12] != ' ')
        return false;
    m_status = code;
    return code >= 100;
}

QList<QByteArray> HttpReplyReader::fieldValues(const char* name) const
{
    QList<QByteArray> values;
    // Repeated fields and comma lists are merged: "Transfer-Encoding: gzip, chunked" gives "gzip"
    // and "chunked".
    for (const auto& [n, v] : m_fields)
        if (n == name)
            for (const QByteArray& part : v.split(','))
                values.append(part.trimmed().toLower());
    return values;
}

// The header has ended: how the body is framed.
bool HttpReplyReader::startBody()
{
    if (m_status < 200) {
        // An interim reply; the real one follows.
        if (m_status == 101) {
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("unasked protocol switch"));
            return false;
        }
        // Clears the interim reply so the next status line starts a fresh header; returning true
        // keeps feed's loop reading.
        m_status = 0;
        m_fields.clear();
        m_headSize = 0;
        return true;
    }
    // From here status() reports m_status.
    m_headDone = true;
    for (const QByteArray& coding : fieldValues("content-encoding")) {
        if (!coding.isEmpty() && coding != "identity") {
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("content coding ") + QString::fromLatin1(coding));
            return false;
        }
    }
    m_state = State::Body;
    // Replies with 204 or 304 never have a body.
    if (m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return false;
    }
    const QList<QByteArray> transfer = fieldValues("transfer-encoding");
    if (!transfer.isEmpty()) {
        // Only a lone "chunked" is accepted, so "gzip, chunked" fails.
        if (transfer != QList<QByteArray>{"chunked"}) {
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("transfer coding ") + QString::fromLatin1(transfer.join(',')));
            return false;
        }
        m_framing = Framing::Chunked;
        m_chunkLeft = -1;
        return true;
    }
    const QList<QByteArray> lengths = fieldValues("content-length");
    if (lengths.isEmpty()) {
        // The body then runs until end() is called.
        m_framing = Framing::UntilClose;
        return true;
    }
    qint64 length = 0;
    for (const QByteArray& l : lengths) {
        // Repeated Content-Length values must all be equal: "5, 5" passes, "5, 6" fails.
        if (l != lengths.first() || l.isEmpty()) {
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad Content-Length"));
            return false;
        }
    }
    for (const char c : lengths.first()) {
        if (c < '0' || c > '9') {
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad Content-Length"));
            return false;
        }
        if (length > m_maxBody) // larger than allowed, however long the number goes on
            break;
        length = length * 10 + (c - '0');
    }
    // With maxBody 1000 and "123456", length reaches 1234, the next digit stops the loop, and the
    // reply fails with TooLarge.
    if (length > m_maxBody) {
        fail(HttpOutcome::TooLarge, QStringLiteral("announced body too large"));
        return false;
    }
    m_framing = Framing::Length;
    m_lengthLeft = length;
    if (length == 0)
        m_state = State::Done;
    // A zero length is already Done, so there is nothing more to read.
    return length > 0;
}

// Takes up to `n` body bytes from the buffer; false when the body outgrew its limit.
bool HttpReplyReader::takeBody(qint64 n)
{
    // With maxBody 100, 90 bytes held and n 20, room is 10, so the reply fails even though the
    // bytes have arrived.
    const qint64 room = m_maxBody - m_body.size();
    if (n > room) {
        fail(HttpOutcome::TooLarge, QStringLiteral("body too large"));
        return false;
    }
    m_body.append(m_buf.constData() + m_read, n);
    m_read += n;
    return true;
}

bool HttpReplyReader::readBody()
{
    switch (m_framing) {
    case Framing::UntilClose:
        // Takes everything buffered; on TooLarge the state is Failed, which ends feed's loop.
        takeBody(unread());
        return false;
    case Framing::Length: {
        const qint64 n = std::min<qint64>(m_lengthLeft, unread());
        if (!takeBody(n))
            return false;
        m_lengthLeft -= n;
        if (m_lengthLeft == 0) {
            m_state = State::Done;
            // Bytes past the announced length are discarded.
            m_buf.clear();
            m_read = 0;
        }
        return false;
    }
    case Framing::Chunked:
        return readChunked();
    }
    return false;
}

bool HttpReplyReader::readChunked()
{
    QByteArray line;
    // After the zero-size chunk, trailer lines are skipped until the empty line that ends the
    // reply.
    if (m_inTrailer) {
        while (takeLine(line)) {
            if (line.isEmpty()) {
                m_state = State::Done;
                m_buf.clear();
            m_read = 0;
                return false;
            }
        }
        return false;
    }
    if (m_chunkLeft < 0) {
        // The size line: hex digits, then extensions after ";".
        if (!takeLine(line))
            return false;
        // A size line "1a;name=x" leaves "1a", which is 26.
        const QByteArray digits = line.split(';').first().trimmed();
        if (digits.isEmpty()) {
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad chunk size"));
            return false;
        }
        qint64 size = 0;
        for (const char c : digits) {
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (v < 0) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad chunk size"));
                return false;
            }
            if (size > m_maxBody)
                break;
            size = size * 16 + v;
        }
        // The whole chunk is checked against the remaining room before its data arrives.
        if (size > m_maxBody - m_body.size()) {
            fail(HttpOutcome::TooLarge, QStringLiteral("body too large"));
            return false;
        }
        if (size == 0) {
            m_inTrailer = true;
            // The zero-size chunk starts the trailer; true lets feed call again into the trailer
            // branch.
            return true;
        }
        m_chunkLeft = size;
        // Kept across feeds so the line end after the data is still required when the data ends
        // exactly at a feed boundary.
        m_chunkEndPending = true;
    }
    if (m_chunkLeft > 0) {
        const qint64 n = std::min<qint64>(m_chunkLeft, unread());
        if (!takeBody(n))
            return false;
        m_chunkLeft -= n;
        // The rest of the chunk comes in a later feed.
        if (m_chunkLeft > 0)
            return false;
    }
    // The line end after the chunk's data.
    if (m_chunkEndPending) {
        if (!takeLine(line))
            return false;
        if (!line.isEmpty()) {
            // Any bytes before the line end are data beyond the announced size.
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("chunk longer than announced"));
            return false;
        }
        m_chunkEndPending = false;
    }
    // The next size line follows; true keeps feed's loop going.
    m_chunkLeft = -1;
    return true;
}
