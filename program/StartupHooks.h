#pragma once

#include <QtGlobal>
#include <functional>

class QObject;
class SpeechSynthesizer;

// Seams of the start-up that tests replace: the database engine's start and stop, the speech
// synthesiser and the splash wait.
class StartupHooks
{
public:
    static constexpr qint64 kEngineCacheBytes = 10485760;

    // Starts the database engine with a cache of cacheBytes; returns the cache size read back
    // from the engine (0: the engine did not start).
    static std::function<qint64(qint64 cacheBytes)>& startEngine();
    // Stops the database engine (at quit, after the last connection has closed).
    static std::function<void()>& stopEngine();
    // Makes the speech synthesiser with the given parent; nullptr when speech is unavailable.
    static std::function<SpeechSynthesizer*(QObject* parent)>& createSpeech();
    // Shows the splash window (ShowModal) during start-up.
    static bool& showSplash();
    // Restores the defaults.
    static void reset();
};
