// The real relay on other addresses than the default, and against links that break the rules
// of an open port: too many, never logging in, or not reading what they asked for.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "net/Accounts.h"
#include "store/PlayerStore.h"
#include "OpenPortProbe.h"
#include "video/RelayWire.h"

namespace {

using RelayWire::Message;
using RelayWire::Type;

const QString RelayPath = QStringLiteral(QUELLOR_BIN_DIR "/quellor-relay");

void Write(QTcpSocket& socket, Type type, const std::string& name = {}, uint16_t slot = 0,
           std::vector<uint8_t> bytes = {}, const std::string& password = {})
{
    Message m;
    m.type = type;
    m.name = name;
    m.password = password;
    m.slot = slot;
    m.bytes = std::move(bytes);
    const std::vector<uint8_t> encoded = RelayWire::Encode(m);
    socket.write(reinterpret_cast<const char*>(encoded.data()), static_cast<qint64>(encoded.size()));
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
}

// The next message on the link; nothing once `ms` have passed or the link is closed.
std::optional<Message> Next(QTcpSocket& socket, RelayWire::Reader& reader, int ms)
{
    for (const QDeadlineTimer deadline(ms);;) {
        const QByteArray bytes = socket.readAll();
        reader.Feed(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        if (auto m = reader.Next())
            return m;
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

// The first message of a link alone.
std::optional<Message> Answer(QTcpSocket& socket, int ms)
{
    RelayWire::Reader reader;
    return Next(socket, reader, ms);
}

// A login of `name`; true once the relay answers it.
bool Hello(QTcpSocket& socket, const QString& name)
{
    Write(socket, Type::Login, name.toStdString());
    const auto answer = Answer(socket, 3000);
    return answer && answer->type == Type::LoginResult;
}

// Slot states as the relay reports them: asked for and waiting for the other side, and linked
// just now (the sender is to send its header).
constexpr uint16_t Waiting = 1;
constexpr uint16_t Linked = 14;

// Reads on until the relay reports `state` for `slot`; false when time runs out first.
bool Reported(QTcpSocket& socket, RelayWire::Reader& reader, uint16_t slot, uint16_t state)
{
    for (const QDeadlineTimer deadline(5000);;) {
        const auto m = Next(socket, reader, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (!m)
            return false;
        if (m->type == Type::UserState && m->slot == slot && m->state == state)
            return true;
    }
}

class RelayProcess : public ::testing::Test {
protected:
    void TearDown() override { Stop(); }

    void Stop()
    {
        if (relay.state() != QProcess::NotRunning) {
            relay.kill();
            relay.waitForFinished(3000);
        }
    }

    // The port it listens on, or 0.
    int Start(const QStringList& extra)
    {
        logPath = dir.filePath(QStringLiteral("relay.log"));
        relay.setStandardOutputFile(logPath);
        relay.setStandardErrorFile(dir.filePath(QStringLiteral("relay.err")));
        relay.start(RelayPath, QStringList{"--port", "0"} + extra);
        if (!relay.waitForStarted(5000))
            return 0;
        const QRegularExpression listening(QStringLiteral("listening on \\S+:(\\d+)"));
        for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(20))
            if (const auto m = listening.match(Log()); m.hasMatch())
                return m.captured(1).toInt();
        return 0;
    }

    QString Log() const
    {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool LogShows(const QString& part, int ms = 3000) const
    {
        for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(20))
            if (Log().contains(part))
                return true;
        return Log().contains(part);
    }

    QTemporaryDir dir;
    QString logPath;
    QProcess relay;
};

TEST_F(RelayProcess, ListensOnTheAddressItIsGiven)
{
    struct Case {
        QStringList options;
        QString reach;
        QString elsewhere;  // empty for none
    } cases[] = {
        {{"--listen", "127.0.0.2"}, "127.0.0.2", "127.0.0.1"},
        {{"--listen", "::1"}, "::1", "127.0.0.1"},
        {{"--listen", "0.0.0.0", "--open"}, "127.0.0.2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        Stop();
        const int port = Start(c.options);
        ASSERT_GT(port, 0) << Log().toStdString();
        QTcpSocket client;
        client.connectToHost(c.reach, static_cast<quint16>(port));
        ASSERT_TRUE(client.waitForConnected(3000));
        Write(client, Type::Login, "alice");
        EXPECT_TRUE(LogShows("login of alice"));
        if (!c.elsewhere.isEmpty()) {
            QTcpSocket other;
            other.connectToHost(c.elsewhere, static_cast<quint16>(port));
            EXPECT_FALSE(other.waitForConnected(2000));
        }
    }
    for (const char* address : {"0.0.0.0", "::", "nowhere"}) {
        QProcess refused;
        refused.start(RelayPath, {"--port", "0", "--listen", address});
        ASSERT_TRUE(refused.waitForFinished(5000)) << address;
        EXPECT_EQ(refused.exitCode(), 2) << address;
    }
}

// The keys and passwords of the game server, from its accounts file or from its player store.
TEST_F(RelayProcess, WithAccountsOnlyAKeyWithItsPasswordLogsIn)
{
    const std::string accounts = dir.filePath("accounts").toStdString();
    std::string error;
    for (const char* key : {"alice", "bob"})
        ASSERT_TRUE(Accounts::Store(accounts, key, std::string(key) + "-pw", {1, 8192}, error)) << error;
    const std::string storePath = dir.filePath("players.db").toStdString();
    {
        auto store = Store::OpenPlayerStore(storePath);
        ASSERT_TRUE(store.ok()) << store.status.message;
        ASSERT_TRUE(store.value->ImportAccountsFile(accounts, 0).ok());
    }
    const QStringList sources[] = {{"--accounts", QString::fromStdString(accounts)},
                                   {"--store", QString::fromStdString(storePath)}};
    for (const QStringList& source : sources) {
        SCOPED_TRACE(source.join(' ').toStdString());
        // With accounts the relay may listen on every address without --open.
        const int port = Start(source + QStringList{"--listen", "0.0.0.0"});
        ASSERT_GT(port, 0) << Log().toStdString();
        struct Case {
            const char* key;
            const char* password;
            bool logsIn;
        } cases[] = {
            {"alice", "bob-pw", false}, {"mallory", "alice-pw", false}, {"bob", "", false}, {"alice", "alice-pw", true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + " / " + c.password);
            QTcpSocket client;
            client.connectToHost("127.0.0.2", static_cast<quint16>(port));
            ASSERT_TRUE(client.waitForConnected(3000));
            Write(client, Type::Login, c.key, 0, {}, c.password);
            RelayWire::Reader reader;
            const auto answer = Next(client, reader, 3000);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->type, Type::LoginResult);
            EXPECT_EQ(answer->state, c.logsIn ? 2 : 0);
            if (c.logsIn) {
                // Logged in: a request is answered on the same link.
                Write(client, Type::Request, "bob", 1);
                EXPECT_TRUE(Reported(client, reader, 1, Waiting));
            } else {
                EXPECT_TRUE(OpenPortProbe::ClosedWithin(client, 1000));
            }
        }
        const QString log = Log();
        EXPECT_EQ(log.count("refused: unknown key or wrong password"), 3) << log.toStdString();
        EXPECT_TRUE(log.contains("login of alice\n"));
        for (const char* secret : {"alice-pw", "bob-pw"})
            EXPECT_FALSE(log.contains(secret)) << secret;
        Stop();
    }
}

// A store that cannot be reached does not stop the relay; its logins are refused, never let in
// unchecked. One that cannot be a store ends it at start.
TEST_F(RelayProcess, AStoreAwayRefusesLogins)
{
    const int port = Start({"--store", "postgresql://nobody@127.0.0.1:1/players"});
    ASSERT_GT(port, 0) << Log().toStdString();
    QTcpSocket client;
    client.connectToHost("127.0.0.1", static_cast<quint16>(port));
    ASSERT_TRUE(client.waitForConnected(3000));
    Write(client, Type::Login, "alice", 0, {}, "alice-pw");
    RelayWire::Reader reader;
    const auto answer = Next(client, reader, 10000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->state, 0);
    EXPECT_TRUE(Log().contains("login of alice from 127.0.0.1 refused: the player store cannot be reached"))
        << Log().toStdString();
    Stop();

    QFile damaged(dir.filePath("damaged.db"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a database at all, not even close to one");
    damaged.close();
    QProcess refused;
    refused.start(QStringLiteral(QUELLOR_BIN_DIR) + "/quellor-relay", {"--port", "0", "--store", damaged.fileName()});
    ASSERT_TRUE(refused.waitForFinished(5000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(refused.readAllStandardError().contains("cannot open the player store"));
}

TEST_F(RelayProcess, PasswordChecksStallNoPicture)
{
    // alice at the program's own hashing cost (a good part of a second here), bob at the least.
    const std::string accounts = dir.filePath("accounts").toStdString();
    std::string error;
    ASSERT_TRUE(Accounts::Store(accounts, "alice", "alice-pw", Accounts::InteractiveCost(), error)) << error;
    ASSERT_TRUE(Accounts::Store(accounts, "bob", "bob-pw", {1, 8192}, error)) << error;
    const int port = Start({"--accounts", QString::fromStdString(accounts)});
    ASSERT_GT(port, 0) << Log().toStdString();
    QTcpSocket bob;
    bob.connectToHost("127.0.0.1", static_cast<quint16>(port));
    ASSERT_TRUE(bob.waitForConnected(3000));
    Write(bob, Type::Login, "bob", 0, {}, "bob-pw");
    const auto bobIn = Answer(bob, 5000);
    ASSERT_TRUE(bobIn);
    ASSERT_EQ(bobIn->state, 2);

    // How long one check of alice's password takes, seen from outside.
    QElapsedTimer clock;
    clock.start();
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", static_cast<quint16>(port));
    ASSERT_TRUE(probe.waitForConnected(3000));
    Write(probe, Type::Login, "alice", 0, {}, "wrong");
    ASSERT_TRUE(Answer(probe, 10000));
    const qint64 oneCheck = clock.elapsed();

    // Four more wrong passwords, then bob asks for a peer: the relay answers him at once.
    std::vector<std::unique_ptr<QTcpSocket>> guessers;
    for (int i = 0; i < 4; ++i) {
        guessers.push_back(std::make_unique<QTcpSocket>());
        guessers.back()->connectToHost("127.0.0.1", static_cast<quint16>(port));
        ASSERT_TRUE(guessers.back()->waitForConnected(3000));
        Write(*guessers.back(), Type::Login, "alice", 0, {}, "guess");
    }
    // The relay has read them all, so their checks are under way before bob asks.
    for (auto& g : guessers)
        ASSERT_TRUE(OpenPortProbe::TakenIn(*g, 5000));
    clock.restart();
    Write(bob, Type::Request, "carol", 2);
    const auto asked = Answer(bob, 10000);
    const qint64 answered = clock.elapsed();
    std::printf("one password check %lld ms; a request behind four of them answered in %lld ms\n",
                static_cast<long long>(oneCheck), static_cast<long long>(answered));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->type, Type::UserState);
    EXPECT_LT(answered, oneCheck);
    for (auto& g : guessers) {
        const auto refusal = Answer(*g, 10000);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->state, 0);
    }
    EXPECT_EQ(Log().count("login of alice from 127.0.0.1 refused"), 5) << Log().toStdString();
}

TEST_F(RelayProcess, LinksPastTheCapsAreClosedAtOnce)
{
    const int port = Start({"--max-links", "3", "--max-links-per-address", "2"});
    ASSERT_GT(port, 0);
    const int turnedAway = OpenPortProbe::CheckLinkCaps("127.0.0.1", port, Hello);
    ASSERT_GE(turnedAway, 0);
    EXPECT_EQ(Log().count("link from 127.0.0.1 closed at once: its address holds 2 links already"), 1)
        << Log().toStdString();
    EXPECT_EQ(Log().count("link from 127.0.0.3 closed at once: all 3 links are taken"), 1 + turnedAway) << Log().toStdString();
}

TEST_F(RelayProcess, LinksThatDoNotLogInAreClosedInTime)
{
    const int port = Start({"--login-limit-ms", "400"});
    ASSERT_GT(port, 0);
    const qint64 held = OpenPortProbe::CheckEntryLimit("127.0.0.1", port, 400, Hello);
    EXPECT_LT(held, 1900);
    std::printf("relay login limit 400 ms: a silent link was closed after %lld ms\n", static_cast<long long>(held));
    EXPECT_EQ(Log().count("no login within 400 ms"), 2) << Log().toStdString();
}

TEST_F(RelayProcess, AViewerThatDoesNotReadIsClosedAtTheOutputBound)
{
    // Pictures past the backlog are dropped; headers are not, so they are what piles up.
    const int bound = 9000000;
    const int port = Start({"--output-limit", QString::number(bound)});
    ASSERT_GT(port, 0);
    QTcpSocket viewer, sender;
    for (QTcpSocket* s : {&viewer, &sender}) {
        s->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        ASSERT_TRUE(s->waitForConnected(3000));
    }
    Write(viewer, Type::Login, "viewer");
    Write(sender, Type::Login, "sender");
    Write(viewer, Type::Request, "sender", 1);
    Write(sender, Type::Request, "viewer", 1);
    // Both asked: the sender is told they are linked, whichever request came first.
    RelayWire::Reader fromSender;
    ASSERT_TRUE(Reported(sender, fromSender, 1, Linked)) << Log().toStdString();

    const std::vector<uint8_t> header(1024 * 1024, 0x5a);
    const QString closed = QStringLiteral("unsent output passed %1 bytes").arg(bound);
    int sent = 0;
    // Bounded: 64 headers of a megabyte, far past the kernel's buffers and the bound.
    while (sent < 64 && !Log().contains(closed)) {
        Write(sender, Type::Header, {}, 1, header);
        ++sent;
    }
    EXPECT_TRUE(LogShows(closed)) << Log().toStdString();
    std::printf("relay output bound %d bytes: the viewer was closed after %d headers of 1 MB\n", bound, sent);
    EXPECT_TRUE(OpenPortProbe::ClosedWithin(viewer, 5000));
    EXPECT_TRUE(LogShows("viewer left the relay"));
    // The sender stays, and is told that its peer is gone.
    EXPECT_TRUE(Reported(sender, fromSender, 1, Waiting)) << Log().toStdString();
    EXPECT_EQ(sender.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(relay.state(), QProcess::Running);
}

}  // namespace
