#pragma once
#include <QObject>

class QSocketNotifier;
class QWindow;

// A task bar's or pager's request that the window manager activate a window of the program (on
// X11 a _NET_ACTIVE_WINDOW message to the root window whose source is a pager): the user turned
// to that window, as a click on it does. Requests of programs (this one's included) do not count.
// Seen on a connection of its own to the X server, so that the toolkit's connection gets no
// events it did not ask for. Elsewhere there are none.
class PagerActivation : public QObject
{
    Q_OBJECT
public:
    explicit PagerActivation(QWindow* window, QObject* parent = nullptr);
    ~PagerActivation() override;

    // Whether a request came for the window since the last call (or since the watch began),
    // counting every request the X server sent before this call.
    bool take();

signals:
    // A request came (also reported by take()).
    void requested();

private:
    void read();

    struct Watch;
    Watch* m_watch = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    bool m_pending = false;
};
