/*
 * Checks the helpers behind entry suggestions without any window or event loop. The composer turns
 * a new or modified entry into a subject, a recipient and a body whose lines end in CR.
 * `mailInput` turns that body into LF-ended UTF-8 bytes for the mail command. The remaining checks
 * cover the form's labels and dictionary rows, the example entry chosen per dictionary, the
 * unfound-words list kept on a shared stored array, and the report the mailer gives for each mail
 * command status. Expected strings are the exact text produced, so any change to a format must
 * update them.
 */
#include "suggestions/ExampleEntries.h"
#include "suggestions/SuggestionComposer.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/SuggestionMailer.h"
#include "suggestions/UnfoundWordsList.h"
#include "settings/PrefStringArray.h"

#include <gtest/gtest.h>

namespace {

// The composer and form helpers separate lines inside their texts with CR; tests join items with
// it or count it.
const QString CR = QStringLiteral("\r");

// The translation's LF splits it into one line per part in the appearance section, and into parts
// joined by "; " in the tab-separated line (word, translation, keys). The subject is a fixed
// prefix, the code's letters in capitals, " - " and the dictionary name.
TEST(SuggestionComposer, NewEntryMessageExactly)
{
    const NewEntrySuggestion s{QStringLiteral("apple"), QStringLiteral("mela\npomo"), QStringLiteral("apples"),
                               QStringLiteral("American Slang")};
    // The code argument "je902" becomes "JE" in the subject; the recipient is passed through
    // unchanged when it holds no line ends.
    const SuggestionMessage m = SuggestionComposer::newEntryMessage(s, QStringLiteral("je902"),
                                                                    QStringLiteral("words@example.org"));
    EXPECT_EQ(m.subject, QStringLiteral("Entry Suggestion for JE - American Slang"));
    EXPECT_EQ(m.recipient, QStringLiteral("words@example.org"));
    EXPECT_EQ(m.body, QStringLiteral("---------- ENTRY APPEAREANCE: ------------\r"
                                     "\r"
                                     "apple\r"
                                     "mela\r"
                                     "pomo\r"
                                     "\r"
                                     "Keys: apples\r"
                                     "\r"
                                     "---------- TAB-SEPARATED ENTRY: ----------\r"
                                     "\r"
                                     "apple\tmela; pomo\tapples\r"));
}

TEST(SuggestionComposer, MailGetsLineFeedLineEnds)
{
    // The body's lines end in CR; mail and the mail servers take lines ending in LF, one each.
    const NewEntrySuggestion s{QStringLiteral("apple"), QStringLiteral("mela\r\npomo"), QStringLiteral("k"),
                               QStringLiteral("Main Dictionary")};
    // The translation uses CRLF here, yet the expected text has no empty line between the two
    // parts, so CRLF counts as one line end.
    const SuggestionMessage m = SuggestionComposer::newEntryMessage(s, QStringLiteral("je902"), QStringLiteral("x@y"));
    // `mailInput` works on the body only; subject and recipient travel separately.
    const QByteArray input = m.mailInput();
    // No CR may remain, not even as part of a CRLF pair.
    EXPECT_FALSE(input.contains('\r')) << input.toStdString();
    EXPECT_EQ(input, QByteArray("---------- ENTRY APPEAREANCE: ------------\n"
                                "\n"
                                "apple\n"
                                "mela\n"
                                "pomo\n"
                                "\n"
                                "Keys: k\n"
                                "\n"
                                "---------- TAB-SEPARATED ENTRY: ----------\n"
                                "\n"
                                "apple\tmela; pomo\tk\n"));
    // Text in other scripts passes unchanged, in UTF-8.
    const SuggestionMessage j{QStringLiteral("s"), QStringLiteral("r"), QString::fromUtf8("\xE6\x97\xA5\r\xE6\x9C\xAC\r")};
    // Non-ASCII text is encoded as UTF-8 with its bytes unchanged, and only its CRs become LFs.
    EXPECT_EQ(j.mailInput(), QByteArray("\xE6\x97\xA5\n\xE6\x9C\xAC\n"));
    // The last line ends in LF even when the body's does not.
    EXPECT_EQ((SuggestionMessage{QString(), QString(), QStringLiteral("a\rb")}.mailInput()), QByteArray("a\nb\n"));
}

// Old and new entries each get a block of word, translation lines and keys, then a MODIFIES
// section of yes/no flags. The old translation uses CR and the new one mixes CRLF and LF, yet only
// the added third line makes Translation "yes".
TEST(SuggestionComposer, ModifyEntryMessageExactly)
{
    const ModifyEntrySuggestion s{QStringLiteral("ringo"), QStringLiteral("apple\rapple tree"), QStringLiteral("k"),
                                  QStringLiteral("ringo"), QStringLiteral("apple\r\napple tree\nfruit"), QStringLiteral("k"),
                                  QStringLiteral("Main Dictionary")};
    const SuggestionMessage m = SuggestionComposer::modifyEntryMessage(s, QStringLiteral("je902"), QStringLiteral("x@y"));
    EXPECT_EQ(m.subject, QStringLiteral("Entry Modify for JE - Main Dictionary"));
    EXPECT_EQ(m.body, QStringLiteral("---------- ENTRY APPEAREANCE: ------------\r"
                                     "\r"
                                     "OLD:\r"
                                     "ringo\r"
                                     "apple\r"
                                     "apple tree\r"
                                     "Keys: k\r"
                                     "\r"
                                     "NEW:\r"
                                     "ringo\r"
                                     "apple\r"
                                     "apple tree\r"
                                     "fruit\r"
                                     "Keys: k\r"
                                     "\r"
                                     "---------------- MODIFIES: ----------------\r"
                                     "\r"
                                     "Word: no\r"
                                     "Translation: yes\r"
                                     "Keys: no\r"
                                     "\r"
                                     "---------- TAB-SEPARATED ENTRY: ----------\r"
                                     "\r"
                                     "OLD:\r"
                                     "ringo\tapple; apple tree\tk\r"
                                     "\r"
                                     "NEW:\r"
                                     "ringo\tapple; apple tree; fruit\tk\r"));
}

// Each case edits one field against the old entry w / "a\rb" / k. Case 1 differs only in line-end
// style, so nothing counts as changed. Case 2 changes the word. Case 3 changes the second
// translation line. Case 4 uses U+2029 as a line end, which still matches "a\rb", and replaces "k"
// with empty keys, so only Keys is "yes".
TEST(SuggestionComposer, ChangeFlagsFollowTheEditedFields)
{
    struct Case
    {
        QString word, translation, keys; // the new values; old: w, "a\rb", k
        const char* flags;
    };
    const Case cases[] = {
        {QStringLiteral("w"), QStringLiteral("a\nb"), QStringLiteral("k"), "Word: no\rTranslation: no\rKeys: no\r"},
        {QStringLiteral("w2"), QStringLiteral("a\r\nb"), QStringLiteral("k"), "Word: yes\rTranslation: no\rKeys: no\r"},
        {QStringLiteral("w"), QStringLiteral("a\nc"), QStringLiteral("k"), "Word: no\rTranslation: yes\rKeys: no\r"},
        {QStringLiteral("w"), QString::fromUtf16(u"a\u2029b"), QString(), "Word: no\rTranslation: no\rKeys: yes\r"},
    };
    for (const Case& c : cases) {
        const ModifyEntrySuggestion s{QStringLiteral("w"), QStringLiteral("a\rb"), QStringLiteral("k"), c.word,
                                      c.translation, c.keys, QString()};
        // An empty recipient and an empty dictionary are accepted; only the body is inspected
        // here.
        const QString body = SuggestionComposer::modifyEntryMessage(s, QStringLiteral("je902"), QString()).body;
        // `contains` is used because only the flags block of the body is under test.
        EXPECT_TRUE(body.contains(QLatin1String(c.flags))) << body.toStdString();
    }
}

TEST(SuggestionComposer, EdgesOfTheFields)
{
    // A trailing line end ends the joined translation in "; "; empty keys end the tab line in a tab.
    const NewEntrySuggestion s{QStringLiteral("w"), QStringLiteral("t\n"), QString(), QString()};
    const SuggestionMessage m = SuggestionComposer::newEntryMessage(s, QStringLiteral("eg105"), QStringLiteral("a@b"));
    // "eg105" gives "EG"; an empty dictionary still leaves the " - " separator, so the subject
    // ends in a space.
    EXPECT_EQ(m.subject, QStringLiteral("Entry Suggestion for EG - "));
    EXPECT_TRUE(m.body.endsWith(QStringLiteral("w\tt; \t\r")));
    // An empty keys field still writes its "Keys: " line, keeping the section's line count fixed.
    EXPECT_TRUE(m.body.contains(QStringLiteral("\rKeys: \r")));
}

TEST(SuggestionComposer, SubjectAndRecipientHoldNoLineEnds)
{
    // Line ends in a dictionary name or the recipient would start a new header line of the mail.
    struct Case
    {
        // `subjectTail` is what must follow the fixed prefix; `cleanRecipient` is the recipient
        // with every line end removed.
        QString dictionary, recipient, subjectTail, cleanRecipient;
    };
    // Line ends of every kind are removed without putting a space in their place: lone CR, lone
    // LF, a trailing LF, runs of CRLF, U+2028 and U+2029. In the third case the text after the
    // CRLF is kept but joins the same line, so it ends up inside the one recipient value instead
    // of starting a header line.
    const Case cases[] = {
        {QStringLiteral("American\rSlang"), QStringLiteral("a@b\r"), QStringLiteral("AmericanSlang"), QStringLiteral("a@b")},
        {QStringLiteral("American\nSlang\n"), QStringLiteral("a\n@b"), QStringLiteral("AmericanSlang"), QStringLiteral("a@b")},
        {QStringLiteral("\r\nAmerican\r\n\r\nSlang"), QStringLiteral("a@b\r\nBcc: c@d"), QStringLiteral("AmericanSlang"),
         QStringLiteral("a@bBcc: c@d")},
        {QString::fromUtf16(u"American\u2028Slang\u2029"), QStringLiteral("a@b"), QStringLiteral("AmericanSlang"),
         QStringLiteral("a@b")},
    };
    for (const Case& c : cases) {
        // The new-entry suggestion is built in place with an empty keys field; only its dictionary
        // varies.
        const SuggestionMessage n = SuggestionComposer::newEntryMessage({QStringLiteral("w"), QStringLiteral("t"), QString(), c.dictionary},
                                                                        QStringLiteral("je902"), c.recipient);
        EXPECT_EQ(n.subject.toStdString(), ("Entry Suggestion for JE - " + c.subjectTail).toStdString());
        EXPECT_EQ(n.recipient.toStdString(), c.cleanRecipient.toStdString());
        // A default-constructed modify suggestion with only its dictionary set shows that both
        // builders clean subject and recipient in the same way.
        ModifyEntrySuggestion s;
        s.dictionary = c.dictionary;
        const SuggestionMessage m = SuggestionComposer::modifyEntryMessage(s, QStringLiteral("je902"), c.recipient);
        EXPECT_EQ(m.subject.toStdString(), ("Entry Modify for JE - " + c.subjectTail).toStdString());
        EXPECT_EQ(m.recipient.toStdString(), c.cleanRecipient.toStdString());
    }
}

// Fourteen items are given so that more than twelve are present; each label holds three items
// joined by CR, and label 3 ends at a12.
TEST(SuggestionForm, AbbreviationLabelsShowTwelveItemsThreeEach)
{
    QStringList items;
    for (int i = 1; i <= 14; ++i)
        items << QStringLiteral("a%1").arg(i);
    auto labels = SuggestionForm::abbreviationLabels(items.join(CR));
    EXPECT_EQ(labels[0], QStringLiteral("a1\ra2\ra3"));
    EXPECT_EQ(labels[3], QStringLiteral("a10\ra11\ra12"));
    // With five items the missing sixth slot is an empty string whose CR separator stays, and a
    // label with no items is just two CRs. Every label therefore holds exactly two CRs whatever
    // the list's length.
    labels = SuggestionForm::abbreviationLabels(QStringLiteral("a1\ra2\ra3\ra4\ra5"));
    EXPECT_EQ(labels[1], QStringLiteral("a4\ra5\r"));
    EXPECT_EQ(labels[2], QStringLiteral("\r\r"));
    // The list's text file may end its lines with line feeds.
    for (const char* separator : {"\n", "\r\n"}) {
        // Input split by LF or CRLF gives the same labels, always rebuilt with CR.
        labels = SuggestionForm::abbreviationLabels(items.join(QLatin1String(separator)));
        EXPECT_EQ(labels[0], QStringLiteral("a1\ra2\ra3")) << separator;
        EXPECT_EQ(labels[3], QStringLiteral("a10\ra11\ra12")) << separator;
    }
}

// The translation label is chosen from the code argument. `dictionaryRows` pairs names with ids by
// position and turns a "-" name into a separator row; the separator's id is not checked.
TEST(SuggestionForm, TranslationLabelAndDictionaryRows)
{
    EXPECT_EQ(SuggestionForm::translationLabel(QStringLiteral("je902")), QStringLiteral("Italian translation:"));
    EXPECT_EQ(SuggestionForm::translationLabel(QStringLiteral("eg105")), QStringLiteral("German translation:"));
    EXPECT_EQ(SuggestionForm::translationLabel(QStringLiteral("es105")), QStringLiteral("Spanish translation:"));
    const auto rows = SuggestionForm::dictionaryRows({QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("B")},
                                                     {3, 4, 7});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0].separator);
    EXPECT_EQ(rows[0].id, 3);
    EXPECT_TRUE(rows[1].separator);
    EXPECT_EQ(rows[2].name, QStringLiteral("B"));
    EXPECT_EQ(rows[2].id, 7);
}

TEST(ExampleEntries, PickedByDictionaryName)
{
    // Lookups go by the exact dictionary name; each call returns a fresh entry value.
    EXPECT_EQ(ExampleEntries::forDictionary(QStringLiteral("Main Dictionary")).keys, QStringLiteral("backs posteriori"));
    // The main dictionary's example translation holds four CR line ends.
    EXPECT_EQ(ExampleEntries::forDictionary(QStringLiteral("Main Dictionary")).translation.count(CR), 4);
    EXPECT_EQ(ExampleEntries::forDictionary(QStringLiteral("Phrase Book")).word,
              QStringLiteral("A first-class compartment"));
    // An example may have empty keys while its word and translation are set.
    EXPECT_TRUE(ExampleEntries::forDictionary(QStringLiteral("Phrase Book")).keys.isEmpty());
    EXPECT_EQ(ExampleEntries::forDictionary(QStringLiteral("Internet Words")).word, QStringLiteral("LLAP"));
    // A name that differs only in letter case matches nothing, so the match is case-sensitive; an
    // unmatched name gives an entry whose three fields are all empty.
    const ExampleEntry none = ExampleEntries::forDictionary(QStringLiteral("american slang"));
    EXPECT_TRUE(none.word.isEmpty() && none.translation.isEmpty() && none.keys.isEmpty());
}

// The list works on the shared `PrefStringArray` itself rather than on its own copy, so `clear`
// empties the stored array and the emptied list is what gets stored. `countLabel` is static and
// formats a count as "<n> items", including zero. A null store gives a count of 0.
TEST(UnfoundWordsList, ListsAndClearsTheStoredWords)
{
    auto stored = std::make_shared<PrefStringArray>();
    stored->arr = {QStringLiteral("kaki"), QStringLiteral("nashi"), QStringLiteral("momo")};
    UnfoundWordsList list(stored);
    EXPECT_EQ(list.words(), stored->arr);
    EXPECT_EQ(UnfoundWordsList::countLabel(list.count()), QStringLiteral("3 items"));
    list.clear();
    EXPECT_TRUE(stored->arr.isEmpty()) << "the stored list itself must empty, so quitting stores it empty";
    EXPECT_EQ(UnfoundWordsList::countLabel(list.count()), QStringLiteral("0 items"));
    EXPECT_EQ(UnfoundWordsList(nullptr).count(), 0);
}

// `reportFor` maps a mail result to a report of sent flag, heading and explanation. The result
// holds status, exit status (-1 where there is none), command name and the system's reason.
// NotFound quotes the command name, Failed states the exit status, and only Sent sets `sent`.
TEST(SuggestionMailer, FailuresNameTheCommandAndKeepTheText)
{
    using S = MailCommand::Result::Status;
    const SuggestionMailer::Report missing = SuggestionMailer::reportFor({S::NotFound, -1, QStringLiteral("mail"), {}});
    EXPECT_FALSE(missing.sent);
    EXPECT_TRUE(missing.explanation.contains(QString::fromUtf8("\xE2\x80\x9Cmail\xE2\x80\x9D"))) << missing.explanation.toStdString();
    const SuggestionMailer::Report failed = SuggestionMailer::reportFor({S::Failed, 75, QStringLiteral("mail"), {}});
    EXPECT_TRUE(failed.explanation.contains(QStringLiteral("status 75")));
    EXPECT_FALSE(failed.heading.isEmpty());
    EXPECT_TRUE(SuggestionMailer::reportFor({S::Sent, 0, QStringLiteral("mail"), {}}).sent);
    // Installed but not started: said as such, with the system's reason.
    const SuggestionMailer::Report notStarted =
        SuggestionMailer::reportFor({S::NotStarted, -1, QStringLiteral("mail"), QStringLiteral("execve: Argument list too long")});
    EXPECT_FALSE(notStarted.sent);
    // NotStarted gives an exact three-line explanation joined by CR: the command could not be
    // started, the system's reason verbatim, and a note that the text is kept for another try.
    EXPECT_EQ(notStarted.explanation, QString::fromUtf8("The command \xE2\x80\x9Cmail\xE2\x80\x9D could not be started.\r"
                                                        "execve: Argument list too long\r"
                                                        "The window keeps your text, so you can try again later."));
}

} // namespace
