#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user and edition: a second start asks the running one to bring its
// main window back (the re-open event) and ends. The local socket is reachable by the user only.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The server name: edition, user id and the preferences folder in use.
    static QString defaultName();

    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and was asked to re-open.
    bool notifyRunning(int timeoutMs = 500);
    // Starts listening for later starts; false when the name cannot be taken.
    bool listen();
    bool isListening() const;
    QString name() const { return m_name; }

signals:
    // A later start asked this instance to re-open.
    void reopenRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
