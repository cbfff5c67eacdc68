#pragma once
// The socket side of an open port, shared by the game server and the relay: it listens,
// accepts a link only when the program's gate admits it (and closes a refused one at once),
// reads and writes the links by number, closes them in order or at once, stops listening for
// a while when told, and checks passwords on a small pool of its own so that no hash ever
// runs on the thread that serves the links.
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QTcpSocket;

namespace OpenPort {

class PortServer : public QObject {
public:
    struct Events {
        // A new link from `address`: why it is turned away, or nothing when it is taken.
        std::function<std::optional<std::string>(int link, const std::string& address)> admit;
        // Whether the link's bytes are to be read now; bytes not read wait in the kernel, so a
        // client that keeps sending is held back by TCP itself. Empty: always.
        std::function<bool(int link)> reading;
        // How many bytes of the link may be read now (0 pauses it too). Empty: any number.
        std::function<int64_t(int link)> readLimit;
        // Bytes arrived on a taken link that is read.
        std::function<void(int link, const QByteArray& bytes)> read;
        // The remote end closed it or it broke. The link stays known until Forget.
        std::function<void(int link)> lost;
        std::function<void(const std::string& line)> log;
    };

    PortServer(QHostAddress listen, Events events, QObject* parent = nullptr);
    // Waits for the checks in flight; their answers are never delivered.
    ~PortServer() override;

    bool Listen(quint16 port);
    quint16 Port() const { return m_port; }
    const QHostAddress& Address() const { return m_listen; }
    // No new links for a while; the port opens again afterwards.
    void StopListening(int seconds);

    // Reads what waits on a link whose reading was paused (the `reading` event said no), once
    // the event loop comes round: nothing else would, as no new bytes need to arrive.
    void ReadAgain(int link);

    void Write(int link, const char* data, qint64 size);
    // Gives what is written to the kernel now rather than on the next turn of the event loop.
    void HandOver(int link);
    void HandOverAll();
    // Bytes written and not yet taken by the kernel.
    int64_t Unsent(int link) const;
    // Ends the link: orderly after what was written, or at once.
    void Close(int link, bool orderly);
    // Ends the link with a reset, as a broken network would: no goodbye reaches the client.
    void Reset(int link);
    // Lets go of the link's socket, ending it at once first if `abort`; nothing more is heard
    // of it.
    void Forget(int link, bool abort = false);
    bool Knows(int link) const { return m_sockets.count(link) > 0; }

    // Runs `check` (a password hash: a good part of a second) on the pool and later calls
    // `done` with its answer on this object's thread.
    void CheckAside(std::function<bool()> check, std::function<void(bool)> done);

private:
    void Accept();
    void ReadMore(int link);
    QTcpSocket* SocketOf(int link) const;
    void Log(const std::string& line) const;

    QHostAddress m_listen;
    Events m_events;
    QTcpServer m_server;
    quint16 m_port = 0;
    std::map<int, QTcpSocket*> m_sockets;
    // What Qt takes off the kernel for a link before we read it: a link that floods waits in
    // TCP's own buffers, not in our memory.
    static constexpr qint64 ReadBufferBytes = 64 * 1024;
    int m_nextLink = 1;
    // Each check holds its hash's memory (64 MiB at the programs' cost): two at a time.
    QThreadPool m_checks;
};

}  // namespace OpenPort
