/*
 * Wraps the process-wide espeak-ng library. The first EspeakSynthesizer to start it becomes
 * g_current and lists the voices whose dictionary is installed; later ones stay unavailable.
 * Channels hold a voice and a rate and speak through their owner, which records the last speaker
 * so only that channel can stop the speech or see it busy. The library's callback reaches the
 * current synthesiser through g_current: it appends samples in memory mode and counts progress
 * events in playback mode. In playback mode the sound device is probed synchronously until it
 * first opens.
 */
#include "platform/EspeakSpeech.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

namespace {

// The synthesiser that the library's callback reports to; null when none holds the library.
EspeakSynthesizer* g_current = nullptr;
bool g_initialised = false;
// Voice files larger than this are not read.
constexpr qint64 kMaxVoiceFileBytes = 64 * 1024;

QString dataFolder()
{
    const char* path = nullptr;
    espeak_Info(&path);
    return path ? QString::fromLocal8Bit(path) : QString();
}

int synthCallback(short* samples, int count, espeak_EVENT* events)
{
    EspeakSynthesizer::collect(samples, count);
    // Playback reports its progress (words, sentences, the end) only while it makes sound.
    if (!samples && events && events->type != espeakEVENT_LIST_TERMINATED)
        EspeakSynthesizer::heardEvent();
    // Returning 0 lets synthesis continue.
    return 0;
}

} // namespace

class EspeakChannel : public SpeechChannel
{
public:
    // m_owner is a QPointer, so a channel that outlives its synthesiser goes inert; every method
    // checks the owner first.
    EspeakChannel(EspeakSynthesizer* owner, SpeechVoice voice) : m_owner(owner), m_voice(std::move(voice)) {}
    ~EspeakChannel() override
    {
        // Clearing the pointer keeps a later channel at the same address from being taken for this
        // one.
        if (m_owner && m_owner->m_lastSpeaker == this)
            m_owner->m_lastSpeaker = nullptr;
    }

    SpeechVoice voice() const override { return m_voice; }
    int rate() const override { return m_rate; }
    void setRate(int wordsPerMinute) override { m_rate = wordsPerMinute; }
    bool speak(const QString& text) override
    {
        if (!m_owner || !m_owner->speakWith(m_voice, m_rate, text))
            return false;
        m_owner->m_lastSpeaker = this;
        return true;
    }
    // Only the channel that spoke last may cancel, since all channels share the library's one
    // speech.
    bool stop() override { return m_owner && m_owner->m_lastSpeaker == this && m_owner->stopSpeech(); }
    int speechBusy() const override
    {
        return m_owner && m_owner->m_lastSpeaker == this && m_owner->isPlaying() ? 1 : 0;
    }
    bool soundOutputFailed() const override { return m_owner && m_owner->lastSpeakHadNoSound(); }

private:
    QPointer<EspeakSynthesizer> m_owner;
    SpeechVoice m_voice;
    int m_rate = espeakRATE_NORMAL;
};

EspeakSynthesizer::EspeakSynthesizer(Output output, QObject* parent)
    : SpeechSynthesizer(parent), m_output(output)
{
    // A second synthesiser, or one whose library fails to start, stays unavailable with no voices.
    if (g_current || !startLibrary())
        return;
    g_current = this;
    m_available = true;

    const QString data = dataFolder();
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (int i = 0; list && list[i]; ++i) {
        const espeak_VOICE* v = list[i];
        // languages: a priority byte, then the language name, repeated; the first is the voice's own.
        const QString language = v->languages ? QString::fromLatin1(v->languages + 1) : QString();
        const QString identifier = QString::fromLatin1(v->identifier);
        // Identifiers under mb/ are skipped, and so are voices whose dictionary is missing.
        if (identifier.startsWith(QLatin1String("mb/")) || !voiceCanSpeak(data, identifier, language))
            continue;
        m_voices.append({QString::fromUtf8(v->name), identifier, language});
    }
}

bool EspeakSynthesizer::startLibrary()
{
    if (!g_initialised) {
        // Runs once per process. After soundOutputOpens terminates the library, g_initialised is
        // false again and this runs again.
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
        espeak_ng_ClearErrorContext(&context);
        if (status != ENS_OK)
            return false;
        g_initialised = true;
    }
    // Memory output synthesises synchronously, so the samples arrive before Synthesize returns;
    // playback plays in the background.
    const espeak_ng_OUTPUT_MODE mode = m_output == Output::Memory ? ENOUTPUT_MODE_SYNCHRONOUS : ENOUTPUT_MODE_SPEAK_AUDIO;
    if (espeak_ng_InitializeOutput(mode, 0, nullptr) != ENS_OK)
        return false;
    espeak_SetSynthCallback(&synthCallback);
    m_sampleRate = espeak_ng_GetSampleRate();
    return true;
}

EspeakSynthesizer::~EspeakSynthesizer()
{
    if (g_current != this)
        return;
    espeak_ng_Cancel();
    g_current = nullptr;
}

// Example: identifier "gmw/en" wins in the first pass because its last '/' section is "en".
// Failing that, a voice with language "en-us" wins by the part before '-'. With no voices the
// result is -1.
int EspeakSynthesizer::defaultVoice() const
{
    // The library's own default is the voice file "en"; then any English voice; then the first.
    for (int i = 0; i < m_voices.size(); ++i)
        if (m_voices.at(i).identifier.section(QLatin1Char('/'), -1) == QLatin1String("en"))
            return i;
    for (int i = 0; i < m_voices.size(); ++i)
        if (m_voices.at(i).language.section(QLatin1Char('-'), 0, 0) == QLatin1String("en"))
            return i;
    return m_voices.isEmpty() ? -1 : 0;
}

std::unique_ptr<SpeechChannel> EspeakSynthesizer::newChannel(int index)
{
    if (!m_available || index < 0 || index >= m_voices.size())
        return nullptr;
    return std::make_unique<EspeakChannel>(this, m_voices.at(index));
}

bool EspeakSynthesizer::soundOutputOpens()
{
    // Memory output needs no device. The probe runs again on each speak until the first success,
    // after which the output is kept.
    if (m_output != Output::Playback || m_soundOutputOpened)
        return true;
    // In its background mode the library only prints that the sound output failed; spoken in
    // its synchronous mode, an empty text opens the output or reports that it cannot.
    const auto synchronous = espeak_ng_OUTPUT_MODE(ENOUTPUT_MODE_SPEAK_AUDIO | ENOUTPUT_MODE_SYNCHRONOUS);
    if (espeak_ng_InitializeOutput(synchronous, 0, nullptr) != ENS_OK)
        return false;
    // sizeof empty is 1, so the size counts the terminator, as speakWith's size + 1 does.
    const char empty[] = "";
    const espeak_ng_STATUS status = espeak_ng_Synthesize(empty, sizeof empty, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                                         nullptr, nullptr);
    if (status == ENS_AUDIO_ERROR) {
        m_available = startLibrary();   // nothing was opened: the background mode again
        return false;
    }
    // The library keeps the output it opened and could not open it again for its background
    // mode: it starts afresh.
    espeak_ng_Terminate();
    // Cleared so that startLibrary runs the full initialisation again after Terminate.
    g_initialised = false;
    m_available = startLibrary();
    m_soundOutputOpened = m_available;
    return m_soundOutputOpened;
}

bool EspeakSynthesizer::speakWith(const SpeechVoice& voice, int rate, const QString& text)
{
    // Reset on each call, so lastSpeakHadNoSound describes only the latest speak.
    m_noSound = false;
    // g_current != this covers a synthesiser that never held the library.
    if (!m_available || g_current != this)
        return false;
    if (!soundOutputOpens()) {
        m_noSound = true;
        return false;
    }
    if (espeak_ng_SetVoiceByName(voice.name.toUtf8().constData()) != ENS_OK)
        return false;
    if (espeak_ng_SetParameter(espeakRATE, rate, 0) != ENS_OK)
        return false;
    // In memory mode the previous text's samples are dropped before the new ones are collected.
    m_samples.clear();
    const QByteArray utf8 = text.toUtf8();
    // The size counts the terminating null byte: "hi" gives 3.
    const espeak_ng_STATUS status = espeak_ng_Synthesize(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                                         espeakCHARS_UTF8, nullptr, nullptr);
    return status == ENS_OK;
}

bool EspeakSynthesizer::stopSpeech()
{
    return g_current == this && espeak_ng_Cancel() == ENS_OK;
}

bool EspeakSynthesizer::isPlaying() const
{
    return g_current == this && m_output == Output::Playback && espeak_IsPlaying() != 0;
}

void EspeakSynthesizer::heardEvent()
{
    // Runs on the library's thread, so the counter is atomic.
    if (g_current && g_current->m_output == Output::Playback)
        ++g_current->m_playbackEvents;
}

void EspeakSynthesizer::collect(const short* samples, int count)
{
    // Null or empty buffers add nothing, since the callback also runs for events alone. New
    // samples append after the old ones: 100 held plus 50 gives 150.
    if (g_current && g_current->m_output == Output::Memory && samples && count > 0)
        {
        const qsizetype old = g_current->m_samples.size();
        g_current->m_samples.resize(old + count);
        std::copy(samples, samples + count, g_current->m_samples.begin() + old);
    }
}

bool EspeakSynthesizer::voiceCanSpeak(const QString& dataFolder, const QString& identifier, const QString& language)
{
    // Identifiers containing ".." are rejected, so the joined path cannot step out of the lang or
    // voices folders.
    if (dataFolder.isEmpty() || identifier.isEmpty() || identifier.contains(QLatin1String("..")))
        return false;
    const QDir data(dataFolder);
    QStringList dictionaries;
    // lang/ is tried first. The loop stops at the first file that reads, even when that file names
    // no dictionary.
    for (const char* sub : {"lang", "voices"}) {
        const QString file = data.filePath(QString::fromLatin1(sub) + QLatin1Char('/') + identifier);
        QByteArray bytes;
        if (SafeFile::readRegularFile(file, kMaxVoiceFileBytes, &bytes) != SafeFile::ReadStatus::Ok)
            continue;
        for (const QByteArray& line : bytes.split('\n')) {
            // simplified() collapses whitespace, so "dictionary   en" splits into two words.
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2 && words.first() == "dictionary")
                dictionaries.append(QString::fromLatin1(words.at(1)));
        }
        break;
    }
    // Example: with no dictionary line and language "pt-br", the check tries pt-br_dict and then
    // pt_dict.
    if (dictionaries.isEmpty() && !language.isEmpty()) {
        dictionaries.append(language);
        const QString base = language.section(QLatin1Char('-'), 0, 0);
        if (base != language)
            dictionaries.append(base);
    }
    // Any one installed dictionary file among the candidates is enough.
    for (const QString& d : dictionaries)
        if (QFileInfo(data.filePath(d + QLatin1String("_dict"))).isFile())
            return true;
    return false;
}
