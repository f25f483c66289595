#pragma once
#include <QUrl>

// Opens web addresses in the user's browser. The default opener uses QDesktopServices;
// tests install their own (see RecordingBrowser) to record the addresses instead.
class Browser
{
public:
    virtual ~Browser() = default;
    virtual bool open(const QUrl& url) = 0;

    // Opens url with the current opener.
    static bool openUrl(const QUrl& url);
    // Installs an opener (not owned); nullptr restores the default. Returns the previous one.
    static Browser* setInstance(Browser* browser);
    static Browser* instance();
};
