#pragma once
#include "platform/MailCommand.h"
#include <QList>

// Mail sender for tests: records every message and answers with a preset result.
class RecordingMailCommand : public MailCommand
{
public:
    struct Message
    {
        QString subject;
        QString recipient;
        QByteArray body;
    };

    Result send(const QString& subject, const QString& recipient, const QByteArray& body) override
    {
        messages.append({subject, recipient, body});
        Result r = result;
        if (r.command.isEmpty())
            r.command = QStringLiteral("mail");
        return r;
    }

    QList<Message> messages;
    Result result{Result::Status::Sent, 0, QString(), QString()};
};
