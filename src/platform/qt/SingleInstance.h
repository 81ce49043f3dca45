#pragma once
// One running instance per user and display. The instance holds a lock file
// beside its socket (both of the user and the display), so of several
// launches on a display at the same moment exactly one runs; every later
// launch hands its file arguments to that instance over the socket, waits
// for its one-byte acknowledgement and ends. The running
// instance receives them as open-document requests. Socket and lock lie in
// the user's own runtime folder (runtimeFolder); without one the launch
// runs alone. Only
// their owner may use them. File paths travel as bytes, whatever their
// encoding.

#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace platform::qt {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket path in this user's runtime folder; the lock file is this
    // path + ".lock". Empty when there is no runtime folder of the user's
    // own (one of another user's, a link, a file): `start` then runs alone.
    // The socket is "quorvel-<display>.socket", or "quorvel.socket" where no
    // display is named.
    static QString defaultServerName();
    // The display the application shows its windows on, as a name: the
    // Wayland display under Wayland, else the X display without its screen
    // number ("" when none is set).
    static QString displayKey();
    // The user's runtime folder: XDG_RUNTIME_DIR where it names a folder of
    // this user's own that no one else may use; otherwise "quorvel-<user
    // number>" in the temporary folder, made 0700 (an own one with other
    // bits is narrowed to 0700). Empty, with a line on stderr that names
    // it, when that one is not this user's own folder.
    static QString runtimeFolder();
    QString lockFileName() const { return name_ + QStringLiteral(".lock"); }

    enum class Start {
        Listening,   // this launch holds the lock and listens: it is the instance
        HandedOver,  // the running instance acknowledged `paths`: this launch ends
        NoAnswer,    // an instance holds the lock but did not acknowledge in time
        Alone,       // no runtime folder of our own, or the lock or the socket
                     // belongs to someone else (or cannot be made): this launch
                     // runs on its own, unreachable for others
    };

    // Takes the lock and listens, or hands `paths` (possibly none) to the
    // instance that holds it and waits at most `timeoutMs` for its
    // acknowledgement. Never removes a socket that a live instance may use.
    Start start(const QByteArrayList& paths, int timeoutMs = 10000);

    // Why `start` gave Alone, for the warning.
    const QString& aloneReason() const { return aloneReason_; }

signals:
    // A later launch handed these paths over (an empty list: it had none).
    void filesHandedOver(const QByteArrayList& paths);

private:
    bool listen();
    Start alone(QString reason);
    void serve();
    void receiveFrom(QLocalSocket* socket);

    QString name_;
    QString aloneReason_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace platform::qt
