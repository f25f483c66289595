#pragma once
#include <QString>
#include <functional>

class NuvrikPrefs;

// What the mini, About and credits windows need of the rest of the program, handed in once
// by the start-up (tests hand in their own).
struct WindowServices
{
    // Preference store for the mini window's position; nullptr: the position is not kept.
    NuvrikPrefs* prefs = nullptr;
    // Shows the main window (bringing it to the front) / hides it.
    std::function<void()> showMainWindow;
    std::function<void()> hideMainWindow;
    // Called whenever a mini window opens (the application then stands reduced to it).
    std::function<void()> miniWindowOpened;
    // The edition (picks pictures and texts), the application name and the short version.
    QString editionCode;
    QString applicationName;
    QString shortVersion;

    static void set(const WindowServices& services);
    static const WindowServices& get();
    // The Japanese-English edition (its own About window, credits and mini window picture).
    static bool japaneseEdition();
};
