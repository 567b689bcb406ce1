#pragma once

// How running instances of Mirsand tell each other that the recent-projects list or the
// program settings changed. Each instance listens on a local socket of its own in
// $XDG_RUNTIME_DIR/Mirsand; a message is one known byte and carries no data: the hearer only
// reloads. Everything is asynchronous, so a hung or vanished peer never holds up the UI thread.
//
// The folder must be a real directory (not a link), owned by this user and closed to everyone
// else (mode 0700); it is made so when missing. When it is not, or when there is no runtime
// folder, nothing is sent or heard between instances and an instance only hears itself. Socket
// files of instances that are gone are removed when a send finds them refusing. Any other input
// on a socket is ignored.

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace mirsand {

enum class BroadcastMessage : char
{
    RecentProjectsChanged = 'R',
    ProgramSettingsChanged = 'S',
};

class InstanceBroadcast : public QObject
{
    Q_OBJECT

public:
    // folder: where the instances' sockets live (empty: none, this instance only hears itself);
    // owner: the user that must own it.
    InstanceBroadcast(const QString &folder, uid_t owner, QObject *parent = nullptr);
    // The folder under $XDG_RUNTIME_DIR, owned by the current user.
    explicit InstanceBroadcast(QObject *parent = nullptr);
    ~InstanceBroadcast() override;

    // Tells every instance, this one included (later, from the event loop).
    void Send(BroadcastMessage message);

    // Whether this instance listens for others (the folder passed its checks).
    bool IsListening() const;
    QString SocketPath() const;
    // Why the folder was refused; empty when it was not.
    const QString &Refusal() const { return m_refusal; }

    static QString DefaultFolder();

signals:
    void RecentProjectsChanged();
    void ProgramSettingsChanged();

private:
    void Listen(uid_t owner);
    void Deliver(char byte);
    void Accept();
    void SendTo(const QString &socketPath, char byte);

    QString m_folder;
    QString m_refusal;
    QLocalServer *m_server = nullptr;
};

// Checks the folder for sockets: an existing directory, not a link, owned by owner, without
// access for group or others. Makes it (mode 0700) when it is missing. Returns the reason for a
// refusal, or an empty text.
QString CheckBroadcastFolder(const QString &folder, uid_t owner);

} // namespace mirsand
