#pragma once
#include "platform/MailCommand.h"
#include "suggestions/SuggestionComposer.h"
#include <functional>

// Hands a composed suggestion to the mail command and says what to tell the user when it
// did not go out.
namespace SuggestionMailer {

struct Report
{
    bool sent = false;
    QString heading;     // empty when sent
    QString explanation;
};

// Hands the message to mail and returns at once; done runs with the report once mail has
// ended, unless context goes first (mail is then killed and nothing is reported).
void send(MailCommand& mail, const SuggestionMessage& message, QObject* context, std::function<void(const Report&)> done);
// The report for a mail command result.
Report reportFor(const MailCommand::Result& result);

} // namespace SuggestionMailer
