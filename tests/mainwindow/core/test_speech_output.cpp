#include "mainwindow/core/SpeechOutput.h"
#include "platform/RecordingAlertSink.h"
#include "platform/RecordingSpeech.h"
#include "settings/Locales.h"

#include <gtest/gtest.h>

namespace {

struct SpeechFixture : ::testing::Test
{
    RecordingAlertSink alerts;
    RecordingSpeechSynthesizer synth;
    SpeechOutput speech{alerts};
    void SetUp() override { speech.setChannel(synth.newChannel(0)); }
};

} // namespace

// What is spoken: the selection unchanged, else the search field; nothing at all beeps.
TEST_F(SpeechFixture, SpeaksSelectionElseQuery)
{
    struct Case { QString selection; QString field; SpeechOutput::Outcome outcome; QString spoken; int beeps; };
    const Case cases[] = {
        {" 日本\rじゅう ", "apple", SpeechOutput::Outcome::Spoken, " 日本\rじゅう ", 0},   // selection wins, untrimmed
        {"", "apple pie", SpeechOutput::Outcome::Spoken, "apple pie", 0},
        {"", "", SpeechOutput::Outcome::NothingToSpeak, "", 1},
    };
    for (const Case& c : cases) {
        synth.record = SpeechRecord();
        alerts.beeps = 0;
        EXPECT_EQ(speech.doSpeakText(c.selection, c.field), c.outcome);
        EXPECT_EQ(synth.record.spoken, c.spoken.isEmpty() ? QStringList() : QStringList{c.spoken});
        EXPECT_EQ(alerts.beeps, c.beeps);
        EXPECT_TRUE(alerts.alerts.isEmpty());
    }
}

// Speech in progress is stopped first: a new Speak restarts, and an empty one still stops it.
TEST_F(SpeechFixture, StopsRunningSpeechFirst)
{
    speech.doSpeakText("", "one");
    EXPECT_EQ(synth.record.stops, 0);
    speech.doSpeakText("", "two");
    EXPECT_EQ(synth.record.stops, 1);
    EXPECT_EQ(synth.record.spoken, (QStringList{"one", "two"}));
    EXPECT_EQ(speech.doSpeakText("", ""), SpeechOutput::Outcome::NothingToSpeak);
    EXPECT_EQ(synth.record.stops, 2);
    EXPECT_EQ(synth.record.busy, false);
    EXPECT_EQ(alerts.beeps, 1);
}

// A refusal gives one stop alert with the speak error heading, nothing else.
TEST_F(SpeechFixture, RefusalIsReported)
{
    synth.record.refuse = true;
    EXPECT_EQ(speech.doSpeakText("word", ""), SpeechOutput::Outcome::Refused);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.at(0).kind, QStringLiteral("messageBox"));
    EXPECT_EQ(alerts.alerts.at(0).heading, Locales::kMainWindowSpeakErrorTEXT());
    EXPECT_EQ(alerts.alerts.at(0).heading, QStringLiteral("An error occured trying to speak the text."));
    EXPECT_TRUE(alerts.alerts.at(0).explanation.isEmpty());
    EXPECT_EQ(alerts.alerts.at(0).type, 0);
    EXPECT_TRUE(alerts.alerts.at(0).caption.isEmpty());
    EXPECT_EQ(alerts.beeps, 0);
}

// A new channel (Preferences OK) cuts off the speech of the one it replaces; the next text is
// then spoken at once on the new channel, not queued behind the old speech.
TEST_F(SpeechFixture, ReplacingTheChannelStopsTheOldOne)
{
    ASSERT_EQ(speech.doSpeakText("", "a long sentence"), SpeechOutput::Outcome::Spoken);
    ASSERT_TRUE(synth.record.busy);
    RecordingSpeechSynthesizer other;
    speech.setChannel(other.newChannel(0));
    EXPECT_EQ(synth.record.stops, 1);
    EXPECT_FALSE(synth.record.busy);
    EXPECT_EQ(speech.doSpeakText("", "next"), SpeechOutput::Outcome::Spoken);
    EXPECT_EQ(other.record.spoken, QStringList{"next"});
    EXPECT_EQ(other.record.stops, 0);
    // Going without a channel stops the last one too.
    speech.setChannel(nullptr);
    EXPECT_EQ(other.record.stops, 1);
    EXPECT_FALSE(other.record.busy);
}

// No sound output: the command answers as without a channel (a beep), not with the error box
// and not silently.
TEST_F(SpeechFixture, NoSoundOutputBeeps)
{
    synth.record.noSound = true;
    EXPECT_EQ(speech.doSpeakText("word", ""), SpeechOutput::Outcome::NoSound);
    EXPECT_EQ(synth.record.spoken, QStringList{"word"});
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

// Without a channel the command beeps instead of failing.
TEST(SpeechOutput, MissingChannelBeeps)
{
    RecordingAlertSink alerts;
    SpeechOutput speech(alerts);
    EXPECT_FALSE(speech.canSpeak());
    EXPECT_EQ(speech.doSpeakText("word", "query"), SpeechOutput::Outcome::NoChannel);
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_EQ(SpeechOutput::makeChannel(nullptr, SpeechOutput::Setting{1, 200}), nullptr);
}

// The start-up channel: default voice on the first run, the stored voice and rate later,
// the default voice for a stored index that no longer exists.
TEST(SpeechOutput, StartupChannelFollowsThePreferences)
{
    RecordingSpeechSynthesizer synth({{"A", "a", "en"}, {"B", "b", "de"}, {"C", "c", "ja"}});
    struct Case { std::optional<SpeechOutput::Setting> stored; QString voice; int rate; };
    const Case cases[] = {
        {std::nullopt, "A", 180},
        {SpeechOutput::Setting{3, 240}, "C", 240},
        {SpeechOutput::Setting{2, 0}, "B", 180},
        {SpeechOutput::Setting{9, 150}, "A", 150},
        {SpeechOutput::Setting{0, 150}, "A", 150},
    };
    for (const Case& c : cases) {
        auto channel = SpeechOutput::makeChannel(&synth, c.stored);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->voice().name, c.voice);
        EXPECT_EQ(channel->rate(), c.rate);
        const SpeechOutput::Setting stored = SpeechOutput::settingOf(synth, *channel);
        EXPECT_EQ(synth.voices().at(stored.voiceIndex - 1).name, c.voice);
        EXPECT_EQ(stored.rate, c.rate);
    }
    RecordingSpeechSynthesizer none(QList<SpeechVoice>{});
    EXPECT_EQ(SpeechOutput::makeChannel(&none, std::nullopt), nullptr);
}
