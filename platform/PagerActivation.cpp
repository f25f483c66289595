/*
 * Watches, on an X connection of its own, for _NET_ACTIVE_WINDOW client messages that name one
 * window and carry the pager source. The constructor opens the connection and selects substructure
 * events on the root window. A socket notifier drives read, which sets a pending flag on a match.
 * take makes a round trip first, then returns the flag and clears it. requested is emitted only
 * when the flag goes from clear to set.
 */
#include "platform/PagerActivation.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/xcb.h>

namespace {
// The source of a _NET_ACTIVE_WINDOW request that a task bar or pager sends.
constexpr quint32 kSourcePager = 2;
} // namespace

struct PagerActivation::Watch
{
    xcb_connection_t* c = nullptr;
    xcb_atom_t activeWindow = XCB_NONE;
    xcb_window_t window = XCB_NONE;
};

PagerActivation::PagerActivation(QWindow* window, QObject* parent) : QObject(parent)
{
    // Off X11, or without a window, m_watch stays null: read then does nothing and take returns
    // false.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    static const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), &error);
    std::free(error);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!atom || !screen) {
        std::free(atom);
        xcb_disconnect(c);
        return;
    }
    m_watch = new Watch{c, atom->atom, xcb_window_t(window->winId())};
    std::free(atom);
    // Messages to the root window for the window manager reach every client that selects
    // substructure notification there.
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        const bool before = m_pending;
        read();
        // Several requests that arrive before the next take() produce only one signal.
        if (m_pending && !before)
            emit requested();
    });
}

PagerActivation::~PagerActivation()
{
    // The notifier is deleted first, so it never watches the socket after xcb_disconnect closes
    // it.
    delete m_notifier;
    if (m_watch) {
        xcb_disconnect(m_watch->c);
        delete m_watch;
    }
}

void PagerActivation::read()
{
    if (!m_watch)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_watch->c)) {
        // Masking with 0x7f clears the bit that X sets on events sent by a client, which these
        // messages are.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == m_watch->activeWindow && message->window == m_watch->window &&
                message->format == 32 && message->data.data32[0] == kSourcePager)
                m_pending = true;
        }
        std::free(event);
    }
    // The display gone: nothing more comes (and its socket would wake the loop for ever).
    if (m_notifier && xcb_connection_has_error(m_watch->c))
        m_notifier->setEnabled(false);
}

bool PagerActivation::take()
{
    if (m_watch) {
        // A round trip: every event sent before it is then read.
        xcb_generic_error_t* error = nullptr;
        // The reply is freed unread; only waiting for it matters.
        std::free(xcb_get_input_focus_reply(m_watch->c, xcb_get_input_focus(m_watch->c), &error));
        std::free(error);
        read();
    }
    // Returns the flag and clears it in one step, so each request is reported once.
    return std::exchange(m_pending, false);
}
