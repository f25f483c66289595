#pragma once

#include <QDateTime>

// A date value of the preference store: total seconds since 1904-01-01 00:00:00 UTC, so
// total seconds 0 lies decades before any real date (it marks "never").
class PrefDate
{
public:
    double totalSeconds = 0.0;

    PrefDate() = default;
    explicit PrefDate(double seconds) : totalSeconds(seconds) {}

    static PrefDate now();
    static PrefDate fromDateTime(const QDateTime& dt);
    QDateTime toDateTime() const;  // local time

    // Seconds from 1904-01-01 to 1970-01-01 (UTC).
    static constexpr qint64 kEpochOffsetSeconds = 2082844800;

    bool operator==(const PrefDate& o) const { return totalSeconds == o.totalSeconds; }
};
