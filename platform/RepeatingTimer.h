#pragma once
#include <QObject>
#include <QTimer>

// A timer with a period in milliseconds and a mode: 0 off, 1 fires once, 2 repeats.
// Each firing emits fired() on the event loop.
class RepeatingTimer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Off = 0, Once = 1, Repeating = 2 };
    using QObject::QObject;
    virtual void setPeriod(int ms) = 0;
    virtual int period() const = 0;
    virtual void setMode(int mode) = 0;
    virtual int mode() const = 0;

signals:
    void fired();
};

// The real timer (QTimer behind it).
class QtRepeatingTimer : public RepeatingTimer
{
    Q_OBJECT
public:
    explicit QtRepeatingTimer(int periodMs, QObject* parent = nullptr);
    void setPeriod(int ms) override;
    int period() const override { return m_timer.interval(); }
    void setMode(int mode) override;
    int mode() const override { return m_mode; }

private:
    QTimer m_timer;
    int m_mode = Off;
};

// Timer for tests: never fires by itself; fire() fires it when its mode is on.
class ManualTimer : public RepeatingTimer
{
    Q_OBJECT
public:
    explicit ManualTimer(int periodMs = 0, QObject* parent = nullptr) : RepeatingTimer(parent), m_period(periodMs) {}
    void setPeriod(int ms) override { m_period = ms; }
    int period() const override { return m_period; }
    void setMode(int mode) override { m_mode = mode; }
    int mode() const override { return m_mode; }
    // Fires as the real timer would at the end of a period; false when the timer is off.
    bool fire()
    {
        if (m_mode == Off)
            return false;
        if (m_mode == Once)
            m_mode = Off;
        emit fired();
        return true;
    }

private:
    int m_period;
    int m_mode = Off;
};
