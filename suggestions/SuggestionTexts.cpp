/*
 * Each function returns one interface message by looking up "Locales." plus its own name through
 * the Localizer. The English text, written as UTF-8, is the default. The "%c" and "%d"
 * placeholders stay in the returned text for SuggestionMailer to fill.
 */
#include "suggestions/SuggestionTexts.h"

#include "platform/Localizer.h"

namespace SuggestionTexts {
namespace {
QString text(const char* name, const char* english)
{
    // The key is Latin-1, but the default is decoded as UTF-8 so that its non-ASCII characters are
    // kept.
    return Localizer::lookup(QLatin1String("Locales.") + QLatin1String(name), QString::fromUtf8(english));
}
} // namespace

QString kSuggestionNotSentTEXT()
{
    return text("kSuggestionNotSentTEXT", "Your suggestion could not be sent.");
}
QString kSuggestionRecipientErrorTEXT()
{
    return text("kSuggestionRecipientErrorTEXT", "The publisher's site did not give a valid address for suggestions.");
}
QString kSuggestionRecipientTimeoutTEXT()
{
    return text("kSuggestionRecipientTimeoutTEXT", "The publisher's site did not answer in time.");
}
QString kSuggestionMailMissingTEXT()
{
    // Only the first "%c" is replaced, so a translation without it shows no command name.
    return text("kSuggestionMailMissingTEXT", "The command \xE2\x80\x9C%c\xE2\x80\x9D is not installed on this computer.");
}
QString kSuggestionMailNotStartedTEXT()
{
    return text("kSuggestionMailNotStartedTEXT", "The command \xE2\x80\x9C%c\xE2\x80\x9D could not be started.");
}
QString kSuggestionMailFailedTEXT()
{
    // This text carries two placeholders, and the mailer fills "%d" before "%c".
    return text("kSuggestionMailFailedTEXT", "The command \xE2\x80\x9C%c\xE2\x80\x9D ended with status %d.");
}
QString kSuggestionMailTimeoutTEXT()
{
    return text("kSuggestionMailTimeoutTEXT", "The command \xE2\x80\x9C%c\xE2\x80\x9D did not finish in time.");
}
QString kSuggestionSendingTEXT()
{
    return text("kSuggestionSendingTEXT", "Sending\xE2\x80\xA6");
}
QString kSuggestionQuitUnsentTEXT()
{
    return text("kSuggestionQuitUnsentTEXT",
                "Your suggestion was not sent: the program was quit before mail had finished sending it.");
}
QString kSuggestionKeptTEXT()
{
    return text("kSuggestionKeptTEXT", "The window keeps your text, so you can try again later.");
}
} // namespace SuggestionTexts
