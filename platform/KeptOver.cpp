/*
 * Sets or removes WM_TRANSIENT_FOR on a window's X11 native window, pointing at another window of
 * the program. Off X11, or before either native window exists, it sets nothing.
 */
#include "platform/KeptOver.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace KeptOver {

void set(QWindow* window, QWindow* over)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    if (over && over->handle()) {
        const auto owner = xcb_window_t(over->winId());
        // One 32-bit window id, replacing any earlier owner.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    } else {
        xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    // Sends the queued request to the X server at once.
    xcb_flush(c);
}

} // namespace KeptOver
