/*
 * Runs the Speak command over one owned speech channel and reports each failure through the alert
 * sink: a beep, or a message box when the channel refuses the text. Static helpers choose the text
 * to speak and turn the stored voice setting into a channel and back.
 */
#include "mainwindow/core/SpeechOutput.h"

#include "platform/AlertSink.h"
#include "settings/Locales.h"

QString SpeechOutput::textToSpeak(const QString& resultSelection, const QString& searchFieldText)
{
    return resultSelection.isEmpty() ? searchFieldText : resultSelection;
}

void SpeechOutput::setChannel(std::unique_ptr<SpeechChannel> channel)
{
    if (m_channel)
        m_channel->stop();
    m_channel = std::move(channel);
}

SpeechOutput::Outcome SpeechOutput::doSpeakText(const QString& resultSelection, const QString& searchFieldText)
{
    if (!m_channel) {
        m_alerts.beep();
        return Outcome::NoChannel;
    }
    // Speech in progress is stopped even when the new text then turns out to be empty.
    if (m_channel->speechBusy() > 0)
        m_channel->stop();
    const QString text = textToSpeak(resultSelection, searchFieldText);
    if (text.isEmpty()) {
        m_alerts.beep();
        return Outcome::NothingToSpeak;
    }
    if (!m_channel->speak(text)) {
        // A failed speak is split by soundOutputFailed: no sound output gets a beep, any other
        // refusal gets the error box.
        if (m_channel->soundOutputFailed()) {
            m_alerts.beep();
            return Outcome::NoSound;
        }
        m_alerts.messageBox(Locales::kMainWindowSpeakErrorTEXT(), QString(), 0, QString());
        return Outcome::Refused;
    }
    return Outcome::Spoken;
}

std::unique_ptr<SpeechChannel> SpeechOutput::makeChannel(SpeechSynthesizer* synthesizer, std::optional<Setting> stored)
{
    if (!synthesizer)
        return nullptr;
    const int voices = int(synthesizer->voices().size());
    // voiceIndex is 1-based: with 3 voices a stored 3 opens newChannel(2), while 0 or 4 falls to
    // the default voice.
    if (stored && stored->voiceIndex >= 1 && stored->voiceIndex <= voices) {
        auto channel = synthesizer->newChannel(stored->voiceIndex - 1);
        if (channel && stored->rate > 0)
            channel->setRate(stored->rate);
        return channel;
    }
    auto channel = synthesizer->newChannel(synthesizer->defaultVoice());
    // Without a stored setting, or with a rate of 0, the channel keeps its own rate.
    if (channel && stored && stored->rate > 0)
        channel->setRate(stored->rate);
    return channel;
}

SpeechOutput::Setting SpeechOutput::settingOf(const SpeechSynthesizer& synthesizer, const SpeechChannel& channel)
{
    const int index = int(synthesizer.voices().indexOf(channel.voice()));
    // indexOf gives -1 for a voice not in the list, so 0 is stored, which makeChannel later treats
    // as the default voice.
    return {index + 1, channel.rate()};
}
