#pragma once
// Checks of what a port open to a network needs, shared by the server's and the relay's tests:
// links from several loopback addresses against the link caps, and links that never finish
// their entry against the time limit. The program under test runs with --max-links 3
// --max-links-per-address 2 for the first, and with its entry limit set for the second.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <memory>

namespace OpenPortProbe {

// A link to host:port that leaves from `source` (any 127.x address is this machine's).
inline std::unique_ptr<QTcpSocket> LinkFrom(const QString& source, const QString& host, int port)
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(QHostAddress(source)))
        return nullptr;
    socket->connectToHost(host, static_cast<quint16>(port));
    if (!socket->waitForConnected(3000))
        return nullptr;
    return socket;
}

// The first message of a link (an entry request or a login carrying `name`), and whether the
// program answered it before closing the link or running out of time.
using Hello = std::function<bool(QTcpSocket&, const QString& name)>;

// Whether the other end closes the link within `ms`; what it sends meanwhile is read and dropped.
inline bool ClosedWithin(QTcpSocket& socket, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime()))));
        socket.readAll();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}

// Whether the link is still open, asked once a later event has shown the program past the point
// where it would have closed it: over loopback its close would be here by then.
inline bool StillOpen(QTcpSocket& socket)
{
    socket.waitForReadyRead(0);
    socket.readAll();
    return socket.state() == QAbstractSocket::ConnectedState;
}

// Whether the other end has read all that was sent on the link within `ms`: nothing waits in this
// end's send queue nor in the other end's receive queue, as the kernel's table of IPv4 links
// shows them (both ends are on this machine).
inline bool TakenIn(const QTcpSocket& socket, int ms)
{
    // The table writes an address as its four bytes in memory read as a number of this machine.
    const auto end = [](const QHostAddress& address, quint16 port) {
        return QString::asprintf("%08X:%04X", qToBigEndian(address.toIPv4Address()), port).toLatin1();
    };
    const QByteArray mine = end(socket.localAddress(), socket.localPort());
    const QByteArray theirs = end(socket.peerAddress(), socket.peerPort());
    for (QDeadlineTimer deadline(ms);; QThread::msleep(10)) {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        bool sent = false, read = false;
        for (const QByteArray& line : table.readAll().split('\n')) {
            // sl local remote state tx_queue:rx_queue ...
            const QList<QByteArray> field = line.simplified().split(' ');
            if (field.size() < 5)
                continue;
            const QList<QByteArray> queues = field[4].split(':');
            if (queues.size() != 2)
                continue;
            if (field[1] == mine && field[2] == theirs)
                sent = queues[0].toUInt(nullptr, 16) == 0;
            if (field[1] == theirs && field[2] == mine)
                read = queues[1].toUInt(nullptr, 16) == 0;
        }
        if (sent && read)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

// Three links held at most, two of them from one address: past either cap a new link is closed
// at once, a link within them is answered, and a link that goes frees its place.
// Gives how many links from the third address were turned away while the program had not yet
// seen the first one go (each is one more "all links taken" line in its log).
inline int CheckLinkCaps(const QString& host, int port, const Hello& hello)
{
    int turnedAway = 0;
    auto first = LinkFrom("127.0.0.1", host, port);
    auto second = LinkFrom("127.0.0.1", host, port);
    auto third = LinkFrom("127.0.0.1", host, port);
    EXPECT_TRUE(first && second && third);
    if (!first || !second || !third)
        return -1;
    EXPECT_TRUE(ClosedWithin(*third, 2000)) << "a third link from one address";
    auto other = LinkFrom("127.0.0.2", host, port);
    auto fourth = LinkFrom("127.0.0.3", host, port);
    EXPECT_TRUE(other && fourth);
    if (!other || !fourth)
        return -1;
    EXPECT_TRUE(ClosedWithin(*fourth, 2000)) << "a fourth link in all";
    int n = 0;
    for (QTcpSocket* held : {first.get(), second.get(), other.get()})
        EXPECT_TRUE(hello(*held, QStringLiteral("held%1").arg(++n))) << "a link within the caps, number " << n;

    // Once one goes, a link from the third address is answered; until the program has seen the
    // close, each is closed at once instead.
    first->abort();
    QElapsedTimer waited;
    waited.start();
    bool admitted = false;
    while (!admitted && waited.elapsed() < 3000) {
        auto again = LinkFrom("127.0.0.3", host, port);
        EXPECT_TRUE(again);
        if (!again)
            return -1;
        admitted = hello(*again, QStringLiteral("again"));
        turnedAway += admitted ? 0 : 1;
    }
    EXPECT_TRUE(admitted);
    for (QTcpSocket* held : {second.get(), other.get()})
        EXPECT_TRUE(StillOpen(*held)) << "a link within the caps, after another came and went";
    return turnedAway;
}

// A link that sends nothing and one that sends half an entry are closed once `limitMs` has
// passed, not before; a link that entered (by `hello`) stays. Gives how long the silent link was
// held.
inline qint64 CheckEntryLimit(const QString& host, int port, int limitMs, const Hello& hello)
{
    // The entered link comes first: by the time the others are closed, its own time is past too.
    auto entered = LinkFrom("127.0.0.1", host, port);
    auto silent = LinkFrom("127.0.0.1", host, port);
    auto half = LinkFrom("127.0.0.1", host, port);
    EXPECT_TRUE(silent && half && entered);
    if (!silent || !half || !entered)
        return -1;
    QElapsedTimer held;
    held.start();
    half->write(QByteArray(3, '\0'));  // not even a length or a whole packet
    half->flush();
    EXPECT_TRUE(hello(*entered, QStringLiteral("early")));
    EXPECT_TRUE(ClosedWithin(*silent, limitMs + 3000));
    const qint64 closedAfter = held.elapsed();
    EXPECT_GE(closedAfter, limitMs - 50);
    EXPECT_TRUE(ClosedWithin(*half, 1000));
    EXPECT_TRUE(StillOpen(*entered));
    return closedAfter;
}

}  // namespace OpenPortProbe
