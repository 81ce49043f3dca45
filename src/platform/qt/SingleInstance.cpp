#include "platform/qt/SingleInstance.h"

#include "platform/Failure.h"
#include "platform/qt/LogFailure.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::qt {
namespace {

// A hand-over is a few paths; anything far larger is not ours.
constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;

// The message: each path followed by a zero byte, then one more zero byte.
// The answer: this one byte, sent once the whole message has been read.
constexpr char kAcknowledgement = '\x06';

// How long a later launch waits between two tries to reach an instance that
// holds the lock but does not listen yet (it is starting).
constexpr unsigned long kRetryMs = 25;

enum class Owner { Nobody, Us, Other };

// Who owns the entry at `path`: nothing there, this user with the expected
// kind of entry, or someone else (another user, or an entry of another kind,
// such as a link, which could lead anywhere).
Owner ownerOf(const QString& path, mode_t kind) {
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0) return Owner::Nobody;
    return st.st_uid == ::getuid() && (st.st_mode & S_IFMT) == kind ? Owner::Us : Owner::Other;
}

// The paths of a complete message, or nothing while it is incomplete.
std::optional<QByteArrayList> parseMessage(const QByteArray& bytes) {
    QByteArrayList paths;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\0', pos);
        if (end < 0) return std::nullopt;
        if (end == pos) return paths;  // the empty record ends the message
        paths << bytes.mid(pos, end - pos);
        pos = end + 1;
    }
}

void logHandedOver(const QByteArrayList& paths) {
    // The path's own bytes: a name need not be UTF-8.
    for (const QByteArray& p : paths) std::fprintf(stderr, "Quorvel: file handed over: %s\n", p.constData());
    if (paths.isEmpty()) std::fprintf(stderr, "Quorvel: a launch without a file handed over\n");
    std::fflush(stderr);
}

}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent) : QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
    const QString dir = runtimeFolder();
    if (dir.isEmpty()) return {};
    // One instance per user and display: the runtime folder is the user's,
    // and a launch on another display gets a window on its own display.
    const QString display = displayKey();
    return dir + QStringLiteral("/quorvel") + (display.isEmpty() ? QString() : QLatin1Char('-') + display) +
           QStringLiteral(".socket");
}

QString SingleInstance::runtimeFolder() {
    // No other user can place anything in a folder of this user's own that
    // only this user may search, unlike in the temporary folder itself.
    const uid_t user = ::geteuid();
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!given.isEmpty() && given.front() == '/' && ::stat(given.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == user && (st.st_mode & 077) == 0)
        return QFile::decodeName(given);
    // Keyed by the user's number: users without a name (no passwd entry)
    // get places of their own too.
    const QString path = QDir::tempPath() + QStringLiteral("/quorvel-") + QString::number(user);
    const QByteArray native = QFile::encodeName(path);
    const auto refuse = [&](const char* why) {
        std::fprintf(stderr, "Quorvel: %s %s\n", native.constData(), why);
        std::fflush(stderr);
        return QString();
    };
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return refuse("cannot be made");
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool ours = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == user;
    // Ours with other bits (a umask that took the owner's, say): narrowed.
    const bool narrow = ours && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0;
    if (fd >= 0) ::close(fd);
    if (!ours) return refuse("is no folder of this user's own (another user's, a link or a file)");
    if (narrow) return refuse("cannot be made private to this user (0700)");
    return path;
}

QString SingleInstance::displayKey() {
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    QString display = qEnvironmentVariable(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    if (!wayland) {
        // "host:0" and "host:0.1" name one display: the screen number goes.
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
        if (colon >= 0 && dot > colon) display.truncate(dot);
    }
    // A display named by a path stays one name in the runtime folder, and
    // a long one keeps the socket's path within its limit.
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (display.size() > 32)
        display = QString::fromLatin1(QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha1).toHex());
    return display;
}

SingleInstance::Start SingleInstance::alone(QString reason) {
    aloneReason_ = std::move(reason);
    return Start::Alone;
}

SingleInstance::Start SingleInstance::start(const QByteArrayList& paths, int timeoutMs) {
    if (name_.isEmpty())
        return alone(QStringLiteral("there is no runtime folder of this user's own for the socket and its lock"));
    const QString lockName = lockFileName();
    lock_ = std::make_unique<QLockFile>(lockName);
    // Stale only when the process that made it has gone; never by its age,
    // since an instance may run for days.
    lock_->setStaleLockTime(0);

    QByteArray message;
    for (const QByteArray& p : paths) message += p + '\0';
    message += '\0';

    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A lock file or socket that another user placed there could make
        // us hand our paths to a stranger, or wait for one.
        if (ownerOf(lockName, S_IFREG) == Owner::Other)
            return alone(QStringLiteral("the lock file %1 belongs to someone else").arg(lockName));
        if (lock_->tryLock(0)) {
            if (listen()) return Start::Listening;
            lock_->unlock();  // the next launch finds the same and runs alone too
            return alone(QStringLiteral("cannot listen on %1").arg(name_));
        }
        if (lock_->error() != QLockFile::LockFailedError)
            return alone(QStringLiteral("cannot make the lock file %1").arg(lockName));
        if (ownerOf(name_, S_IFSOCK) == Owner::Other)
            return alone(QStringLiteral("the socket %1 belongs to someone else").arg(name_));

        // A live instance holds the lock; it listens once it has started.
        QLocalSocket socket;
        socket.connectToServer(name_);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
            socket.write(message);
            bool answered = false;
            while (!answered && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
                if (socket.bytesToWrite() > 0)
                    socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
                else if (socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                    answered = socket.read(1) == QByteArray(1, kAcknowledgement);
            }
            socket.abort();
            return answered ? Start::HandedOver : Start::NoAnswer;
        }
        if (deadline.hasExpired()) return Start::NoAnswer;
        QThread::msleep(kRetryMs);
    }
}

bool SingleInstance::listen() {
    if (ownerOf(name_, S_IFSOCK) == Owner::Other) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the lock, so no live instance listens here: a
    // socket file left behind is one of an instance that has ended.
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

// Both entries of the hand-over from the event loop run through this: no
// failure may leave them; one ends that hand-over only, logged, and the
// other launch gets no acknowledgement.
template <class F>
void caughtAtEntry(QLocalSocket* socket, F&& work) noexcept {
    if (platform::catchFailures(std::forward<F>(work),
                                [](const platform::Failure& failure) { logFailure("A hand-over", failure); }))
        return;
    if (socket) socket->abort();
}

void SingleInstance::serve() {
    // An entry from the event loop (a new connection).
    caughtAtEntry(nullptr, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            caughtAtEntry(socket, [this, socket] { receiveFrom(socket); });
        }
    });
}

void SingleInstance::receiveFrom(QLocalSocket* socket) {
    struct Received {
        QByteArray bytes;
        bool done = false;
    };
    auto received = std::make_shared<Received>();
    // An entry from the event loop (data arrived).
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received]() noexcept {
        caughtAtEntry(socket, [&] {
            if (received->done) return;
            received->bytes += socket->readAll();
            const auto paths = parseMessage(received->bytes);
            if (!paths) {
                if (received->bytes.size() > kMaxMessageBytes) socket->abort();
                return;
            }
            received->done = true;
            logHandedOver(*paths);
            // Acknowledged once read: the files are opened when the
            // window is free, which may be later.
            socket->write(&kAcknowledgement, 1);
            socket->disconnectFromServer();
            emit filesHandedOver(*paths);
        });
    });
}

}  // namespace platform::qt
