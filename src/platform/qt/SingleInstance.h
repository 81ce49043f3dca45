#pragma once
// One running instance per user. A later launch hands its file arguments to
// the running instance over a local socket and ends; the running instance
// receives them as open-document requests. The socket lies in the user's
// runtime folder (else the temporary folder) and only its owner may connect.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace platform::qt {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket path.
    static QString defaultServerName();

    // Hands the paths (possibly none) to a running instance. False when no
    // instance listens, so this one should run.
    bool handOver(const QStringList& paths, int timeoutMs = 2000);

    // Starts listening for later launches. False when that is not possible
    // (this instance then runs on its own).
    bool listen();

signals:
    // A later launch handed these paths over (an empty list: it had none).
    void filesHandedOver(const QStringList& paths);

private:
    bool socketIsOurs() const;

    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace platform::qt
