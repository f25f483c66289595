#pragma once
#include "platform/HttpClient.h"

#include <QPointer>

// The system HttpClient: one HTTP/1.1 exchange over a plain TCP socket (no proxy), sending the
// request line, Host and User-Agent and nothing else; the reply is read by HttpReplyReader.
// Every request ends by its inactivity time-out or its deadline.
class TcpHttpClient : public HttpClient
{
public:
    void get(const HttpRequest& request, QObject* context, Completion done) override;

private:
    QPointer<QObject> m_owner;
};
