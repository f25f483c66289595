#include "suggestions/windows/SuggestionWindows.h"

#include "app/DesignFit.h"
#include "controls/Select_Clicked_Word.h"
#include "platform/Alerts.h"
#include "platform/MailCommand.h"
#include "settings/Locales.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/SuggestionMailer.h"
#include "suggestions/SuggestionTexts.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/ModifyEntryWD.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/UnfoundWD.h"

#include <QPushButton>
#include <QWidget>

SuggestionWindows::SuggestionWindows(SuggestionContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
}

SuggestionWindows::~SuggestionWindows()
{
    closeAll();
}

QRect SuggestionWindows::availableArea(const QPoint* point) const
{
    QPoint at;
    if (point)
        at = *point;
    else if (m_context.mainWindow)
        at = m_context.mainWindow->frameGeometry().center();
    return m_context.availableArea ? m_context.availableArea(at) : DesignFit::availableArea(at);
}

NewEntryWD* SuggestionWindows::newEntryWindow()
{
    if (!m_newEntry) {
        m_newEntry = new NewEntryWD(this);
        m_newEntry->Event_Open(); // shows the window
    }
    return m_newEntry;
}

ExampleWD* SuggestionWindows::exampleWindow()
{
    if (!m_example) {
        m_example = new ExampleWD(this);
        m_example->Event_Open();
        m_example->show();
    }
    return m_example;
}

UnfoundWD* SuggestionWindows::unfoundWindow()
{
    if (!m_unfound) {
        m_unfound = new UnfoundWD(this);
        m_unfound->Event_Open();
        m_unfound->show();
    }
    return m_unfound;
}

NewEntryWD* SuggestionWindows::openNewEntryWindow() const
{
    return m_newEntry;
}

ExampleWD* SuggestionWindows::openExampleWindow() const
{
    return m_example;
}

UnfoundWD* SuggestionWindows::openUnfoundWindow() const
{
    return m_unfound;
}

ModifyEntryWD* SuggestionWindows::openModifyEntrySheet() const
{
    return m_modify;
}

ModifyEntryWD* SuggestionWindows::modifyEntrySheet()
{
    if (!m_modify)
        m_modify = new ModifyEntryWD(this, m_context.mainWindow);
    return m_modify;
}

void SuggestionWindows::openModifySheet(const QString& headword, const QString& translation, const QString& keys,
                                        const QString& dictionary)
{
    ModifyEntryWD* sheet = modifyEntrySheet();
    sheet->open();
    sheet->setEntry(headword, translation, keys, dictionary);
}

void SuggestionWindows::followModifyLinks(Select_Clicked_Word* view)
{
    connect(view, &Select_Clicked_Word::modifyEntryRequested, this, &SuggestionWindows::openModifySheet);
}

void SuggestionWindows::closeAll()
{
    if (m_modify)
        m_modify->close();
    if (m_unfound)
        m_unfound->close();
    if (m_newEntry)
        m_newEntry->close();
    if (m_example)
        m_example->close();
}

void SuggestionWindows::submit(QWidget* window, QPushButton* submitButton, const QString& agentComment,
                               std::function<SuggestionMessage(const QString& recipient)> compose,
                               std::function<void()> sent)
{
    // A caution sign, or the question icon of the "not connected" alert.
    auto failed = [submitButton](const QString& heading, const QString& explanation, int alertType = 2) {
        if (submitButton)
            submitButton->setEnabled(true);
        Alerts::messageBox(heading, explanation, alertType, QStringLiteral("OK"));
    };
    if (!m_context.recipients) {
        failed(Locales::kMessageAlertSendEmail(), Locales::kExplanationAlertSendEmail(), Alerts::kQuestion);
        return;
    }
    // One lookup at a time per window.
    if (submitButton)
        submitButton->setEnabled(false);
    RecipientRequest request;
    request.productTag = m_context.productTag.toLower();
    request.language = m_context.language.toLower();
    request.userAgent = SuggestionForm::userAgent(m_context.applicationName, m_context.version, agentComment);
    m_context.recipients->lookUp(
        request, window,
        [this, failed, compose = std::move(compose), sent = std::move(sent)](const RecipientResult& result) {
            using S = RecipientResult::Status;
            switch (result.status) {
            case S::Found:
                break;
            case S::NoConnection:
                failed(Locales::kMessageAlertSendEmail(), Locales::kExplanationAlertSendEmail(), Alerts::kQuestion);
                return;
            case S::TimedOut:
                failed(SuggestionTexts::kSuggestionNotSentTEXT(), SuggestionTexts::kSuggestionRecipientTimeoutTEXT());
                return;
            default:
                failed(SuggestionTexts::kSuggestionNotSentTEXT(), SuggestionTexts::kSuggestionRecipientErrorTEXT());
                return;
            }
            // Checked here too: whatever the source, nothing but a plain local part is mailed to.
            if (!RecipientSource::isPlainLocalPart(result.localPart)) {
                failed(SuggestionTexts::kSuggestionNotSentTEXT(), SuggestionTexts::kSuggestionRecipientErrorTEXT());
                return;
            }
            const SuggestionMessage message =
                compose(SuggestionComposer::recipient(result.localPart, m_context.publisher.mailDomain));
            MailCommand& mail = m_context.mail ? *m_context.mail : MailCommand::instance();
            const SuggestionMailer::Report report = SuggestionMailer::send(mail, message);
            if (!report.sent) {
                failed(report.heading, report.explanation);
                return;
            }
            sent();
        });
}
