/*
 * Opens URLs through a replaceable opener: the installed one when set, else a desktop-services
 * opener. setInstance returns the effective previous opener, so it never returns null.
 */
#include "platform/Browser.h"
#include <QDesktopServices>

namespace {
class DesktopBrowser : public Browser
{
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DesktopBrowser g_desktop;
Browser* g_current = nullptr;
}

bool Browser::openUrl(const QUrl& url)
{
    return instance()->open(url);
}

Browser* Browser::setInstance(Browser* browser)
{
    Browser* previous = instance();
    g_current = browser;
    return previous;
}

Browser* Browser::instance()
{
    return g_current ? g_current : &g_desktop;
}
