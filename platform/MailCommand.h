#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The system's mail command (bsd-mailx interface), run without a shell:
//   mail -s <subject> -- <recipient>
// with the body on its standard input. The default sender runs the command found on PATH;
// tests install a RecordingMailCommand through setInstance.
class MailCommand
{
public:
    struct Result
    {
        enum class Status { Sent, NotFound, Failed, TimedOut };
        Status status = Status::Failed;
        int exitCode = -1;     // exit status of mail when it ran to its end
        QString command;       // the command name that was run (or looked for)
        QString errorOutput;   // the start of what mail wrote to its error output
        bool ok() const { return status == Status::Sent; }
    };

    virtual ~MailCommand() = default;
    // Hands one message to the mail command and waits until it has ended or timed out.
    virtual Result send(const QString& subject, const QString& recipient, const QByteArray& body) = 0;

    // The current sender (the system command unless a test installed another).
    static MailCommand& instance();
    // Installs a sender (not owned); nullptr restores the system command. Returns the previous one.
    static MailCommand* setInstance(MailCommand* sender);
};

// Runs the named command from PATH. The arguments and the body go to the process as they
// are: nothing is interpreted by a shell.
class SystemMailCommand : public MailCommand
{
public:
    explicit SystemMailCommand(QString program = QStringLiteral("mail"), int timeoutMs = 60000);
    Result send(const QString& subject, const QString& recipient, const QByteArray& body) override;

    // The argument vector for one message.
    static QStringList arguments(const QString& subject, const QString& recipient);

private:
    QString m_program;
    int m_timeoutMs;
};
