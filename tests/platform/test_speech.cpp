#include "platform/EspeakSpeech.h"
#include "platform/RecordingSpeech.h"
#include "tests/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// A voice is offered only when the dictionary of its language is installed.
TEST(SpeechVoices, OfferedOnlyWithTheirLanguageData)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    touch(data.filePath("en_dict"));
    touch(data.filePath("cmn_dict"));
    touch(data.filePath("lang/gmw/en-US"), "name English (America)\nlanguage en-us 2\nlanguage en 3\n");
    touch(data.filePath("lang/sit/yue"), "name Cantonese\nlanguage yue\ndictionary cmn\n");
    touch(data.filePath("lang/zle/be"), "name Belarusian\nlanguage be\n");

    struct Case { const char* identifier; const char* language; bool offered; };
    const Case cases[] = {
        {"gmw/en", "en", true},           // own dictionary
        {"gmw/en-US", "en-us", true},     // base language's dictionary
        {"sit/yue", "yue", true},         // dictionary named by the voice file
        {"zle/be", "be", false},          // dictionary not installed
        {"roa/fr", "fr", false},          // no file, no dictionary
        {"../en", "en", false},           // identifier leaving the data folder
        {"", "en", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EspeakSynthesizer::voiceCanSpeak(data.path(), c.identifier, c.language), c.offered) << c.identifier;
    EXPECT_FALSE(EspeakSynthesizer::voiceCanSpeak(QString(), "gmw/en", "en"));
}

// One real synthesis to memory: samples come out, a faster rate gives fewer of them, and the
// voices on offer all have their data.
TEST(EspeakSpeech, SynthesisesToMemory)
{
    EspeakSynthesizer speech(EspeakSynthesizer::Output::Memory);
    ASSERT_TRUE(speech.isAvailable());
    ASSERT_FALSE(speech.voices().isEmpty());
    const int def = speech.defaultVoice();
    ASSERT_GE(def, 0);
    EXPECT_TRUE(speech.voices().at(def).language.startsWith(QLatin1String("en"))) << qPrintable(speech.voices().at(def).language);
    EXPECT_GT(speech.sampleRate(), 0);

    // A second synthesiser while this one lives cannot take over the library.
    EspeakSynthesizer second(EspeakSynthesizer::Output::Memory);
    EXPECT_FALSE(second.isAvailable());
    EXPECT_EQ(second.newChannel(0), nullptr);

    auto channel = speech.newChannel(def);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->voice(), speech.voices().at(def));
    channel->setRate(120);
    ASSERT_TRUE(channel->speak(QStringLiteral("The quick brown fox jumps over the lazy dog.")));
    const qsizetype slow = speech.lastSamples().size();
    EXPECT_GT(slow, speech.sampleRate() / 2);   // more than half a second of sound
    EXPECT_EQ(channel->speechBusy(), 0);        // memory output is done when speak returns

    channel->setRate(400);
    ASSERT_TRUE(channel->speak(QStringLiteral("The quick brown fox jumps over the lazy dog.")));
    EXPECT_LT(speech.lastSamples().size(), slow);

    // Japanese text through a Japanese voice, when the machine has one.
    for (int i = 0; i < speech.voices().size(); ++i) {
        if (speech.voices().at(i).language != QLatin1String("ja"))
            continue;
        auto ja = speech.newChannel(i);
        ASSERT_TRUE(ja->speak(QStringLiteral("日本語")));
        EXPECT_GT(speech.lastSamples().size(), 0);
    }
    EXPECT_EQ(speech.newChannel(-1), nullptr);
    EXPECT_EQ(speech.newChannel(int(speech.voices().size())), nullptr);
}

// The recording fake keeps what is spoken, refuses on request and reports busy until stopped.
TEST(RecordingSpeech, RecordsAndRefuses)
{
    RecordingSpeechSynthesizer speech;
    auto channel = speech.newChannel(speech.defaultVoice());
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->speak(QStringLiteral("one")));
    EXPECT_GT(channel->speechBusy(), 0);
    EXPECT_TRUE(channel->stop());
    EXPECT_EQ(channel->speechBusy(), 0);
    speech.record.refuse = true;
    EXPECT_FALSE(channel->speak(QStringLiteral("two")));
    EXPECT_EQ(channel->speechBusy(), 0);
    EXPECT_EQ(speech.record.spoken, (QStringList{"one", "two"}));
    EXPECT_EQ(speech.newChannel(5), nullptr);
}

// Without a sound output the library would only print an error and stay silent: speaking
// reports that no sound could be made. Once an output opens, speaking goes on as usual.
TEST(EspeakSpeech, ReportsAMissingSoundOutput)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString none = config.filePath("none.conf");
    const QString silent = config.filePath("silent.conf");
    touch(none, "pcm.!default { type hw card 97 }\n");      // a sound card that does not exist
    touch(silent, "pcm.!default { type null }\n");          // an output that takes every sample
    const EnvGuard pulse("PULSE_SERVER", QFile::encodeName(config.filePath("no-pulse-server")));
    EnvGuard alsa("ALSA_CONFIG_PATH", QFile::encodeName(none));
    {
        EspeakSynthesizer speech(EspeakSynthesizer::Output::Playback);
        ASSERT_TRUE(speech.isAvailable());
        auto channel = speech.newChannel(speech.defaultVoice());
        ASSERT_NE(channel, nullptr);
        EXPECT_FALSE(channel->speak(QStringLiteral("hello")));
        EXPECT_TRUE(channel->soundOutputFailed());
        EXPECT_EQ(channel->speechBusy(), 0);

        alsa.set(QFile::encodeName(silent));
        ASSERT_TRUE(channel->speak(QStringLiteral("hello")));
        EXPECT_FALSE(channel->soundOutputFailed());
        // The sound is really made: the library reports its progress (at most 10 s).
        for (int i = 0; i < 1000 && speech.playbackEvents() == 0; ++i)
            QThread::msleep(10);
        EXPECT_GT(speech.playbackEvents(), 0);
        channel->stop();
    }
}
