/*
 * One timestamp records when the keyboard came; -1 means not held. left counts down from it plus
 * kDelayMs, never below zero.
 */
#include "app/KeyDelay.h"

#include <algorithm>

void KeyDelay::keyboardIn(qint64 now)
{
    if (m_since < 0)
        m_since = now;
}

void KeyDelay::keyboardOut()
{
    m_since = -1;
}

bool KeyDelay::acts(qint64 now) const
{
    return left(now) == 0;
}

qint64 KeyDelay::left(qint64 now) const
{
    if (m_since < 0)
        return -1;
    return std::max<qint64>(0, m_since + kDelayMs - now);
}
