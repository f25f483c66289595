/*
 * Converts between store dates, counted in seconds since 1904-01-01 UTC, and Qt date-times by way
 * of Unix milliseconds, shifting by kEpochOffsetSeconds.
 */
#include "settings/PrefDate.h"

#include <cmath>

PrefDate PrefDate::now()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

PrefDate PrefDate::fromDateTime(const QDateTime& dt)
{
    // An invalid date-time becomes total seconds 0, the "never" value.
    if (!dt.isValid())
        return PrefDate(0.0);
    return PrefDate(double(dt.toMSecsSinceEpoch()) / 1000.0 + double(kEpochOffsetSeconds));
}

QDateTime PrefDate::toDateTime() const
{
    const double ms = (totalSeconds - double(kEpochOffsetSeconds)) * 1000.0;
    // A NaN or infinite stored value gives 1904-01-01 UTC, the same instant as total seconds 0.
    if (!std::isfinite(ms))
        return QDateTime::fromMSecsSinceEpoch(-kEpochOffsetSeconds * 1000, Qt::UTC).toLocalTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC).toLocalTime();
}
