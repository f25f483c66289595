#include "platform/MailCommand.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {
MailCommand* s_installed = nullptr;
constexpr qint64 kErrorOutputMax = 4096;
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

MailCommand::Result SystemMailCommand::send(const QString& subject, const QString& recipient, const QByteArray& body)
{
    Result r;
    r.command = m_program;
    const QString path = QStandardPaths::findExecutable(m_program);
    if (path.isEmpty()) {
        r.status = Result::Status::NotFound;
        return r;
    }

    QProcess p;
    p.setProgram(path);
    p.setArguments(arguments(subject, recipient));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QIODevice::ReadWrite);
    if (!p.waitForStarted(m_timeoutMs)) {
        r.status = p.error() == QProcess::FailedToStart ? Result::Status::NotFound : Result::Status::Failed;
        return r;
    }
    qint64 written = 0;
    while (written < body.size()) {
        const qint64 n = p.write(body.constData() + written, body.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(m_timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        r.status = Result::Status::TimedOut;
        return r;
    }
    r.errorOutput = QString::fromLocal8Bit(p.readAllStandardError().left(kErrorOutputMax)).trimmed();
    if (p.exitStatus() != QProcess::NormalExit) {
        r.status = Result::Status::Failed;
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = written == body.size() && r.exitCode == 0 ? Result::Status::Sent : Result::Status::Failed;
    return r;
}
