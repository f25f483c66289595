#pragma once

#include <QPointer>

// The one-window-per-run accessor shared by every window of which a run has at most one.
// W derives from it (and from a QWidget); its constructor may stay private when it names
// SingleInstanceWindow<W> a friend. A window that is made in another way (shown at once, or
// a subclass for the edition) declares its own static W* makeInstance(). The window may delete
// itself (WA_DeleteOnClose): the accessor then finds none and instance() makes a new one.
template <class W>
class SingleInstanceWindow
{
public:
    // The one window, made when none exists.
    static W* instance()
    {
        if (!s_instance)
            s_instance = W::makeInstance();
        return s_instance.data();
    }
    // The window when it exists, else nullptr.
    static W* existing() { return s_instance.data(); }
    static bool exists() { return !s_instance.isNull(); }
    // Destroys the window (end of the run, tests).
    static void destroyInstance()
    {
        delete s_instance.data();
        s_instance = nullptr;
    }

protected:
    static W* makeInstance() { return new W(); }
    // A window that stops being the one before it is deleted (closed, deletion still queued).
    static void releaseInstance(const W* w)
    {
        if (s_instance == w)
            s_instance = nullptr;
    }
    SingleInstanceWindow() = default;
    ~SingleInstanceWindow() = default;

private:
    static inline QPointer<W> s_instance;
};
