// One launcher per game folder. The launcher that holds the folder listens on a local socket
// named after the folder; a second one started on the same folder asks it to come to the front
// and ends. The name is made from a hash of the folder's canonical path and the user's id, and
// only the same user may connect.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>

class QLocalServer;

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket name for a game folder.
    static QString NameFor(const std::filesystem::path& gameDir);

    // Starts answering on `name`, replacing a socket left by a launcher that died. False when
    // the socket cannot be made.
    bool Listen(const QString& name);

    // Asks the launcher listening on `name` to come to the front; true once it has confirmed.
    // Tries again for up to `waitMs` while nobody answers (the other one may be starting).
    static bool AskToRaise(const QString& name, int waitMs);

signals:
    // Another launcher asked this one to come to the front.
    void raiseRequested();

private:
    void OnConnection();

    QLocalServer* m_pServer = nullptr;
};
