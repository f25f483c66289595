/*
 * Keeps one instance of each suggestion window and runs the two-step submit that the new-entry
 * window and the modify sheet share. Each window is held in a QPointer, so a window that has been
 * deleted reads as null and the next accessor call makes a new one. A submission first asks the
 * recipient source for a local part, then composes the message and hands it to the mailer; the
 * mailer's report ends it, followed by either an alert or `sent`. A Submission object, a child of
 * the window, is the only record that a window is sending: isSending and cancelSending find it by
 * scanning the window's children. The QuitControl signals connected in the constructor make a quit
 * wait on each running Submission, and a forced end cancels them.
 */
#include "suggestions/windows/SuggestionWindows.h"

#include "app/DesignFit.h"
#include "app/QuitControl.h"
#include "app/WindowPlace.h"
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
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/UnfoundWD.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

namespace {

// One submission of a window: while it runs the window shows that it is sending (a note beside
// Cancel, the busy cursor, every control disabled but Cancel). It is the context of the
// recipient lookup and of mail: deleting it drops the one and kills the other. A child of
// the window, so closing the window ends it too.
class Submission : public QObject
{
public:
    Submission(QWidget* window, const SuggestionFields::EntryControls& controls, QuitControl* quit)
        : QObject(window), m_window(window), m_quit(quit)
    {
        // Taken before any control is disabled, because disabling the focused widget moves the
        // keyboard elsewhere; end() gives it back here.
        m_focus = window->focusWidget();
        const QList<QWidget*> widgets = window->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            const bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                               qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w);
            // Only controls enabled now are recorded, so end() never enables one that the window
            // had disabled for its own reasons. Cancel stays live so the user can stop the
            // submission.
            if (input && w != controls.CancelButton && w->isEnabled()) {
                w->setEnabled(false);
                m_disabled.append(w);
            }
        }
        m_note = sendingNote(controls);
        m_note->show();
        window->setCursor(Qt::BusyCursor);
    }

    // The running submission of the window, or nullptr.
    static Submission* runningIn(const QWidget* window)
    {
        // Only direct children are scanned. A Submission that has ended but is still waiting for
        // its deferred delete is skipped through m_running, so a new submission can start at once.
        for (QObject* child : window->children())
            if (auto* s = dynamic_cast<Submission*>(child); s && s->m_running)
                return s;
        return nullptr;
    }

    // The window as it was; the submission itself goes later.
    void end()
    {
        // A second call returns here, so the controls, cursor and quit release are not restored
        // twice.
        if (!m_running)
            return;
        m_running = false;
        for (const QPointer<QWidget>& w : std::as_const(m_disabled))
            if (w)
                w->setEnabled(true);
        if (m_note)
            m_note->hide();
        if (m_window)
            m_window->unsetCursor();
        if (m_focus && m_focus->isEnabled())
            m_focus->setFocus();
        // A quit that waited for it goes on.
        if (m_quit)
            m_quit->release(this);
        // The deletion is deferred because end() is called from inside the lookup and mail
        // callbacks, whose context is this object.
        deleteLater();
    }

private:
    // "Sending…" in the button row, right of the button to the other window, up to Cancel.
    static QLabel* sendingNote(const SuggestionFields::EntryControls& controls)
    {
        QWidget* row = controls.CancelButton->parentWidget();
        // The label is looked up by object name among the row's direct children, so repeated
        // submissions reuse one label.
        auto* note = row->findChild<QLabel*>(QStringLiteral("SendingLabel"), Qt::FindDirectChildrenOnly);
        if (!note) {
            note = new QLabel(SuggestionTexts::kSuggestionSendingTEXT(), row);
            note->setObjectName(QStringLiteral("SendingLabel"));
            note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        const QRect cancel = controls.CancelButton->geometry();
        const int left = controls.OtherActionButton->geometry().right() + 13;
        // For example, if the other button's right edge is at 100, the label starts at 113; if
        // Cancel's left edge is at 200, the width is 200 - 12 - 113 = 75. Buttons that sit too
        // close give a width of 0, never a negative one.
        note->setGeometry(left, cancel.top(), std::max(0, cancel.left() - 12 - left), cancel.height());
        return note;
    }

    // Every pointer is a QPointer, so end() skips whichever of the window, quit control, focus
    // widget or note is already gone.
    QPointer<QWidget> m_window;
    QPointer<QuitControl> m_quit;
    QPointer<QWidget> m_focus;
    QPointer<QLabel> m_note;
    QList<QPointer<QWidget>> m_disabled;
    // Stays true from construction until the first end().
    bool m_running = true;
};

} // namespace

SuggestionWindows::SuggestionWindows(SuggestionContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    // Without a quit control no signals are connected, and the program's end does not wait for
    // mail.
    if (QuitControl* quit = m_context.quit) {
        connect(quit, &QuitControl::quitting, this, &SuggestionWindows::holdQuitForSending);
        connect(quit, &QuitControl::forced, this, &SuggestionWindows::stopSendingForQuit);
    }
}

QList<QWidget*> SuggestionWindows::sendingWindows() const
{
    QList<QWidget*> list;
    // Only these two windows are checked for a running submission.
    for (QWidget* w : {static_cast<QWidget*>(m_newEntry.data()), static_cast<QWidget*>(m_modify.data())})
        if (w && isSending(w))
            list.append(w);
    return list;
}

void SuggestionWindows::holdQuitForSending()
{
    for (QWidget* w : sendingWindows())
        m_context.quit->hold(Submission::runningIn(w));
}

void SuggestionWindows::stopSendingForQuit()
{
    for (QWidget* w : sendingWindows()) {
        // cancelSending ends the submission and deletes it at once, so mail is killed before the
        // program ends. One warning is printed per window that was still sending.
        cancelSending(w);
        qWarning().noquote() << SuggestionTexts::kSuggestionQuitUnsentTEXT();
    }
}

SuggestionWindows::~SuggestionWindows()
{
    closeAll();
}

QRect SuggestionWindows::availableArea(const QPoint* point) const
{
    // With neither a point nor a main window, the lookup point is QPoint(0, 0).
    QPoint at;
    if (point)
        at = *point;
    else if (m_context.mainWindow)
        at = DesignFit::frameOf(m_context.mainWindow).center();
    return m_context.availableArea ? m_context.availableArea(at) : WindowPlace::screenAreaAt(at);
}

int SuggestionWindows::roomHeight(const QWidget* window) const
{
    const QRect area = availableArea();
    const QMargins frame = DesignFit::frameMargins(window);
    // For example, an area 800 high with frame margins of 30 at the top and 5 at the bottom gives
    // 765. An invalid area gives 0.
    return area.isValid() ? area.height() - frame.top() - frame.bottom() : 0;
}

NewEntryWD* SuggestionWindows::newEntryWindow()
{
    // The pointer is null before first use and again once the window is deleted; in both cases a
    // new window is made.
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
        // Unlike the new-entry window, these two are shown here, after Event_Open has filled and
        // placed them.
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
    // The sheet is created with the main window as its parent and is not shown; openModifySheet
    // opens it and then fills it.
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
    // The signal's four strings map one to one onto openModifySheet's parameters.
    connect(view, &Select_Clicked_Word::modifyEntryRequested, this, &SuggestionWindows::openModifySheet);
}

void SuggestionWindows::closeAll()
{
    // Each close runs the window's closeEvent (UnfoundWD stores its geometry there). Windows never
    // made, or already gone, are skipped.
    if (m_modify)
        m_modify->close();
    if (m_unfound)
        m_unfound->close();
    if (m_newEntry)
        m_newEntry->close();
    if (m_example)
        m_example->close();
}

void SuggestionWindows::submit(QWidget* window, const SuggestionFields::EntryControls& controls,
                               const QString& agentComment,
                               std::function<SuggestionMessage(const QString& recipient)> compose,
                               std::function<void()> sent)
{
    // A caution sign, or the question icon of the "not connected" alert.
    auto failed = [](const QString& heading, const QString& explanation, int alertType = 2) {
        Alerts::messageBox(heading, explanation, alertType, QStringLiteral("OK"));
    };
    // Nothing new starts once the program is ending.
    if (isSending(window) || (m_context.quit && m_context.quit->isQuitting()))
        return;
    // With no recipient source, the user sees the same "not connected" alert as a NoConnection
    // result. No Submission is made, so the window is never disabled.
    if (!m_context.recipients) {
        failed(Locales::kMessageAlertSendEmail(), Locales::kExplanationAlertSendEmail(), Alerts::kQuestion);
        return;
    }
    // From here the window's controls stay disabled until job->end().
    auto* job = new Submission(window, controls, m_context.quit);
    RecipientRequest request;
    request.productTag = m_context.productTag.toLower();
    request.language = m_context.language.toLower();
    request.userAgent = SuggestionForm::userAgent(m_context.applicationName, m_context.version, agentComment);
    MailCommand* mail = m_context.mail ? m_context.mail : &MailCommand::instance();
    // Captured by value, and `this` is not captured, so the callbacks read nothing from this
    // object after submit returns.
    const QString mailDomain = m_context.publisher.mailDomain;
    // The job is the context of the lookup and of mail: its end drops them.
    m_context.recipients->lookUp(
        request, job,
        [job, failed, mail, mailDomain, compose = std::move(compose), sent = std::move(sent)](const RecipientResult& result) {
            using S = RecipientResult::Status;
            if (result.status != S::Found || !RecipientSource::isUsableLocalPart(result.localPart, mailDomain)) {
                // Checked here too: whatever the source, nothing but a plain local part is mailed
                // to, in an address no longer than an address can be.
                job->end();
                if (result.status == S::NoConnection)
                    failed(Locales::kMessageAlertSendEmail(), Locales::kExplanationAlertSendEmail(), Alerts::kQuestion);
                else if (result.status == S::TimedOut)
                    failed(SuggestionTexts::kSuggestionNotSentTEXT(), SuggestionTexts::kSuggestionRecipientTimeoutTEXT());
                else
                    failed(SuggestionTexts::kSuggestionNotSentTEXT(), SuggestionTexts::kSuggestionRecipientErrorTEXT());
                return;
            }
            // Only a usable local part reaches this point; the composed message is addressed to it
            // at the publisher's mail domain.
            const SuggestionMessage message = compose(SuggestionComposer::recipient(result.localPart, mailDomain));
            SuggestionMailer::send(*mail, message, job, [job, failed, sent](const SuggestionMailer::Report& report) {
                // end() runs on both outcomes, so the window is restored before the failure alert
                // or before `sent` runs.
                job->end();
                if (!report.sent) {
                    failed(report.heading, report.explanation);
                    return;
                }
                sent();
            });
        });
}

bool SuggestionWindows::isSending(const QWidget* window)
{
    return Submission::runningIn(window) != nullptr;
}

bool SuggestionWindows::cancelSending(QWidget* window)
{
    Submission* job = Submission::runningIn(window);
    if (!job)
        return false;
    // Called from the window's own events, never from the job's: it can go at once.
    job->end();
    // Deleting the job now drops the lookup and kills mail at once rather than on a later event
    // round; the deferred delete queued by end() goes with the object.
    delete job;
    return true;
}
