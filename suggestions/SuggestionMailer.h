#pragma once
#include "platform/MailCommand.h"
#include "suggestions/SuggestionComposer.h"

// Hands a composed suggestion to the mail command and says what to tell the user when it
// did not go out.
namespace SuggestionMailer {

struct Report
{
    bool sent = false;
    QString heading;     // empty when sent
    QString explanation;
};

Report send(MailCommand& mail, const SuggestionMessage& message);
// The report for a mail command result.
Report reportFor(const MailCommand::Result& result);

} // namespace SuggestionMailer
