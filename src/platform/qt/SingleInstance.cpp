#include "platform/qt/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::qt {
namespace {

// A hand-over is a few paths; anything far larger is not ours.
constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;

}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent) : QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::tempPath();
    return dir + QStringLiteral("/quorvel-") + QString::number(::getuid()) + QStringLiteral(".socket");
}

bool SingleInstance::socketIsOurs() const {
    // A socket placed there by another user would receive our paths.
    struct stat st;
    const QByteArray path = QFile::encodeName(name_);
    if (::lstat(path.constData(), &st) != 0) return true;  // nothing there yet
    return st.st_uid == ::getuid() && S_ISSOCK(st.st_mode);
}

bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) {
    if (!socketIsOurs()) return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // Each path in UTF-8 followed by a zero byte; the message ends when the
    // connection closes.
    QByteArray message;
    for (const QString& p : paths) message += p.toUtf8() + '\0';
    socket.write(message);
    bool sent = true;
    while (sent && socket.bytesToWrite() > 0) sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return sent;
}

bool SingleInstance::listen() {
    if (!socketIsOurs()) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left behind by an instance that ended without cleaning up.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
                *buffer += socket->readAll();
                if (buffer->size() > kMaxMessageBytes) socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                socket->deleteLater();
                if (buffer->size() > kMaxMessageBytes) return;
                QStringList paths;
                for (const QByteArray& part : buffer->split('\0'))
                    if (!part.isEmpty()) paths << QString::fromUtf8(part);
                emit filesHandedOver(paths);
            });
        }
    });
    return true;
}

}  // namespace platform::qt
