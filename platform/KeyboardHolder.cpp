#include "platform/KeyboardHolder.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace KeyboardHolder {

namespace {

struct FreeReply
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Windows deeper than this are not looked into (real trees are a few levels deep).
constexpr int kMostLevels = 64;
// A window manager's frame holds its client's window a level or two down.
constexpr int kClientDepth = 3;

class XServer
{
public:
    explicit XServer(xcb_connection_t* c) : m_c(c) {}

    // The reply, or nullptr on an error (which is taken here, so that it does not reach the
    // toolkit's event queue as one of its own).
    template <typename T>
    static Reply<T> take(T* reply, xcb_generic_error_t* error)
    {
        std::free(error);
        return Reply<T>(reply);
    }

    std::optional<xcb_window_t> focus() const
    {
        xcb_generic_error_t* e = nullptr;
        auto r = take(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), &e), e);
        if (!r)
            return std::nullopt;
        return r->focus;
    }

    // The window and its ancestors up to the root's child (the window first), and the root;
    // nullopt when a window of the line is gone.
    std::optional<std::vector<xcb_window_t>> lineUp(xcb_window_t w, xcb_window_t* root) const
    {
        std::vector<xcb_window_t> line;
        for (int level = 0; level < kMostLevels; ++level) {
            xcb_generic_error_t* e = nullptr;
            auto r = take(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), &e), e);
            if (!r)
                return std::nullopt;
            if (root)
                *root = r->root;
            if (w == r->root)
                return line;
            line.push_back(w);
            if (r->parent == r->root || r->parent == XCB_NONE)
                return line;
            w = r->parent;
        }
        return line;
    }

    std::vector<xcb_window_t> children(xcb_window_t w) const
    {
        xcb_generic_error_t* e = nullptr;
        auto r = take(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), &e), e);
        if (!r)
            return {};
        const xcb_window_t* first = xcb_query_tree_children(r.get());
        return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(r.get()));
    }

    // Whether the window manager marked the window as a client's top-level window (WM_STATE).
    bool isClient(xcb_window_t w) const
    {
        if (m_wmState == XCB_NONE) {
            static const char name[] = "WM_STATE";
            xcb_generic_error_t* e = nullptr;
            auto r = take(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 1, std::strlen(name), name), &e), e);
            m_wmState = r ? r->atom : XCB_NONE;
            if (m_wmState == XCB_NONE)
                return false;
        }
        xcb_generic_error_t* e = nullptr;
        auto r = take(xcb_get_property_reply(
                          m_c, xcb_get_property(m_c, 0, w, m_wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), &e),
                      e);
        return r && r->type != XCB_NONE;
    }

    // Whether a client's top-level window lies at w or below it, at most depth levels down.
    bool holdsClient(xcb_window_t w, int depth) const
    {
        if (isClient(w))
            return true;
        if (depth <= 0)
            return false;
        for (xcb_window_t child : children(w))
            if (holdsClient(child, depth - 1))
                return true;
        return false;
    }

private:
    xcb_connection_t* m_c;
    mutable xcb_atom_t m_wmState = XCB_NONE;
};

} // namespace

Holder current()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    const XServer x(connection);

    const std::optional<xcb_window_t> focus = x.focus();
    if (!focus)
        return {};
    if (*focus == XCB_NONE || *focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return {Kind::Nobody};
    xcb_window_t root = XCB_NONE;
    const auto line = x.lineUp(*focus, &root);
    if (!line)
        return {};
    if (line->empty())
        return {Kind::Nobody};   // the root window

    // The program's own windows: the focused window or one of its ancestors, or (a window
    // manager that focuses its frames) a window in the same frame.
    const QList<QWindow*> own = QGuiApplication::topLevelWindows();
    for (QWindow* w : own)
        if (w->handle() && std::find(line->begin(), line->end(), xcb_window_t(w->winId())) != line->end())
            return {Kind::Program, w};
    for (QWindow* w : own) {
        if (!w->handle() || !w->isVisible())
            continue;
        const auto ownLine = x.lineUp(xcb_window_t(w->winId()), nullptr);
        if (ownLine && !ownLine->empty() && ownLine->back() == line->back())
            return {Kind::Program, w};
    }

    for (xcb_window_t w : *line)
        if (x.isClient(w))
            return {Kind::OtherProgram};
    if (x.holdsClient(line->back(), kClientDepth))
        return {Kind::OtherProgram};
    return {Kind::Nobody};
}

namespace {

QPointer<QWindow> g_turnPassedOn;

// Whether the toolkit's modal window blocks the window (the toolkit passes its turns on).
bool blocked(const QWindow* w)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || modal == w || modal->isAncestorOf(w, QWindow::IncludeTransients))
        return false;
    return modal->modality() == Qt::ApplicationModal || w->isAncestorOf(modal, QWindow::IncludeTransients);
}

// Sees the X server's events before the toolkit does, in the X server's order.
class TurnWatch : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case XCB_KEY_PRESS:
        case XCB_BUTTON_PRESS:
            g_turnPassedOn = nullptr;   // the user acted in the program since
            break;
        case XCB_FOCUS_IN: {
            const auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            // The keyboard given to the window itself (not the pointer's window standing in, nor
            // the passing moments of a grab).
            if (in->detail == XCB_NOTIFY_DETAIL_POINTER || in->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
                in->detail == XCB_NOTIFY_DETAIL_NONE || in->mode == XCB_NOTIFY_MODE_GRAB ||
                in->mode == XCB_NOTIFY_MODE_UNGRAB)
                break;
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w->handle() && xcb_window_t(w->winId()) == in->event) {
                    if (blocked(w))
                        g_turnPassedOn = w;
                    break;
                }
            break;
        }
        default:
            break;
        }
        return false;
    }
};

} // namespace

void watchTurnsPassedOn()
{
    static TurnWatch watch;
    static QPointer<QGuiApplication> watched;
    if (!qGuiApp || watched == qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    qGuiApp->installNativeEventFilter(&watch);
    watched = qGuiApp;
}

QWindow* takeTurnPassedOn()
{
    return std::exchange(g_turnPassedOn, nullptr);
}

bool giveTo(QWindow* window, unsigned long time)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window || !window->handle() || !window->isExposed())
        return false;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()),
                        time ? xcb_timestamp_t(time) : XCB_CURRENT_TIME);
    xcb_flush(connection);
    return true;
}

} // namespace KeyboardHolder
