#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <string>

// A server on 127.0.0.1 that answers each connection by a script: once the request's empty
// line has arrived, it sends the pieces one event-loop turn apart, then closes, stalls
// (keeps the connection open silently) or streams without end.
class ScriptedHttpServer : public QObject
{
public:
    enum class After { Close, Stall, Endless };

    explicit ScriptedHttpServer(QList<QByteArray> pieces = {}, After after = After::Close)
        : m_pieces(std::move(pieces)), m_after(after)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onRequestData(s); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> requests; // each request as received, up to and with its empty line
    qint64 bytesSent = 0;

    // A port on 127.0.0.1 on which nothing listens.
    static quint16 closedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 p = s.serverPort();
        s.close();
        return p;
    }

private:
    void onRequestData(QTcpSocket* s)
    {
        m_buffer[s] += s->readAll();
        if (!m_buffer[s].contains("\r\n\r\n") || m_started.contains(s))
            return;
        m_started.append(s);
        requests.append(m_buffer[s]);
        sendNext(s, 0);
    }

    void sendNext(QPointer<QTcpSocket> s, qsizetype i)
    {
        if (!s || s->state() != QAbstractSocket::ConnectedState)
            return;
        if (i < m_pieces.size()) {
            bytesSent += s->write(m_pieces[i]);
            s->flush();
            QTimer::singleShot(5, this, [this, s, i] { sendNext(s, i + 1); });
            return;
        }
        switch (m_after) {
        case After::Close:
            s->disconnectFromHost();
            break;
        case After::Stall:
            break;
        case After::Endless:
            bytesSent += s->write(QByteArray(4096, 'x'));
            QTimer::singleShot(1, this, [this, s, i] { sendNext(s, i); });
            break;
        }
    }

    QTcpServer m_server;
    QList<QByteArray> m_pieces;
    After m_after;
    QHash<QTcpSocket*, QByteArray> m_buffer;
    QList<QTcpSocket*> m_started;
};

// The whole request the program sends for the version file to this server: request line,
// Host, User-Agent and the empty line, nothing else.
inline std::string versionFileRequest(quint16 port, const QByteArray& userAgent)
{
    return ("GET /version_checking/versions.txt HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"
            "User-Agent: " + userAgent + "\r\n"
            "\r\n").toStdString();
}

// Runs the event loop until `done` holds, at most a generous safety limit (a hung exchange
// fails the test instead of hanging it).
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}
