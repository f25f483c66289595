/*
 * Holds each start-up seam as a function-local static that its accessor returns by reference, so a
 * test can assign a replacement that later calls then use. reset assigns the defaults back. The
 * default engine start reads the cache size back from the engine, or returns 0 when Init fails.
 */
#include "program/StartupHooks.h"

#include "platform/DatabaseEngine.h"
#include "platform/EspeakSpeech.h"

namespace {

qint64 defaultEngineStart(qint64 cacheBytes)
{
    if (!DatabaseEngine::Init(cacheBytes))
        return 0;
    return DatabaseEngine::CacheSize();
}

void defaultEngineStop()
{
    DatabaseEngine::ShutDown();
}

SpeechSynthesizer* defaultCreateSpeech(QObject* parent)
{
    auto* speech = new EspeakSynthesizer(EspeakSynthesizer::Output::Playback, parent);
    // An unusable synthesiser is deleted here, so the caller gets nullptr and owns nothing.
    if (speech->isAvailable())
        return speech;
    delete speech;
    return nullptr;
}

} // namespace

std::function<qint64(qint64)>& StartupHooks::startEngine()
{
    static std::function<qint64(qint64)> hook = defaultEngineStart;
    return hook;
}

std::function<void()>& StartupHooks::stopEngine()
{
    static std::function<void()> hook = defaultEngineStop;
    return hook;
}

std::function<SpeechSynthesizer*(QObject*)>& StartupHooks::createSpeech()
{
    static std::function<SpeechSynthesizer*(QObject*)> hook = defaultCreateSpeech;
    return hook;
}

bool& StartupHooks::showSplash()
{
    static bool show = true;
    return show;
}

void StartupHooks::reset()
{
    startEngine() = defaultEngineStart;
    stopEngine() = defaultEngineStop;
    createSpeech() = defaultCreateSpeech;
    showSplash() = true;
}
