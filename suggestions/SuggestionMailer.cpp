/*
 * Hands a composed message to the mail command and turns the command's result into a report for
 * the user. A failure report has a heading and an explanation built from a localized reason, the
 * command name, any error output and the note that the text was kept.
 */
#include "suggestions/SuggestionMailer.h"

#include "suggestions/SuggestionTexts.h"

namespace SuggestionMailer {

namespace {
// The text with its first "%" + key replaced by value.
QString fill(QString text, const QString& key, const QString& value)
{
    const qsizetype at = text.indexOf(QLatin1Char('%') + key);
    // Only the first occurrence is replaced; a text without the key comes back unchanged.
    if (at >= 0)
        text.replace(at, key.size() + 1, value);
    return text;
}
} // namespace

void send(MailCommand& mail, const SuggestionMessage& message, QObject* context, std::function<void(const Report&)> done)
{
    mail.send(message.subject, message.recipient, message.mailInput(), context,
              [done = std::move(done)](const MailCommand::Result& result) { done(reportFor(result)); });
}

Report reportFor(const MailCommand::Result& result)
{
    Report r;
    if (result.ok()) {
        r.sent = true;
        return r;
    }
    using S = MailCommand::Result::Status;
    QString why;
    switch (result.status) {
    case S::NotFound:
        why = SuggestionTexts::kSuggestionMailMissingTEXT();
        break;
    case S::NotStarted:
        why = SuggestionTexts::kSuggestionMailNotStartedTEXT();
        break;
    case S::TimedOut:
        why = SuggestionTexts::kSuggestionMailTimeoutTEXT();
        break;
    default:
        // Every status not listed above uses the exit-status text, so for exit code 2 "%d" becomes
        // "2".
        why = fill(SuggestionTexts::kSuggestionMailFailedTEXT(), QStringLiteral("d"), QString::number(result.exitCode));
        break;
    }
    // This runs after the "%d" fill, so a command name that contains "%d" is not touched by it.
    why = fill(why, QStringLiteral("c"), result.command);
    if (!result.errorOutput.isEmpty())
        why += QLatin1Char('\r') + result.errorOutput;
    r.heading = SuggestionTexts::kSuggestionNotSentTEXT();
    r.explanation = why + QLatin1Char('\r') + SuggestionTexts::kSuggestionKeptTEXT();
    return r;
}

} // namespace SuggestionMailer
