#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

// Lets what is queued run, a few rounds deep (what the queued events post in turn): posted
// events, late answers already arrived, deferred deletes. It waits for nothing.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
