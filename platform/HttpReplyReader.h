#pragma once
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.x reply from the bytes as they arrive, however they are split: the status
// line and header, then a body delimited by Content-Length, by chunked coding or by the end of
// the connection. Interim (1xx) replies are skipped; lines, the header and the body are
// bounded.
class HttpReplyReader
{
public:
    enum class State { Head, Body, Done, Failed };

    explicit HttpReplyReader(qint64 maxBody) : m_maxBody(maxBody) {}

    // The next bytes of the reply.
    void feed(const QByteArray& data);
    // The server closed the connection.
    void end();

    State state() const { return m_state; }
    // The status once the whole header has arrived; 0 before.
    int status() const { return m_headDone ? m_status : 0; }
    // How the reply failed (Failed only).
    HttpOutcome failure() const { return m_failure; }
    const QString& detail() const { return m_detail; }
    QByteArray takeBody() { return std::move(m_body); }

    // The longest line of the header, a chunk size or a trailer, and the longest header.
    static constexpr qsizetype kMaxLine = 16 * 1024;
    static constexpr qsizetype kMaxHead = 64 * 1024;

private:
    enum class Framing { Length, Chunked, UntilClose };

    void fail(HttpOutcome outcome, const QString& detail);
    qsizetype unread() const { return m_buf.size() - m_read; }
    bool takeLine(QByteArray& line);
    bool readHead();
    bool readStatusLine(const QByteArray& line);
    QList<QByteArray> fieldValues(const char* name) const;
    bool startBody();
    bool takeBody(qint64 n);
    bool readBody();
    bool readChunked();

    qint64 m_maxBody;
    State m_state = State::Head;
    HttpOutcome m_failure = HttpOutcome::OtherFailure;
    QString m_detail;
    QByteArray m_buf;        // bytes fed, of which the first m_read are read
    qsizetype m_read = 0;
    qsizetype m_headSize = 0;
    int m_status = 0;
    bool m_headDone = false;
    QList<QPair<QByteArray, QByteArray>> m_fields;
    Framing m_framing = Framing::UntilClose;
    qint64 m_lengthLeft = 0;
    qint64 m_chunkLeft = -1; // -1: a size line comes next
    bool m_chunkEndPending = false;
    bool m_inTrailer = false;
    QByteArray m_body;
};
