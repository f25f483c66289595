#pragma once
#include "platform/Speech.h"

#include <QStringList>

// Speech for tests: records what would be spoken instead of speaking.
struct SpeechRecord
{
    QStringList spoken;   // every text passed to speak(), refused ones included
    int stops = 0;
    bool busy = false;    // what speechBusy() reports (speak() sets it when accepted)
    bool refuse = false;  // speak() answers false
    bool noSound = false; // speak() answers false: no sound output (soundOutputFailed)
};

class RecordingSpeechChannel : public SpeechChannel
{
public:
    RecordingSpeechChannel(SpeechVoice voice, SpeechRecord* record) : m_voice(std::move(voice)), m_record(record) {}

    SpeechVoice voice() const override { return m_voice; }
    int rate() const override { return m_rate; }
    void setRate(int wordsPerMinute) override { m_rate = wordsPerMinute; }
    bool speak(const QString& text) override
    {
        m_record->spoken.append(text);
        // The text is logged before this check, so refused calls still appear in spoken, and busy
        // is left as it was.
        if (m_record->refuse || m_record->noSound)
            return false;
        m_record->busy = true;
        return true;
    }
    bool stop() override
    {
        ++m_record->stops;
        // True only when busy was set, for example by an accepted speak().
        const bool was = m_record->busy;
        m_record->busy = false;
        return was;
    }
    int speechBusy() const override { return m_record->busy ? 1 : 0; }
    bool soundOutputFailed() const override { return m_record->noSound; }

private:
    SpeechVoice m_voice;
    SpeechRecord* m_record;
    int m_rate = 180;
};

class RecordingSpeechSynthesizer : public SpeechSynthesizer
{
public:
    explicit RecordingSpeechSynthesizer(QList<SpeechVoice> voices = {{QStringLiteral("Test Voice"), QStringLiteral("test/en"), QStringLiteral("en")}},
                                        QObject* parent = nullptr)
        : SpeechSynthesizer(parent), m_voices(std::move(voices)) {}

    QList<SpeechVoice> voices() const override { return m_voices; }
    // With no voices there is no default: -1, which newChannel answers with nullptr.
    int defaultVoice() const override { return m_voices.isEmpty() ? -1 : 0; }
    std::unique_ptr<SpeechChannel> newChannel(int index) override
    {
        if (index < 0 || index >= m_voices.size())
            return nullptr;
        // The channel keeps a raw pointer to record, so it must not outlive this synthesizer.
        return std::make_unique<RecordingSpeechChannel>(m_voices.at(index), &record);
    }

    SpeechRecord record;

private:
    QList<SpeechVoice> m_voices;
};
