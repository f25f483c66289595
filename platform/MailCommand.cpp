#include "platform/MailCommand.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
MailCommand* s_installed = nullptr;
constexpr qint64 kErrorOutputMax = 4096;

// One run of the mail command: the process, its time limit and the completion. It belongs
// to the application object and deletes itself once it has reported; the caller's context
// going away first kills mail's process group and drops the report.
class MailRun : public QObject
{
public:
    MailRun(QObject* context, const QString& path, const QStringList& arguments, const QByteArray& body, int timeoutMs,
            MailCommand::Result result, MailCommand::Completion done)
        : QObject(QCoreApplication::instance()), m_context(context), m_hasContext(context != nullptr), m_body(body),
          m_result(std::move(result)), m_done(std::move(done))
    {
        if (context)
            connect(context, &QObject::destroyed, this, [this] {
                m_reported = true;
                stop();
            });
        m_process.setProgram(path);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // A group of its own, so that a kill reaches whatever mail has started.
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        connect(&m_process, &QProcess::started, this, &MailRun::onStarted);
        connect(&m_process, &QProcess::bytesWritten, this, [this](qint64 n) { m_written += n; });
        connect(&m_process, &QProcess::readyReadStandardError, this, &MailRun::readErrorOutput);
        connect(&m_process, &QProcess::finished, this, &MailRun::onFinished);
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // The command was found: it is there but could not run (too long an argument list,
            // no permission, a broken interpreter...).
            if (error == QProcess::FailedToStart) {
                m_result.errorOutput = m_process.errorString();
                report(MailCommand::Result::Status::NotStarted);
            }
        });
        m_limit.setSingleShot(true);
        m_limit.setInterval(std::max(1, timeoutMs));
        connect(&m_limit, &QTimer::timeout, this, [this] { report(MailCommand::Result::Status::TimedOut); });
        m_limit.start();
        // Started from the event loop, so that even a failure to start is reported after send().
        QTimer::singleShot(0, this, [this] { start(); });
    }

    ~MailRun() override
    {
        m_process.disconnect(this);
        killGroup();
    }

private:
    void start()
    {
        m_process.start(QIODevice::ReadWrite);
        // The group is mail's own from here on, whether or not the child has made it yet, and
        // whether or not its start has been reported.
        m_pid = m_process.processId();
        if (m_pid > 0)
            ::setpgid(pid_t(m_pid), pid_t(m_pid));
    }

    void onStarted()
    {
        m_process.write(m_body);
        m_process.closeWriteChannel();
    }

    void readErrorOutput()
    {
        const QByteArray more = m_process.readAllStandardError();
        m_errorOutput += more.left(std::max<qint64>(0, kErrorOutputMax - m_errorOutput.size()));
    }

    void onFinished(int exitCode, QProcess::ExitStatus exitStatus)
    {
        readErrorOutput();
        m_result.errorOutput = QString::fromLocal8Bit(m_errorOutput).trimmed();
        if (exitStatus != QProcess::NormalExit) {
            report(MailCommand::Result::Status::Failed);
            return;
        }
        m_result.exitCode = exitCode;
        report(m_written == m_body.size() && exitCode == 0 ? MailCommand::Result::Status::Sent
                                                           : MailCommand::Result::Status::Failed);
    }

    // Kills mail and everything left in its group (mail may have ended, its children not),
    // and waits for mail to be gone.
    void killGroup()
    {
        if (m_pid > 0)
            ::kill(-pid_t(m_pid), SIGKILL);
        m_pid = 0;   // once: the number is not ours once the group is gone
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // No more events; mail killed when it still runs; deleted later.
    void stop()
    {
        m_limit.stop();
        m_process.disconnect(this);
        killGroup();
        deleteLater();
    }

    void report(MailCommand::Result::Status status)
    {
        if (m_reported)
            return;
        m_reported = true;
        m_result.status = status;
        stop();
        if (!m_hasContext || m_context)
            m_done(m_result);
    }

    QPointer<QObject> m_context;
    bool m_hasContext;
    QByteArray m_body;
    MailCommand::Result m_result;
    MailCommand::Completion m_done;
    QProcess m_process{this};
    QTimer m_limit{this};
    qint64 m_pid = 0;
    qint64 m_written = 0;
    QByteArray m_errorOutput;
    bool m_reported = false;
};
} // namespace

MailCommand& MailCommand::instance()
{
    static SystemMailCommand system;
    return s_installed ? *s_installed : system;
}

MailCommand* MailCommand::setInstance(MailCommand* sender)
{
    MailCommand* previous = s_installed;
    s_installed = sender;
    return previous;
}

SystemMailCommand::SystemMailCommand(QString program, int timeoutMs)
    : m_program(std::move(program)), m_timeoutMs(timeoutMs)
{
}

QStringList SystemMailCommand::arguments(const QString& subject, const QString& recipient)
{
    // "--" ends the options, so a recipient that begins with "-" stays a recipient.
    return {QStringLiteral("-s"), subject, QStringLiteral("--"), recipient};
}

void SystemMailCommand::send(const QString& subject, const QString& recipient, const QByteArray& body,
                             QObject* context, Completion done)
{
    Result r;
    r.command = m_program;
    const QString path = QStandardPaths::findExecutable(m_program);
    if (path.isEmpty()) {
        r.status = Result::Status::NotFound;
        auto report = [r, done = std::move(done)] { done(r); };
        if (context)
            QTimer::singleShot(0, context, std::move(report));
        else
            QTimer::singleShot(0, std::move(report));
        return;
    }
    new MailRun(context, path, arguments(subject, recipient), body, m_timeoutMs, r, std::move(done));
}
