/*
 * Window-menu handlers. Each EnableMenu consults the WindowStack and claims the item through
 * takeItemWhen when its condition holds; Action runs when that item is chosen. Bodies run under
 * guarded, so a std::exception is logged under the named location and passed on. The single-window
 * handlers keep their window in a QPointer, so a deleted window reads as null and is skipped. The
 * Iconize action is one function shared by the whole process and set from outside.
 */
#include "windows/MenuHandlers.h"

#include "app/WindowPlace.h"
#include "windows/DBCModule.h"
#include "windows/WindowStack.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using DBCModule::Ensure;
using DBCModule::guarded;
using DBCModule::Require;

namespace {
std::function<void()>& iconizeAction()
{
    // Created on first use; empty until setIconize gives it a function.
    static std::function<void()> f;
    return f;
}

WindowStack* stack()
{
    return WindowStack::instance();
}
} // namespace

// --- Bring all to front -------------------------------------------------------------------

void BringAllToFrontMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    // With no windows the item is not claimed and stays as the polling left it, disabled.
    guarded("BringAllToFrontMenuHandler.EnableMenu",
            [&] { takeItemWhen(item, !stack()->windows().isEmpty()); });
}

bool BringAllToFrontMenuHandler::Action(NotifyingMenuItem*)
{
    return guarded("BringAllToFrontMenuHandler.Action", [&] {
        // A copy, so raising cannot disturb the list being walked.
        const QList<QWidget*> windows = stack()->windows();
        if (windows.isEmpty())
            return true;
        windows.first()->show();
        // Qt cannot put a window behind another: raising from the back to the front gives
        // each window its place directly behind the one before it.
        for (qsizetype i = windows.size() - 1; i >= 0; --i)
            windows[i]->raise();
        return true;
    });
}

// --- Window handlers ----------------------------------------------------------------------

WindowMenuHandler::WindowMenuHandler(QWidget* w, const char* constructorLocation)
{
    guarded(constructorLocation, [&] {
        // A null window throws RequireException; guarded logs it and rethrows, so the constructor
        // fails.
        Require(w != nullptr);
        window = w;
        Ensure(window != nullptr);
    });
}

MinimizeWindowMenuHandler::MinimizeWindowMenuHandler(QWidget* w)
    : WindowMenuHandler(w, "MinimizeWindowMenuHandler.Constructor")
{
}

bool MinimizeWindowMenuHandler::isCollapsable(const QWidget* w)
{
    // Needs both the minimize button and a window that is not already minimized.
    return w && (w->windowFlags() & Qt::WindowMinimizeButtonHint) && !w->isMinimized();
}

void MinimizeWindowMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    // Only the front window that is not floating enables it, so each window's handler enables
    // Minimize just for itself.
    guarded("MinimizeWindowMenuHandler.EnableMenu",
            [&] { takeItemWhen(item, window && window == stack()->frontNonFloating()); });
}

bool MinimizeWindowMenuHandler::Action(NotifyingMenuItem*)
{
    return guarded("MinimizeWindowMenuHandler.Action", [&] {
        if (isCollapsable(window))
            window->showMinimized();
        return false;
    });
}

WindowListMenuHandler::WindowListMenuHandler(QWidget* w)
    : WindowMenuHandler(w, "WindowListMenuHandler.Constructor")
{
}

void WindowListMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    guarded("WindowListMenuHandler.EnableMenu", [&] {
        // Claimed before the window check, so the item is enabled either way; only a live window
        // updates its text and check mark.
        takeItemWhen(item, true);
        if (!window)
            return;
        item->setText(entryText(window->windowTitle()));
        item->setCheckable(true);
        item->setChecked(window == stack()->frontmost());
    });
}

bool WindowListMenuHandler::Action(NotifyingMenuItem*)
{
    return guarded("WindowListMenuHandler.Action", [&] {
        if (window) {
            WindowPlace::bringToFront(window);
            // Tells the stack as well, so its frontmost order matches the raised window.
            stack()->activated(window);
        }
        return true;
    });
}

ZoomWindowMenuHandler::ZoomWindowMenuHandler(QWidget* w)
    : WindowMenuHandler(w, "ZoomWindowMenuHandler.Constructor")
{
}

QRect ZoomWindowMenuHandler::zoomedBounds(const QRect& available)
{
    const int top = 100;
    // The height is counted from top 100 down to the area's bottom: area (0,25,1920,1015) gives
    // (0,100,1920,940), bottom 1039 as before.
    return QRect(available.left(), top, available.width(), available.height() - top + available.top());
}

bool ZoomWindowMenuHandler::hasZoomBox(const QWidget* w)
{
    return w && (w->windowFlags() & Qt::WindowMaximizeButtonHint);
}

void ZoomWindowMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    guarded("ZoomWindowMenuHandler.EnableMenu",
            [&] { takeItemWhen(item, window && window == stack()->frontmost() && hasZoomBox(window)); });
}

bool ZoomWindowMenuHandler::Action(NotifyingMenuItem*)
{
    return guarded("ZoomWindowMenuHandler.Action", [&] {
        if (!window)
            return false;
        // The saved bounds come back on every second choice.
        if (IsZoomed) {
            window->setGeometry(oldLeft, oldTop, oldWidth, oldHeight);
        } else {
            const QRect g = window->geometry();
            oldLeft = g.left();
            oldTop = g.top();
            oldWidth = g.width();
            oldHeight = g.height();
            const QRect area = WindowPlace::screenArea(window);
            // On an invalid area the window keeps its bounds, yet IsZoomed still flips below, so
            // the next choice sets the saved, unchanged bounds.
            if (area.isValid())
                window->setGeometry(zoomedBounds(area));
        }
        IsZoomed = !IsZoomed;
        return false;
    });
}

// --- Iconize ------------------------------------------------------------------------------

void IconizeFunction::setIconize(std::function<void()> f)
{
    // Setting an empty function turns Iconize off for every item.
    iconizeAction() = std::move(f);
}

bool IconizeFunction::canIconize()
{
    return bool(iconizeAction());
}

bool IconizeFunction::iconize()
{
    if (!iconizeAction())
        return false;
    iconizeAction()();
    return true;
}

void IconizeFunction::EnableMenu(NotifyingMenuItem* item)
{
    // The location string is kept as it stands in logs.
    guarded("IconizeWindow.EnableMenu",
            [&] { takeItemWhen(item, canIconize() && !stack()->windows().isEmpty()); });
}

bool IconizeFunction::Action(NotifyingMenuItem*)
{
    // Not run under guarded here; an exception from the iconize function reaches PerformAction's
    // guarded.
    iconize();
    return false;
}
