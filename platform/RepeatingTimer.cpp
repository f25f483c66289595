/*
 * A QTimer-backed RepeatingTimer whose mode picks single-shot or repeating firing, plus a
 * process-wide Clock that reads the system time.
 */
#include "platform/Clock.h"
#include "platform/RepeatingTimer.h"

QtRepeatingTimer::QtRepeatingTimer(int periodMs, QObject* parent) : RepeatingTimer(parent)
{
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Once is reset to Off before fired(), so a handler already sees mode() as Off and may set
        // a new mode.
        if (m_mode == Once)
            m_mode = Off;
        emit fired();
    });
}

void QtRepeatingTimer::setPeriod(int ms)
{
    m_timer.setInterval(ms);
}

void QtRepeatingTimer::setMode(int mode)
{
    m_mode = (mode == Once || mode == Repeating) ? mode : Off;
    if (m_mode == Off) {
        m_timer.stop();
        return;
    }
    m_timer.setSingleShot(m_mode == Once);
    m_timer.start();
}

namespace {
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
} // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}
