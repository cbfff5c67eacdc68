/*
 * Owns the listening socket and one QTcpSocket per admitted link, and turns Qt's signals into the
 * Events callbacks. A new connection goes through `admit`. Readable bytes go through `reading`,
 * `readLimit` and `read`. A disconnect becomes `lost` while the link is still known. The caller
 * writes, hands over, closes or resets links by number. A closed link stays in m_sockets until
 * Forget, which also stops every further signal from it. Password checks run on m_checks, and
 * their answers come back through this object's event queue.
 */
#include "net/PortServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

#include "net/OpenPort.h"

namespace OpenPort {

PortServer::PortServer(QHostAddress listen, Events events, QObject* parent)
    : QObject(parent), m_listen(std::move(listen)), m_events(std::move(events))
{
    m_checks.setMaxThreadCount(2);
    connect(&m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
}

PortServer::~PortServer()
{
    // Checks still running finish before the pool goes. Cutting the sockets' connections to this
    // object keeps their signals during teardown, such as a disconnect, from reaching the events.
    m_checks.waitForDone();
    for (auto& [link, socket] : m_sockets)
        socket->disconnect(this);
}

void PortServer::Log(const std::string& line) const
{
    if (m_events.log)
        m_events.log(line);
}

bool PortServer::Listen(quint16 port)
{
    if (!m_server.listen(m_listen, port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void PortServer::StopListening(int seconds)
{
    m_server.close();
    Log("not listening for " + std::to_string(seconds) + " s");
    // The timer has this object as context, so it never fires after the object is gone. If the
    // server listens again meanwhile, the timer leaves it be. It reopens on m_port, the port the
    // last successful Listen got, so a port the system chose is taken again.
    QTimer::singleShot(seconds * 1000, this, [this] {
        if (m_server.isListening())
            return;
        const std::string endpoint = Endpoint(m_listen, m_port);
        if (m_server.listen(m_listen, m_port))
            Log("listening again on " + endpoint);
        else
            Log("cannot listen again on " + endpoint);
    });
}

void PortServer::Accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const std::string address = socket->peerAddress().toString().toStdString();
        // A number is used up only when its link is admitted, so a refused connection leaves it
        // for the next one.
        const int link = m_nextLink;
        if (const auto refusal = m_events.admit(link, address)) {
            Log("link from " + address + " closed at once: " + *refusal);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_nextLink;
        socket->setReadBufferSize(ReadBufferBytes);
        // Every write is a whole answer handed over at once; waiting to coalesce it with the
        // next one (until the peer's delayed acknowledgement comes) only adds tens of
        // milliseconds to a turn.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_sockets[link] = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, link] { ReadMore(link); });
        connect(socket, &QTcpSocket::disconnected, this, [this, link] {
            if (Knows(link))
                m_events.lost(link);
        });
    }
}

void PortServer::ReadMore(int link)
{
    // Bounded: what waits in Qt's buffer is at most its size, and each pass takes some of it.
    for (int pass = 0; pass < 1024; ++pass) {
        // The socket is looked up again on every pass, because `read` may close or forget the
        // link.
        QTcpSocket* socket = SocketOf(link);
        if (!socket || socket->bytesAvailable() <= 0 || (m_events.reading && !m_events.reading(link)))
            return;
        const int64_t limit = m_events.readLimit ? m_events.readLimit(link) : socket->bytesAvailable();
        if (limit <= 0)
            return;
        const QByteArray bytes = socket->read(std::min<int64_t>(limit, socket->bytesAvailable()));
        if (bytes.isEmpty())
            return;
        m_events.read(link, bytes);
    }
    // A link that keeps the loop here this long goes on at the next turn of the event loop.
    ReadAgain(link);
}

void PortServer::ReadAgain(int link)
{
    QMetaObject::invokeMethod(this, [this, link] { ReadMore(link); }, Qt::QueuedConnection);
}

QTcpSocket* PortServer::SocketOf(int link) const
{
    const auto it = m_sockets.find(link);
    return it == m_sockets.end() ? nullptr : it->second;
}

void PortServer::Write(int link, const char* data, qint64 size)
{
    if (QTcpSocket* socket = SocketOf(link))
        socket->write(data, size);
}

void PortServer::HandOver(int link)
{
    if (QTcpSocket* socket = SocketOf(link))
        socket->flush();
}

void PortServer::HandOverAll()
{
    for (auto& [link, socket] : m_sockets)
        socket->flush();
}

int64_t PortServer::Unsent(int link) const
{
    const QTcpSocket* socket = SocketOf(link);
    return socket ? static_cast<int64_t>(socket->bytesToWrite()) : 0;
}

void PortServer::Close(int link, bool orderly)
{
    QTcpSocket* socket = SocketOf(link);
    if (!socket)
        return;
    // In both cases the socket stays known until Forget. An orderly close first hands over what
    // was written and lets Qt finish it before disconnecting.
    if (orderly) {
        socket->flush();
        socket->disconnectFromHost();
    } else {
        socket->abort();
    }
}

void PortServer::Reset(int link)
{
    QTcpSocket* socket = SocketOf(link);
    if (!socket)
        return;
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0) {
        // A linger time of zero makes the abort's close send a reset and drop unsent data, in
        // place of an orderly goodbye.
        const linger hard{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    socket->abort();
}

void PortServer::Forget(int link, bool abort)
{
    const auto it = m_sockets.find(link);
    if (it == m_sockets.end())
        return;
    QTcpSocket* socket = it->second;
    // The socket is erased and disconnected before the abort, so the abort's own disconnect
    // reaches no event. It is deleted later, as this may run inside one of the socket's own
    // signals.
    m_sockets.erase(it);
    socket->disconnect(this);
    if (abort)
        socket->abort();
    socket->deleteLater();
}

void PortServer::CheckAside(std::function<bool()> check, std::function<void(bool)> done)
{
    m_checks.start([this, check = std::move(check), done = std::move(done)]() mutable {
        // The check runs on a pool thread; only its answer crosses back, queued to this object's
        // thread, where `done` runs.
        const bool ok = check();
        QMetaObject::invokeMethod(this, [done = std::move(done), ok] { done(ok); }, Qt::QueuedConnection);
    });
}

}  // namespace OpenPort
