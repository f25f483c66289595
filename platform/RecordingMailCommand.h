#pragma once
#include "platform/MailCommand.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Mail sender for tests: records every message and answers with a preset result on the next
// turn of the event loop, or, with holdReplies, only when the test calls finish().
class RecordingMailCommand : public MailCommand
{
public:
    struct Message
    {
        QString subject;
        QString recipient;
        QByteArray body;
    };

    void send(const QString& subject, const QString& recipient, const QByteArray& body, QObject* context,
              Completion done) override
    {
        messages.append({subject, recipient, body});
        m_pending.append({context, context != nullptr, std::move(done), false});
        if (!holdReplies) {
            const qsizetype index = m_pending.size() - 1;
            QTimer::singleShot(0, &m_guard, [this, index] { finish(index); });
        }
    }

    // Answers message `index` with `result` (once; dropped when its context has gone).
    void finish(qsizetype index)
    {
        Pending& p = m_pending[index];
        if (p.finished || (p.hadContext && !p.context))
            return;
        p.finished = true;
        Result r = result;
        if (r.command.isEmpty())
            r.command = QStringLiteral("mail");
        p.done(r);
    }
    // Whether message `index` is still waiting for its answer (its context alive).
    bool waiting(qsizetype index) const
    {
        const Pending& p = m_pending[index];
        return !p.finished && (!p.hadContext || p.context);
    }

    QList<Message> messages;
    Result result{Result::Status::Sent, 0, QString(), QString()};
    bool holdReplies = false;

private:
    struct Pending
    {
        QPointer<QObject> context;
        bool hadContext = false;
        Completion done;
        bool finished = false;
    };
    QList<Pending> m_pending;
    QObject m_guard; // answers still queued go with the recorder
};
