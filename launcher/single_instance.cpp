/*
 * Carries a one-line request and a one-line reply between two processes over a local socket. The
 * asking side blocks and retries, while the listening side answers from Qt signals and so needs a
 * running event loop. Both must use the same name, which NameFor derives.
 */
#include "single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {
constexpr const char* kRaise = "raise\n";
constexpr const char* kDone = "ok\n";
constexpr int kStepMs = 1000;
}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::NameFor(const std::filesystem::path& gameDir) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(gameDir, ec);
    // canonical() fails for a folder that does not exist; this then tidies "." and ".." without
    // resolving symlinks.
    if (ec) canonical = std::filesystem::absolute(gameDir, ec).lexically_normal();
    // Keeping 24 of the 64 hex digits shortens the socket's path, whose length Unix limits.
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(canonical.native()),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(24);
    return QStringLiteral("zorv-launcher-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool InstanceChannel::Listen(const QString& name) {
    delete m_pServer;
    m_pServer = new QLocalServer(this);
    // Takes effect only if set before listen().
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the game folder listens, so a socket already there is a dead one's.
    QLocalServer::removeServer(name);
    if (!m_pServer->listen(name)) return false;
    connect(m_pServer, &QLocalServer::newConnection, this, &InstanceChannel::OnConnection);
    return true;
}

void InstanceChannel::OnConnection() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The request may arrive in pieces; until its newline is in, wait for the next
            // readyRead.
            if (!socket->canReadLine()) return;
            const QByteArray request = socket->readLine(64);
            if (request == kRaise) {
                socket->write(kDone);
                socket->flush();
                emit raiseRequested();
            }
            // Queued bytes go out before the close; any other request gets no reply.
            socket->disconnectFromServer();
        });
    }
}

bool InstanceChannel::AskToRaise(const QString& name, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(kStepMs)) {
            socket.write(kRaise);
            if (socket.waitForBytesWritten(kStepMs)) {
                // Ends at a full line, or when a wait fails; a partial reply then fails the
                // comparison and leads to another try.
                while (!socket.canReadLine() && socket.waitForReadyRead(kStepMs)) {
                }
                if (socket.readLine(64) == kDone) return true;
            }
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}
