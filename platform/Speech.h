#pragma once
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// One voice of the speech synthesiser.
struct SpeechVoice
{
    QString name;         // shown to the user
    QString identifier;   // the synthesiser's own id
    QString language;     // language code, e.g. "en-us"
    bool operator==(const SpeechVoice&) const = default;
};

// A speech channel: one voice at one rate. Speaking runs in the background.
class SpeechChannel
{
public:
    virtual ~SpeechChannel() = default;

    virtual SpeechVoice voice() const = 0;
    // Words per minute.
    virtual int rate() const = 0;
    virtual void setRate(int wordsPerMinute) = 0;

    // Starts speaking text; false when the synthesiser refuses it or no sound can be made.
    virtual bool speak(const QString& text) = 0;
    // After a speak() that answered false: true when the text could not be spoken because no
    // sound output could be opened (rather than refused by the synthesiser).
    virtual bool soundOutputFailed() const { return false; }
    // Stops the speech in progress; false when there was nothing to stop or stopping failed.
    virtual bool stop() = 0;
    // Greater than 0 while this channel is speaking.
    virtual int speechBusy() const = 0;
};

// The speech synthesiser: its voices and new channels. The application owns one for the run.
class SpeechSynthesizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechSynthesizer() override = default;

    // The voices that can speak on this machine.
    virtual QList<SpeechVoice> voices() const = 0;
    // Index into voices() of the default voice; -1 when there is none.
    virtual int defaultVoice() const = 0;
    // A new channel of voices()[index]; nullptr for an index outside the list.
    virtual std::unique_ptr<SpeechChannel> newChannel(int index) = 0;
};
