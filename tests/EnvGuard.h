#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <optional>

// An environment variable set or cleared for the life of the object, then put back as it was
// (cleared again when it was not set).
class EnvGuard
{
public:
    // Sets name to value (std::nullopt: clears it).
    EnvGuard(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        set(value);
    }
    EnvGuard(const char* name, std::nullptr_t) = delete;   // a null text: say std::nullopt
    ~EnvGuard() { set(m_had ? std::optional<QByteArray>(m_old) : std::nullopt); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    // A new value while the guard lasts (std::nullopt: cleared).
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
