/*
 * Lets running instances signal each other through one local socket per instance in a private
 * folder. Listen checks the folder with CheckBroadcastFolder and, when it passes, opens a server
 * under a unique name; otherwise the reason is kept as the refusal. Send queues the message to
 * this instance, then connects to every other matching socket in the folder and writes one byte.
 * Accept reads each incoming peer once and hands a single byte to Deliver, which turns the known
 * bytes into signals. Every socket, outgoing or incoming, is limited by a timeout and deleted
 * later, so no peer can stall the event loop.
 */
#include "ui/app/InstanceBroadcast.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace mirsand {
namespace {

// Each connection in either direction is aborted after this long.
constexpr int kPeerTimeoutMs = 2000;
// More than any message; a peer that sends more is not one of ours.
constexpr qint64 kMaxInput = 16;
constexpr const char *kSocketPrefix = "instance-";

bool IsKnownByte(char byte)
{
    return byte == char(BroadcastMessage::RecentProjectsChanged) ||
           byte == char(BroadcastMessage::ProgramSettingsChanged);
}

} // namespace

QString CheckBroadcastFolder(const QString &folder, uid_t owner)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info
    {
    };
    // lstat rather than stat, so a link standing in for the folder is seen as a link and refused
    // below.
    if (lstat(path.constData(), &info) != 0) {
        if (errno != ENOENT) {
            return QString("cannot look at %1: %2").arg(folder, std::strerror(errno));
        }
        // Made private from the start; a folder made meanwhile by someone else is checked below.
        if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            return QString("cannot make %1: %2").arg(folder, std::strerror(errno));
        }
        // Looks again after making it, because the checks below must run on what is there now,
        // whoever made it.
        if (lstat(path.constData(), &info) != 0) {
            return QString("cannot look at %1: %2").arg(folder, std::strerror(errno));
        }
    }
    if (S_ISLNK(info.st_mode)) {
        return QString("%1 is a link").arg(folder);
    }
    if (!S_ISDIR(info.st_mode)) {
        return QString("%1 is not a folder").arg(folder);
    }
    if (info.st_uid != owner) {
        return QString("%1 belongs to another user").arg(folder);
    }
    // 077 is every group and other bit: mode 0750 gives 0050 and is refused, while 0700 gives 0
    // and passes.
    if ((info.st_mode & 077) != 0) {
        return QString("%1 is open to other users").arg(folder);
    }
    return {};
}

QString InstanceBroadcast::DefaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A missing or relative runtime path gives an empty folder, which Listen turns into the
    // refusal "no runtime folder".
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime)) {
        return {};
    }
    return QDir(runtime).filePath("Mirsand");
}

InstanceBroadcast::InstanceBroadcast(const QString &folder, uid_t owner, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    Listen(owner);
}

InstanceBroadcast::InstanceBroadcast(QObject *parent)
    : InstanceBroadcast(DefaultFolder(), getuid(), parent)
{}

InstanceBroadcast::~InstanceBroadcast()
{
    if (m_server) {
        m_server->close(); // removes the socket file
    }
}

void InstanceBroadcast::Listen(uid_t owner)
{
    if (m_folder.isEmpty()) {
        m_refusal = "no runtime folder";
        return;
    }
    m_refusal = CheckBroadcastFolder(m_folder, owner);
    if (!m_refusal.isEmpty()) {
        return;
    }
    m_server = new QLocalServer(this);
    // On top of the private folder, this limits the socket file itself to the current user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The name is the prefix, the process id and a random 32-bit value as 8 hex digits, as in
    // instance-4242-00a1b2c3, so two sockets rarely share a name even when a pid is reused.
    const QString name = QDir(m_folder).filePath(
        QString("%1%2-%3")
            .arg(kSocketPrefix)
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0')));
    // On failure the server is dropped, which leaves IsListening false and keeps the server's
    // error as the refusal.
    if (!m_server->listen(name)) {
        m_refusal = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceBroadcast::Accept);
}

bool InstanceBroadcast::IsListening() const
{
    return m_server && m_server->isListening();
}

QString InstanceBroadcast::SocketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void InstanceBroadcast::Send(BroadcastMessage message)
{
    const char byte = char(message);
    // This instance hears itself from the event loop, like the others.
    QMetaObject::invokeMethod(
        this, [this, byte] { Deliver(byte); }, Qt::QueuedConnection);
    // Without a server the folder was refused and no peers are reached, but the queued call above
    // still delivers to this instance.
    if (!IsListening()) {
        return;
    }
    const QDir folder(m_folder);
    const QString own = SocketPath();
    // The System filter is what makes entryList return the socket entries.
    for (const QString &name : folder.entryList({QString(kSocketPrefix) + "*"}, QDir::System)) {
        const QString path = folder.filePath(name);
        // Skips its own socket, since the self-delivery is already queued.
        if (path == own) {
            continue;
        }
        struct stat info
        {
        };
        // Only sockets of ours: the folder is private, but a link or a stray file is not a peer.
        if (lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
            info.st_uid != getuid()) {
            continue;
        }
        SendTo(path, byte);
    }
}

void InstanceBroadcast::SendTo(const QString &socketPath, char byte)
{
    // The socket is a child of the broadcast and the timer a child of the socket, so deleting the
    // socket also stops its timer; the timeout, disconnect and error paths each end in
    // deleteLater.
    auto *socket = new QLocalSocket(this);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::connected, socket, [socket, byte] {
        socket->write(&byte, 1);
        socket->disconnectFromServer(); // after the byte is written
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::errorOccurred, socket,
            [socket, socketPath](QLocalSocket::LocalSocketError error) {
                // Nobody listens any more: an instance that ended without closing its socket.
                if (error == QLocalSocket::ConnectionRefusedError) {
                    // Only a refused connection removes the file; a timeout or any other error
                    // leaves it in place.
                    QFile::remove(socketPath);
                }
                socket->deleteLater();
            });
    // The timer starts before the connect, so a peer that never answers is cut off after
    // kPeerTimeoutMs.
    timer->start(kPeerTimeoutMs);
    socket->connectToServer(socketPath);
}

void InstanceBroadcast::Accept()
{
    // Drains all pending connections, since one newConnection signal can stand for several.
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // With peer as the context, the abort is dropped if peer is deleted first.
        QTimer::singleShot(kPeerTimeoutMs, peer, [peer] { peer->abort(); });
        connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
            // A message counts only when exactly one byte was read and nothing more waits: "RS"
            // reads two bytes and is ignored.
            const QByteArray input = peer->read(kMaxInput);
            // One known byte is a message; anything else is ignored whole.
            if (input.size() == 1 && peer->bytesAvailable() == 0) {
                Deliver(input.at(0));
            }
            // The connection ends after this first read, whatever it held.
            peer->abort();
            peer->deleteLater();
        });
    }
}

void InstanceBroadcast::Deliver(char byte)
{
    // Bytes other than the two known messages are dropped here, for peers and for the queued
    // self-delivery alike.
    if (!IsKnownByte(byte)) {
        return;
    }
    if (byte == char(BroadcastMessage::RecentProjectsChanged)) {
        emit RecentProjectsChanged();
    } else {
        emit ProgramSettingsChanged();
    }
}

} // namespace mirsand
