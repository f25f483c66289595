#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// The system's mail command (bsd-mailx interface), run without a shell:
//   mail -s <subject> -- <recipient>
// with the body on its standard input. The default sender runs the command found on PATH;
// tests install a RecordingMailCommand through setInstance.
class MailCommand
{
public:
    struct Result
    {
        // NotFound: no such command; NotStarted: the command is there but could not be
        // started (errorOutput says why).
        enum class Status { Sent, NotFound, NotStarted, Failed, TimedOut };
        Status status = Status::Failed;
        int exitCode = -1;     // exit status of mail when it ran to its end
        QString command;       // the command name that was run (or looked for)
        QString errorOutput;   // the start of what mail wrote to its error output
        bool ok() const { return status == Status::Sent; }
    };
    using Completion = std::function<void(const Result&)>;

    virtual ~MailCommand() = default;
    // Starts handing one message to the mail command and returns at once: the event loop
    // goes on while mail runs. `done` runs exactly once, later, on the event loop (never
    // inside send()), when mail has ended, could not start or outlived its time limit (it is
    // then killed). Destroying `context` first ends mail (killed when still running) and
    // `done` never runs.
    virtual void send(const QString& subject, const QString& recipient, const QByteArray& body, QObject* context,
                      Completion done) = 0;

    // The current sender (the system command unless a test installed another).
    static MailCommand& instance();
    // Installs a sender (not owned); nullptr restores the system command. Returns the previous one.
    static MailCommand* setInstance(MailCommand* sender);
};

// Runs the named command (from PATH, or a path). The arguments and the body go to the
// process as they are: nothing is interpreted by a shell. The command runs in a process
// group of its own, which is killed when the run ends (reported, timed out or dropped), so
// nothing it started stays behind.
class SystemMailCommand : public MailCommand
{
public:
    explicit SystemMailCommand(QString program = QStringLiteral("mail"), int timeoutMs = kTimeoutMs);
    void send(const QString& subject, const QString& recipient, const QByteArray& body, QObject* context,
              Completion done) override;

    // The argument vector for one message.
    static QStringList arguments(const QString& subject, const QString& recipient);

    // How long mail may run before it is killed and the send reported as timed out.
    static constexpr int kTimeoutMs = 60000;

private:
    QString m_program;
    int m_timeoutMs;
};
