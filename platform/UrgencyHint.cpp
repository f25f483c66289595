/*
 * Reads the window's WM_HINTS property, sets or clears the urgency bit in its flags word, and
 * writes all nine words back so the other hints stay as they were. Without an X11 connection, a
 * window or its native handle it does nothing.
 */
#include "platform/UrgencyHint.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace UrgencyHint {

namespace {
// WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon x and y, icon mask,
// window group; the flag that marks the window urgent.
constexpr int kFields = 9;
constexpr quint32 kUrgencyFlag = 1u << 8;
} // namespace

void set(QWindow* window, bool urgent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    // Zeroed, so a missing or short property is written back with every field other than the flags
    // at zero.
    std::array<quint32, kFields> hints{};
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kFields), &error);
    std::free(error);
    if (reply && reply->format == 32) {
        const int length = xcb_get_property_value_length(reply);
        // The length is in bytes and is capped at the array's 36, so a longer property is cut to
        // nine words.
        std::memcpy(hints.data(), xcb_get_property_value(reply), std::min<size_t>(std::max(length, 0), sizeof hints));
    }
    std::free(reply);
    const quint32 flags = urgent ? hints[0] | kUrgencyFlag : hints[0] & ~kUrgencyFlag;
    // The write is skipped only when the property was read and its flag already matches; when no
    // reply came, the hints are always written.
    if (flags == hints[0] && reply)
        return;
    hints[0] = flags;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, kFields, hints.data());
    xcb_flush(c);
}

} // namespace UrgencyHint
