#pragma once
#include <QDateTime>

// The current date and time, behind an interface so that tests can set it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The system clock.
Clock& systemClock();

// Clock for tests: shows what the test sets.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)) : current(start) {}
    QDateTime now() const override { return current; }
    void advanceSeconds(qint64 s) { current = current.addSecs(s); }
    QDateTime current;
};
