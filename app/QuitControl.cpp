/*
 * Runs the program's end as three states. request() moves Running to Quitting, starts a
 * single-shot timer that calls force() after the wait limit, emits quitting() and tries
 * endWhenFree(). Objects passed to hold() keep the end back; release() or their destruction
 * removes them and tries again. Once no live holder is left, end() is queued, and it moves to
 * Ending and emits ending() a single time, since it acts only from Quitting.
 */
#include "app/QuitControl.h"

#include <QTimer>

QuitControl::QuitControl(QObject* parent)
    : QObject(parent)
{
}

QuitControl::~QuitControl() = default;

void QuitControl::request(Source source)
{
    switch (m_state) {
    case State::Running:
        m_state = State::Quitting;
        m_limit = new QTimer(this);
        m_limit->setSingleShot(true);
        connect(m_limit, &QTimer::timeout, this, &QuitControl::force);
        m_limit->start(m_waitLimitMs);
        emit quitting();
        endWhenFree();
        break;
    case State::Quitting:
        if (source != Source::LastWindow)
            force();
        break;
    case State::Ending:
        break;
    }
}

void QuitControl::hold(QObject* holder)
{
    if (m_state != State::Quitting || !holder || m_holders.contains(holder))
        return;
    m_holders.append(holder);
    connect(holder, &QObject::destroyed, this, [this, holder] { release(holder); });
}

void QuitControl::release(QObject* holder)
{
    const qsizetype before = m_holders.size();
    // Entries whose object is already gone are dropped along with holder, so a dead entry can
    // never keep the end back.
    m_holders.removeIf([holder](const QPointer<QObject>& p) { return p.isNull() || p == holder; });
    if (holder)
        disconnect(holder, &QObject::destroyed, this, nullptr);
    // Only an actual removal retries the end; releasing an object that held nothing does nothing.
    if (m_holders.size() != before)
        endWhenFree();
}

int QuitControl::holds() const
{
    int n = 0;
    for (const QPointer<QObject>& p : m_holders)
        n += p.isNull() ? 0 : 1;
    return n;
}

void QuitControl::endWhenFree()
{
    if (m_state != State::Quitting || holds() > 0 || m_endQueued)
        return;
    // From the event loop, never from inside the event (a window's close) that asked.
    m_endQueued = true;
    QMetaObject::invokeMethod(this, &QuitControl::end, Qt::QueuedConnection);
}

void QuitControl::force()
{
    if (m_state != State::Quitting)
        return;
    emit forced();
    // Disconnecting first keeps holders destroyed later from calling release() on an emptied list.
    for (const QPointer<QObject>& p : std::as_const(m_holders))
        if (p)
            disconnect(p, &QObject::destroyed, this, nullptr);
    m_holders.clear();
    endWhenFree();
}

void QuitControl::end()
{
    if (m_state != State::Quitting)
        return;
    m_state = State::Ending;
    // Deleting the timer stops it, so the limit cannot fire after the end.
    delete m_limit;
    m_limit = nullptr;
    emit ending();
}
