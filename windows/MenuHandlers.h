#pragma once
#include "windows/NotifyingMenuItem.h"

#include <QPointer>
#include <QRect>
#include <functional>

class QWidget;

// Makes the application's windows follow each other, frontmost first: shows the frontmost,
// then puts every window directly behind the one before it. Enabled with at least one window.
class BringAllToFrontMenuHandler : public AbstractMenuHandler
{
protected:
    bool Action(NotifyingMenuItem* item) override;
    void EnableMenu(NotifyingMenuItem* item) override;
};

// Base of the handlers that act on one window (which must not be nil).
class WindowMenuHandler : public AbstractMenuHandler
{
public:
    QWidget* handledWindow() const { return window; }

protected:
    WindowMenuHandler(QWidget* w, const char* constructorLocation);
    QPointer<QWidget> window;
};

// Minimizes its window; enabled while that window is the front non-floating window.
class MinimizeWindowMenuHandler : public WindowMenuHandler
{
public:
    explicit MinimizeWindowMenuHandler(QWidget* w);
    // Whether the window can be minimized (it has a minimize button and is not minimized).
    static bool isCollapsable(const QWidget* w);

protected:
    bool Action(NotifyingMenuItem* item) override;
    void EnableMenu(NotifyingMenuItem* item) override;
};

// The window's own entry: always enabled; shows the window's title (first 31 characters),
// checked while it is the frontmost window; choosing it brings the window to the front.
class WindowListMenuHandler : public WindowMenuHandler
{
public:
    explicit WindowListMenuHandler(QWidget* w);
    static QString entryText(const QString& title) { return title.left(31); }

protected:
    bool Action(NotifyingMenuItem* item) override;
    void EnableMenu(NotifyingMenuItem* item) override;
};

// Zooms its window to the main screen's available area below top 100, and back to the
// bounds it had before; enabled while the window is frontmost and has a zoom box.
class ZoomWindowMenuHandler : public WindowMenuHandler
{
public:
    explicit ZoomWindowMenuHandler(QWidget* w);
    bool IsZoomed = false;
    int oldLeft = 0, oldWidth = 0, oldTop = 0, oldHeight = 0;

    // Zoomed bounds on a screen whose available area is available.
    static QRect zoomedBounds(const QRect& available);
    static bool hasZoomBox(const QWidget* w);

protected:
    bool Action(NotifyingMenuItem* item) override;
    void EnableMenu(NotifyingMenuItem* item) override;
};

// Shrinks the program to its mini window (whatever window it was attached for); enabled
// while the program has a window and something to iconize with is set.
class IconizeFunction : public AbstractMenuHandler
{
public:
    // What iconizing does (shows the mini window and hides the main window).
    static void setIconize(std::function<void()> f);
    static bool canIconize();
    // Runs it; false when none is set.
    static bool iconize();

protected:
    bool Action(NotifyingMenuItem* item) override;
    void EnableMenu(NotifyingMenuItem* item) override;
};
