#pragma once

#include <QPointer>

// The one-window-per-run accessor shared by the main window, the selection sheet and the splash.
// W derives from it (and from a QWidget); its constructor may stay private when it names
// SingleInstanceWindow<W> a friend. The window may delete itself (WA_DeleteOnClose): the
// accessor then finds none and instance() makes a new one.
template <class W>
class SingleInstanceWindow
{
public:
    // The one window, made when none exists.
    static W* instance()
    {
        if (!s_instance)
            s_instance = new W();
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
    SingleInstanceWindow() = default;
    ~SingleInstanceWindow() = default;

private:
    static inline QPointer<W> s_instance;
};
