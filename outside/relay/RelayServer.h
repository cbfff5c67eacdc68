#pragma once
// The relay on TCP, on the same open port as the game server (PortServer): one link per
// component, its bytes handed to RelayLinks, which cuts them into messages, checks logins,
// keeps the open port's rules and passes the messages to the hub; what they write goes back
// out. A link whose peer does not read keeps at most a bounded backlog: frames beyond it are
// dropped, never queued without end. The computer players of the game server ("cpu" and a
// number) are played by the relay itself, with a moving test picture.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <optional>

#include "RelayLinks.h"
#include "net/Accounts.h"
#include "net/PortServer.h"

namespace Relay {

struct RelayOptions {
    QHostAddress listen = QHostAddress(QHostAddress::LocalHost);
    int maxLinks = 256;
    int maxLinksPerAddress = 0;       // 0: no cap of its own
    int64_t loginLimitMs = 10000;     // a link not logged in by then is closed
    qint64 outputLimit = 16 * 1024 * 1024;
    // The game server's accounts: only a key with its password logs in.
    std::optional<Accounts::Book> accounts;
    // The player store's check of a login, in place of the accounts file (see RelayLinkOptions).
    decltype(RelayLinkOptions::checkLogin) checkLogin;
};

class RelayServer : public QObject {
public:
    explicit RelayServer(RelayOptions options = {}, QObject* parent = nullptr);
    ~RelayServer() override;
    bool Listen(quint16 port);
    quint16 Port() const { return m_port.Port(); }

    // Most bytes waiting to be written to one link before its frames are dropped.
    static constexpr qint64 MaxBacklog = 8 * 1024 * 1024;

private:
    RelayLinkSide Side();
    void Sweep();
    void PaintHosted();

    RelayOptions m_options;
    QElapsedTimer m_clock;
    RelayLinks m_links;
    QTimer m_hostedTimer;
    int m_hostedTick = 0;
    QTimer m_lateTimer;
    // Last of all, so that it goes first: its password checks in flight read the accounts
    // until it has waited for them.
    OpenPort::PortServer m_port;
};

// One frame of the moving picture of a hosted user: a JPEG image.
QByteArray HostedPicture(const std::string& name, qint64 ms);

}  // namespace Relay
