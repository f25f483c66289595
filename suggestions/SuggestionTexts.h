#pragma once
#include <QString>

// Messages of the suggestion windows when a suggestion cannot be sent. Looked up like the
// other interface texts ("Locales." + name), English by default.
namespace SuggestionTexts {
QString kSuggestionNotSentTEXT();          // heading of every failure
QString kSuggestionRecipientErrorTEXT();   // the version file named no usable recipient
QString kSuggestionRecipientTimeoutTEXT(); // the publisher's server did not answer in time
QString kSuggestionMailMissingTEXT();      // "%c": the command name
QString kSuggestionMailNotStartedTEXT();   // "%c": the command name (installed, but it could not start)
QString kSuggestionMailFailedTEXT();       // "%c": the command name, "%d": its exit status
QString kSuggestionMailTimeoutTEXT();      // "%c": the command name
QString kSuggestionKeptTEXT();             // the window keeps the text
QString kSuggestionSendingTEXT();          // shown while a suggestion is being sent
QString kSuggestionQuitUnsentTEXT();       // on the terminal: the program ended before mail did
} // namespace SuggestionTexts
