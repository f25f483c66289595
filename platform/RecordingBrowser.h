#pragma once
#include "platform/Browser.h"
#include <QList>

// Browser for tests: records the addresses instead of opening them.
class RecordingBrowser : public Browser
{
public:
    bool open(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;
};
