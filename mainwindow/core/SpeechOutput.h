#pragma once
#include "platform/Speech.h"

#include <QString>

#include <memory>
#include <optional>

class AlertSink;

// The main window's speech: one channel (none when speech is unavailable) and the Speak
// command. Feedback (beep, message box) goes to the alert sink handed in.
class SpeechOutput
{
public:
    enum class Outcome {
        Spoken,          // the channel started speaking
        NothingToSpeak,  // no selection and an empty search field: a beep
        Refused,         // the channel refused: the error message box
        NoChannel,       // speech unavailable: a beep
        NoSound          // no sound output could be opened: a beep, as without a channel
    };

    explicit SpeechOutput(AlertSink& alerts) : m_alerts(alerts) {}

    // The current channel (MainWindow.SpeechVoice); replaced by the preferences window.
    SpeechChannel* channel() const { return m_channel.get(); }
    // The old channel is stopped before it goes: its speech in progress is cut off.
    void setChannel(std::unique_ptr<SpeechChannel> channel);
    // The Speak button and Edit > Speak are enabled exactly while a channel exists.
    bool canSpeak() const { return m_channel != nullptr; }

    // Speaks the selected text of the result view, unchanged, or when nothing is selected
    // the search field's whole text. Speech in progress is stopped first.
    Outcome doSpeakText(const QString& resultSelection, const QString& searchFieldText);

    // The text the command speaks.
    static QString textToSpeak(const QString& resultSelection, const QString& searchFieldText);

    // The channel made at start-up. stored: the 1-based voice index and rate of the
    // preferences (VOICEindex, VOICErate), or nothing on the first run, when the default voice
    // speaks at the channel's own rate. A stored index outside the voice list falls back to
    // the default voice. Returns nullptr without a synthesiser or voices.
    struct Setting
    {
        int voiceIndex = 0;   // 1-based
        int rate = 0;
    };
    static std::unique_ptr<SpeechChannel> makeChannel(SpeechSynthesizer* synthesizer, std::optional<Setting> stored);
    // The values to store for a channel (voice's 1-based index among the voices, its rate).
    static Setting settingOf(const SpeechSynthesizer& synthesizer, const SpeechChannel& channel);

private:
    AlertSink& m_alerts;
    std::unique_ptr<SpeechChannel> m_channel;
};
