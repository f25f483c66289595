#pragma once
#include "platform/Speech.h"

#include <QVector>

#include <atomic>

// Speech through espeak-ng. The library keeps one state per process, so only one
// EspeakSynthesizer can be alive at a time; a second one is unavailable.
class EspeakSynthesizer : public SpeechSynthesizer
{
    Q_OBJECT
public:
    enum class Output {
        Playback,   // to the sound device, in the background
        Memory      // synthesised before speak() returns; the samples are kept (see lastSamples)
    };

    explicit EspeakSynthesizer(Output output, QObject* parent = nullptr);
    ~EspeakSynthesizer() override;

    // The library started and at least one voice can speak.
    bool isAvailable() const { return m_available && !m_voices.isEmpty(); }

    QList<SpeechVoice> voices() const override { return m_voices; }
    int defaultVoice() const override;
    std::unique_ptr<SpeechChannel> newChannel(int index) override;

    // Memory output: the 16-bit mono samples of the last text spoken, and their rate in Hz.
    const QVector<qint16>& lastSamples() const { return m_samples; }
    int sampleRate() const { return m_sampleRate; }

    // Whether a voice can speak with the data in dataFolder: its language dictionary
    // ("<language>_dict", or that of the base language before "-") is installed. The voice
    // file (lang/<identifier> or voices/<identifier>) may name the dictionary itself.
    static bool voiceCanSpeak(const QString& dataFolder, const QString& identifier, const QString& language);

    // The library's sample callback: keeps the samples of memory output.
    static void collect(const short* samples, int count);

    // Playback: the last speak() was refused because no sound output could be opened.
    bool lastSpeakHadNoSound() const { return m_noSound; }
    // Playback: the progress events the library has reported while playing (it reports them
    // only while sound is made). Called back from the library's thread.
    int playbackEvents() const { return m_playbackEvents.load(); }
    static void heardEvent();

private:
    friend class EspeakChannel;
    bool speakWith(const SpeechVoice& voice, int rate, const QString& text);
    bool stopSpeech();
    bool isPlaying() const;
    // Starts the library (once per process, or again after it was ended) in this output's mode.
    bool startLibrary();
    // Playback: whether the sound output opens (tried until it once has; the library keeps it).
    bool soundOutputOpens();

    Output m_output;
    bool m_available = false;
    int m_sampleRate = 0;
    QList<SpeechVoice> m_voices;
    QVector<qint16> m_samples;
    const void* m_lastSpeaker = nullptr;
    bool m_soundOutputOpened = false;
    bool m_noSound = false;
    std::atomic<int> m_playbackEvents{0};
};
