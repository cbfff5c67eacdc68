// The real server keeping its players in a real store: SQLite files and PostgreSQL servers the
// tests start themselves (store/PgServer.h). A scripted human plays with three quick computer
// players, so rounds end in a second or two; the store is read back directly.
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <set>

#include "ServerProcess.h"
#include "store/PgServer.h"
#include "store/PlayerStore.h"

namespace ServerTest {
namespace {

// What a store holds about one player, read with a connection of the test's own.
struct Kept {
    Store::Account account;
    std::vector<Store::Round> rounds;
};

Kept Read(const std::string& location, const std::string& key)
{
    Kept kept;
    auto store = Store::OpenPlayerStore(location);
    EXPECT_TRUE(store.ok()) << store.status.message;
    if (!store.ok())
        return kept;
    auto account = store.value->LoadProfile(key);
    EXPECT_TRUE(account.ok()) << account.status.message;
    kept.account = account.value;
    auto rounds = store.value->LastRounds(key, 1000);
    EXPECT_TRUE(rounds.ok()) << rounds.status.message;
    kept.rounds = rounds.value;
    return kept;
}

int64_t CoinsWon(const Kept& kept, const std::string& key)
{
    int64_t sum = 0;
    for (const Store::Round& r : kept.rounds)
        for (const Store::SeatResult& s : r.seats)
            if (s.key == key)
                sum += s.coinChange;
    return sum;
}

class StoreProcess : public ServerProcess {
protected:
    // The quickest table: rule players without delay, a short seat lease.
    QStringList Fast() const
    {
        return {"--store", QString::fromStdString(location), "--bot-delay-ms", "0", "--bot-level", "1",
                "--seat-lease-seconds", "3", "--ready-seconds", "0"};
    }

    void UseStore(const std::string& kind)
    {
        if (kind == "sqlite") {
            location = dir.filePath("players.db").toStdString();
            return;
        }
        pg = std::make_unique<StoreTest::PgServer>();
        std::string error;
        ASSERT_TRUE(pg->Start(error)) << error;
        ASSERT_TRUE(pg->CreateDatabase("players", error)) << error;
        location = pg->Url("players");
    }

    // Runs an account command on the store; its exit code, with what it printed in `out`.
    int Tool(const QStringList& arguments, const QByteArray& input = {}, QString* out = nullptr)
    {
        QProcess tool;
        tool.start(ServerPath(), QStringList{"--store", QString::fromStdString(location), "--hash-ops", "1",
                                             "--hash-memory", "8192"} + arguments);
        EXPECT_TRUE(tool.waitForStarted(5000));
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(15000)) {
            tool.kill();
            tool.waitForFinished(3000);
            ADD_FAILURE() << "account command did not end";
            return -1;
        }
        if (out)
            *out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        return tool.exitCode();
    }

    // Enters `key` and reads until the own seat message: its coins, or -1 when refused.
    int64_t Enter(ScriptedClient& client, const char* key, const char* password, const QDeadlineTimer& deadline)
    {
        if (!client.Connect(port))
            return -1;
        client.ownBit = 0;
        client.Enter(key, false, password);
        while (const auto p = client.Next(deadline)) {
            if ((*p)[3] == 18 && (*p)[15] != 1)
                return -1;
            client.Handle(*p);
            if ((*p)[3] == 20 && ((*p)[226] & 15) == client.ownBit)
                return static_cast<int64_t>(Probe::LE64(*p, 96));
        }
        return -1;
    }

    // Enters as Enter does, trying again for a while: a seat lease let go a moment ago, or one
    // of a server that died, may still hold the seat.
    int64_t EnterSoon(ScriptedClient& client, const char* key, const char* password, const QDeadlineTimer& deadline)
    {
        int64_t entered = -1;
        for (int attempt = 0; attempt < 25 && entered < 0; ++attempt) {
            entered = Enter(client, key, password, deadline);
            if (entered < 0)
                QThread::msleep(300);
        }
        return entered;
    }

    // Plays until `rounds` more rounds have ended (four results each); false when time runs out.
    bool Play(ScriptedClient& client, int rounds, const QDeadlineTimer& deadline)
    {
        const size_t want = client.results.size() + 4 * static_cast<size_t>(rounds);
        client.SendReady();
        while (client.results.size() < want) {
            const auto p = client.Next(deadline);
            if (!p)
                return false;
            client.Handle(*p);
            if ((*p)[3] == 9 && client.results.size() % 4 == 0 && client.results.size() < want)
                client.SendReady();
        }
        return true;
    }

    // Reads until a play of the running round has come; false when time runs out.
    bool IntoRound(ScriptedClient& client, const QDeadlineTimer& deadline)
    {
        client.SendReady();
        while (const auto p = client.Next(deadline)) {
            client.Handle(*p);
            if ((*p)[3] == 6 && (*p)[15] != 10 && client.turnsTaken > 0)
                return true;
        }
        return false;
    }

    int RecordedRounds() const { return static_cast<int>(Log().count(QStringLiteral(" recorded"))); }

    bool WaitForRecorded(int rounds, int ms = 15000) const
    {
        for (const QDeadlineTimer deadline(ms); RecordedRounds() < rounds; QThread::msleep(20))
            if (deadline.hasExpired())
                return false;
        return true;
    }

    std::unique_ptr<StoreTest::PgServer> pg;
    std::string location;
};

class StoreKinds : public StoreProcess, public ::testing::WithParamInterface<std::string> {};

// Coins, points and tallies follow the player out of the table, through a broken link and a
// restart of the server, and the store's rounds add up to its coins.
TEST_P(StoreKinds, PlayerIsKeptAcrossLeavingReconnectAndRestart)
{
    UseStore(GetParam());
    ASSERT_EQ(Tool({"--add-account", "alice", "--sign-up-coins", "5000"}, "alice-pw\n"), 0);
    port = Start(Fast());
    ASSERT_GT(port, 0);
    const QDeadlineTimer deadline(90000);

    ScriptedClient client;
    EXPECT_EQ(Enter(client, "alice", "wrong", deadline), -1);
    ASSERT_EQ(Enter(client, "alice", "alice-pw", deadline), 5000);
    ASSERT_TRUE(Play(client, 2, deadline));
    ASSERT_TRUE(WaitForRecorded(2));

    // A broken link in the middle of a round, and the reconnect: one disconnect, no new login.
    ASSERT_TRUE(IntoRound(client, deadline));
    Type("drop\n");
    ASSERT_TRUE(LogShows("lost the link during the round"));
    ASSERT_TRUE(client.Connect(port));
    client.Enter("alice", true, "alice-pw");
    const size_t before = client.results.size();
    while (client.results.size() < before + 4) {
        const auto p = client.Next(deadline);
        ASSERT_TRUE(p);
        ASSERT_FALSE((*p)[3] == 29 && (*p)[15] != 1) << "reconnect refused";
        client.Handle(*p);
    }
    ASSERT_TRUE(WaitForRecorded(3));
    Kept kept = Read(location, "alice");
    EXPECT_EQ(kept.account.logins, 1);
    EXPECT_EQ(kept.account.disconnects, 1);
    EXPECT_EQ(kept.account.wins + kept.account.losses, 3);
    EXPECT_EQ(kept.rounds.size(), 3u);
    EXPECT_EQ(kept.account.coins, 5000 + CoinsWon(kept, "alice"));

    // Leaving between rounds and coming back: the stored coins, one login more.
    client.socket->disconnectFromHost();
    ASSERT_TRUE(LogShows("lost the link between rounds"));
    ScriptedClient again;
    EXPECT_EQ(Enter(again, "alice", "alice-pw", deadline), kept.account.coins);
    again.socket->disconnectFromHost();
    for (const QDeadlineTimer wait(5000); Log().count("lost the link between rounds") < 2; QThread::msleep(20))
        ASSERT_FALSE(wait.hasExpired());

    // A restart: the same coins, and a round more is added to the three.
    Stop();
    port = Start(Fast());
    ASSERT_GT(port, 0);
    ScriptedClient restarted;
    ASSERT_EQ(EnterSoon(restarted, "alice", "alice-pw", deadline), kept.account.coins);
    ASSERT_TRUE(Play(restarted, 1, deadline));
    ASSERT_TRUE(WaitForRecorded(1));
    kept = Read(location, "alice");
    EXPECT_EQ(kept.account.logins, 3);
    EXPECT_EQ(kept.account.wins + kept.account.losses, 4);
    EXPECT_EQ(kept.rounds.size(), 4u);
    EXPECT_EQ(kept.account.coins, 5000 + CoinsWon(kept, "alice"));
}

// kill -9 in the middle of a round: the rounds that ended are all there, once; the running one
// is not; the dead process's seat lease runs out and the player enters the new one.
TEST_P(StoreKinds, KilledServerLosesOnlyTheRunningRound)
{
    UseStore(GetParam());
    ASSERT_EQ(Tool({"--add-account", "alice"}, "pw\n"), 0);
    port = Start(Fast());
    ASSERT_GT(port, 0);
    const QDeadlineTimer deadline(90000);
    ScriptedClient client;
    ASSERT_GT(Enter(client, "alice", "pw", deadline), 0);
    ASSERT_TRUE(Play(client, 2, deadline));
    ASSERT_TRUE(WaitForRecorded(2));
    ASSERT_TRUE(IntoRound(client, deadline));
    server.kill();
    ASSERT_TRUE(server.waitForFinished(5000));

    Kept kept = Read(location, "alice");
    EXPECT_EQ(kept.rounds.size(), 2u);
    EXPECT_EQ(kept.account.wins + kept.account.losses, 2);
    const int64_t coins = kept.account.coins;

    port = Start(Fast());
    ASSERT_GT(port, 0);
    // The dead server's lease holds the seat for a few seconds more, then lets it go.
    ScriptedClient back;
    EXPECT_EQ(Enter(back, "alice", "pw", deadline), -1) << "the dead server's lease still holds the seat";
    ASSERT_EQ(EnterSoon(back, "alice", "pw", deadline), coins);
    ASSERT_TRUE(Play(back, 1, deadline));
    ASSERT_TRUE(WaitForRecorded(1));
    kept = Read(location, "alice");
    EXPECT_EQ(kept.rounds.size(), 3u);
    std::set<std::string> ids;
    for (const Store::Round& r : kept.rounds)
        ids.insert(r.id);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(kept.account.wins + kept.account.losses, 3);
    EXPECT_EQ(kept.account.coins, 20000 + CoinsWon(kept, "alice"));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreKinds, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

// Two servers on one PostgreSQL store: a player sits in one at a time.
TEST_F(StoreProcess, SecondServerRefusesAPlayerSeatedInTheFirst)
{
    UseStore("postgresql");
    ASSERT_EQ(Tool({"--add-account", "alice"}, "pw\n"), 0);
    port = Start(Fast());
    ASSERT_GT(port, 0);
    const int firstPort = port;

    QTemporaryDir otherDir;
    QProcess other;
    other.setStandardOutputFile(otherDir.filePath("server.log"));
    other.start(ServerPath(), QStringList{"--port", "0", "--bots", "3"} + Fast());
    ASSERT_TRUE(other.waitForStarted(5000));
    auto otherLog = [&] {
        QFile file(otherDir.filePath("server.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QRegularExpressionMatch listening;
    for (const QDeadlineTimer wait(10000); !wait.hasExpired() && !listening.hasMatch(); QThread::msleep(20))
        listening = QRegularExpression("listening on \\S+:(\\d+)").match(otherLog());
    ASSERT_TRUE(listening.hasMatch());
    const int secondPort = listening.captured(1).toInt();

    const QDeadlineTimer deadline(60000);
    ScriptedClient first, second;
    ASSERT_GT(Enter(first, "alice", "pw", deadline), 0);
    port = secondPort;
    EXPECT_EQ(Enter(second, "alice", "pw", deadline), -1);
    EXPECT_TRUE(otherLog().contains("sits at a table of another server"));

    // Up from the first table, the seat is free for the second.
    port = firstPort;
    first.socket->disconnectFromHost();
    ASSERT_TRUE(LogShows("leaves the table"));
    port = secondPort;
    EXPECT_GT(EnterSoon(second, "alice", "pw", deadline), 0);
    other.kill();
    other.waitForFinished(3000);
}

// The database goes away in the middle of a game: the table plays on, and the rounds are
// written once it is back.
TEST_F(StoreProcess, RoundsWaitForADatabaseThatWentAway)
{
    UseStore("postgresql");
    ASSERT_EQ(Tool({"--add-account", "alice"}, "pw\n"), 0);
    port = Start(Fast());
    ASSERT_GT(port, 0);
    const QDeadlineTimer deadline(90000);
    ScriptedClient client;
    ASSERT_GT(Enter(client, "alice", "pw", deadline), 0);
    ASSERT_TRUE(Play(client, 1, deadline));
    ASSERT_TRUE(WaitForRecorded(1));

    pg->Stop();
    ASSERT_TRUE(Play(client, 2, deadline)) << "the table stopped with the database";
    EXPECT_EQ(RecordedRounds(), 1);

    std::string error;
    ASSERT_TRUE(pg->Start(error)) << error;
    ASSERT_TRUE(WaitForRecorded(3, 30000));
    const Kept kept = Read(location, "alice");
    EXPECT_EQ(kept.rounds.size(), 3u);
    EXPECT_EQ(kept.account.wins + kept.account.losses, 3);
    EXPECT_EQ(kept.account.coins, 20000 + CoinsWon(kept, "alice"));
}

// The account commands, and who may enter depending on what the store holds.
TEST_F(StoreProcess, AccountCommandsAndWhoEnters)
{
    UseStore("sqlite");
    // An empty store: every key enters with fresh coins, and nothing of it is kept.
    port = Start(Fast() + QStringList{"--coins", "777"});
    ASSERT_GT(port, 0);
    const QDeadlineTimer deadline(60000);
    {
        ScriptedClient anybody;
        EXPECT_EQ(Enter(anybody, "nobody", "", deadline), 777);
    }
    Stop();
    QProcess open;
    open.start(ServerPath(), QStringList{"--port", "0", "--listen", "0.0.0.0"} + Fast());
    ASSERT_TRUE(open.waitForFinished(5000));
    EXPECT_EQ(open.exitCode(), 2) << "an empty store on every address lets anybody in";

    struct Case {
        QStringList arguments;
        QByteArray input;
        int code;
        const char* says;
    } cases[] = {
        {{"--add-account", "alice"}, "pw\n", 0, "added"},
        {{"--add-account", "alice"}, "pw\n", 1, "exists"},
        {{"--add-account", "bob"}, "", 2, "no password"},
        {{"--add-account", "bob", "--sign-up-coins", "900"}, "bob-pw\n", 0, "900 coins"},
        {{"--set-nickname", "alice", "爱丽丝"}, "", 0, "set"},
        {{"--set-nickname", "alice"}, "", 2, "after the options"},
        {{"--set-sex", "alice", "w"}, "", 0, "set"},
        {{"--set-sex", "alice", "x"}, "", 2, "m or w"},
        {{"--set-face", "alice", "w3"}, "", 0, "set"},
        {{"--set-face", "alice", "q9"}, "", 2, ""},
        {{"--set-coins", "alice", "12345"}, "", 0, "12345"},
        {{"--set-coins", "alice", "--", "-5"}, "", 2, ""},
        {{"--set-coins", "carol", "5"}, "", 1, "no such account"},
        {{"--reset-password", "alice"}, "new-pw\n", 0, "reset"},
        {{"--remove-account", "bob"}, "", 0, "removed"},
        {{"--remove-account", "bob"}, "", 1, "no such account"},
        {{"--list-accounts"}, "", 0, "alice\t爱丽丝\tw\tw3\tcoins 12345"},
        {{"--standings", "5", "--player", "alice"}, "", 0, "1\talice"},
        {{"--standings", "0"}, "", 2, "count"},
        {{"--list-accounts", "--standings"}, "", 2, "one account command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QString out;
        EXPECT_EQ(Tool(c.arguments, c.input, &out), c.code) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.says))) << out.toStdString();
    }

    // An accounts file's keys join the store; keys it has already keep their own records.
    const QString file = dir.filePath("accounts");
    QProcess adder;
    adder.start(ServerPath(), {"--accounts", file, "--add-account", "dave", "--hash-ops", "1", "--hash-memory", "8192"});
    adder.write("dave-pw\n");
    adder.closeWriteChannel();
    ASSERT_TRUE(adder.waitForFinished(10000));
    ASSERT_EQ(adder.exitCode(), 0);
    QString out;
    EXPECT_EQ(Tool({"--import-accounts", file}, {}, &out), 0);
    EXPECT_TRUE(out.contains("1 accounts added")) << out.toStdString();

    // With accounts in the store, passwords are needed, the profile is the account's, and
    // the port may listen on every address.
    port = Start(Fast() + QStringList{"--bots", "2"});
    ASSERT_GT(port, 0);
    ScriptedClient alice, stranger, dave;
    EXPECT_EQ(Enter(stranger, "nobody", "x", deadline), -1);
    EXPECT_EQ(Enter(alice, "alice", "pw", deadline), -1) << "the old password";
    ASSERT_EQ(Enter(alice, "alice", "new-pw", deadline), 12345);
    EXPECT_EQ(Enter(dave, "dave", "dave-pw", deadline), 20000);
    Stop();
    EXPECT_EQ(Read(location, "alice").account.nickname, "爱丽丝");
    port = Start(Fast() + QStringList{"--listen", "0.0.0.0"});
    EXPECT_GT(port, 0);
}

// A store that cannot be a store ends the server at start; one whose database cannot be
// reached does not, and its entries are refused, never let in unchecked.
TEST_F(StoreProcess, StoreProblemsAtStart)
{
    QFile damaged(dir.filePath("damaged.db"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    for (const QString& bad : {damaged.fileName(), dir.filePath("no/such/folder/players.db"),
                               QStringLiteral("postgresql://")}) {
        SCOPED_TRACE(bad.toStdString());
        QProcess refused;
        refused.start(ServerPath(), {"--port", "0", "--store", bad});
        ASSERT_TRUE(refused.waitForFinished(5000));
        EXPECT_EQ(refused.exitCode(), 1);
        EXPECT_TRUE(refused.readAllStandardError().contains("cannot open the player store"));
    }

    location = "postgresql://nobody@127.0.0.1:1/players";
    port = Start(Fast());
    ASSERT_GT(port, 0) << Log().toStdString();
    ScriptedClient client;
    EXPECT_EQ(Enter(client, "alice", "pw", QDeadlineTimer(10000)), -1);
    EXPECT_TRUE(LogShows("entry of key alice refused: the player store cannot be reached")) << Log().toStdString();
}

// With --sign-up an unknown key makes its account with its password; a known key is not
// taken over by a wrong one.
TEST_F(StoreProcess, SignUpMakesAnAccountForAnUnknownKey)
{
    UseStore("sqlite");
    port = Start(Fast() + QStringList{"--sign-up", "--sign-up-coins", "3000"});
    ASSERT_GT(port, 0);
    const QDeadlineTimer deadline(60000);
    ScriptedClient newcomer, thief;
    ASSERT_EQ(Enter(newcomer, "erin", "erin-pw", deadline), 3000);
    EXPECT_TRUE(LogShows("account erin signed up"));
    newcomer.socket->disconnectFromHost();
    ASSERT_TRUE(LogShows("leaves the table"));
    EXPECT_EQ(Enter(thief, "erin", "other", deadline), -1);
    Stop();
    const Kept kept = Read(location, "erin");
    EXPECT_EQ(kept.account.coins, 3000);
    EXPECT_EQ(kept.account.logins, 1);
}

}  // namespace
}  // namespace ServerTest
