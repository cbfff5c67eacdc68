// The store's accounts, schema and seat leases, on SQLite and on PostgreSQL alike.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <chrono>
#include <fstream>
#include <thread>

#include "StoreFixture.h"
#include "auth/PasswordHash.h"
#include "store/Location.h"
#include "store/Schema.h"

namespace StoreTest {
namespace {

using namespace Store;

// A new store comes up at the latest schema and reports the kind the test was instantiated with;
// reopening must neither rerun migrations nor lose alice's 500 coins.
TEST_P(StoreTest, MigratesFromEmptyAndKeepsDataWhenOpenedAgain)
{
    EXPECT_EQ(m_store->SchemaVersion(), Schema::LatestVersion());
    EXPECT_EQ(m_store->Kind(), GetParam());
    MakeAccount("alice", 500);
    m_store.reset();
    // Opened again, and twice at once: nothing runs twice, nothing is lost.
    std::unique_ptr<PlayerStore> a = Connect(), b = Connect();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->SchemaVersion(), Schema::LatestVersion());
    EXPECT_EQ(b->LoadProfile("alice").value.coins, 500);
}

// Two servers starting on an empty database at the same moment: one migrates, the other
// waits for it and finds the work done; neither fails.
TEST_P(StoreTest, TwoOpeningAtOnceMigrateOnce)
{
    std::string error;
    // A second location that has never been opened, so all three threads meet an empty store; the
    // fixture's own location was already migrated by SetUp.
    m_location = NewLocation(GetParam(), m_dir, error);
    ASSERT_FALSE(m_location.empty()) << error;
    // One slot per thread, each written only at its own index, so no lock is needed; a failed open
    // writes -1 as its version.
    std::array<Status, 3> opened;
    std::array<int, 3> versions{};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < opened.size(); ++i)
        threads.emplace_back([&, i] {
            Result<std::unique_ptr<PlayerStore>> s = OpenPlayerStore(m_location);
            opened[i] = s.status;
            versions[i] = s.value ? s.value->SchemaVersion() : -1;
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < opened.size(); ++i) {
        EXPECT_TRUE(opened[i].ok()) << opened[i].message;
        EXPECT_EQ(versions[i], Schema::LatestVersion());
    }
}

TEST_P(StoreTest, UpgradesAnOlderSchemaInPlace)
{
    OpenOptions older;
    // migrateTo 1 stops migration at the first schema version, leaving a store as an older program
    // would have.
    older.migrateTo = 1;
    m_store.reset();
    std::string error;
    m_location = NewLocation(GetParam(), m_dir, error);  // never opened yet
    ASSERT_FALSE(m_location.empty()) << error;
    std::unique_ptr<PlayerStore> old = Connect(older);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->SchemaVersion(), 1);
    MakeAccount("bob", 70, old.get());
    EXPECT_EQ(old->TakeSeat("bob", "p1", 0, 10).status.fault, Fault::Failed);  // no leases yet
    old.reset();

    // Opening with default options upgrades the same store in place: bob keeps his 70 coins and
    // leases now work.
    m_store = Connect();
    ASSERT_TRUE(m_store);
    EXPECT_EQ(m_store->SchemaVersion(), Schema::LatestVersion());
    EXPECT_EQ(Coins("bob"), 70);
    EXPECT_TRUE(m_store->TakeSeat("bob", "p1", 0, 10).value);
}

TEST_P(StoreTest, RefusesASchemaNewerThanTheProgram)
{
    // A newer program has been here: its version row is written through a plain connection.
    m_store.reset();
    {
        // A plain Qt connection named newer goes around the store so the version row can be
        // written without the program's checks; db is closed and leaves scope before
        // removeDatabase.
        QSqlDatabase db = GetParam() == "sqlite" ? QSqlDatabase::addDatabase("QSQLITE", "newer")
                                                 : QSqlDatabase::addDatabase("QPSQL", "newer");
        if (GetParam() == "sqlite") {
            db.setDatabaseName(QString::fromStdString(m_location));
        } else {
            Location l;
            std::string error;
            // The PostgreSQL location is a URL; ParseLocation splits it into the host, port, user
            // and database this connection needs.
            ASSERT_TRUE(ParseLocation(m_location, l, error));
            db.setHostName(QString::fromStdString(l.host));
            db.setPort(l.port);
            db.setUserName(QString::fromStdString(l.user));
            db.setDatabaseName(QString::fromStdString(l.database));
        }
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("INSERT INTO schema_version (version) VALUES (99)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    const Result<std::unique_ptr<PlayerStore>> opened = OpenPlayerStore(m_location);
    // The open must fail with Failed, give a message mentioning the newer schema, and return no
    // store.
    EXPECT_EQ(opened.status.fault, Fault::Failed);
    EXPECT_NE(opened.status.message.find("newer"), std::string::npos) << opened.status.message;
    EXPECT_FALSE(opened.value);
}

TEST_P(StoreTest, AccountCommands)
{
    NewAccount n;
    n.key = "carol";
    n.passwordHash = CheapHash("first");
    n.nickname = "卡罗尔";
    n.sex = Sex::Woman;
    n.face = "w3";
    n.area = "北京";
    n.title = "新手";
    n.coins = 20000;
    n.created = 1234;
    ASSERT_TRUE(m_store->CreateAccount(n).ok());
    // A second CreateAccount with the same key reports Exists and does not overwrite the first.
    EXPECT_EQ(m_store->CreateAccount(n).fault, Fault::Exists);

    Result<Account> a = m_store->LoadProfile("carol");
    ASSERT_TRUE(a.ok()) << a.status.message;
    EXPECT_EQ(a.value.nickname, "卡罗尔");
    EXPECT_EQ(a.value.sex, Sex::Woman);
    EXPECT_EQ(a.value.face, "w3");
    EXPECT_EQ(a.value.area, "北京");
    EXPECT_EQ(a.value.title, "新手");
    EXPECT_EQ(a.value.coins, 20000);
    EXPECT_EQ(a.value.created, 1234);

    EXPECT_TRUE(m_store->SetNickname("carol", "Carol").ok());
    EXPECT_TRUE(m_store->SetSex("carol", Sex::Man).ok());
    EXPECT_TRUE(m_store->SetFace("carol", "m12").ok());
    EXPECT_TRUE(m_store->SetArea("carol", "上海").ok());
    EXPECT_TRUE(m_store->SetTitle("carol", "高手").ok());
    EXPECT_TRUE(m_store->SetCoins("carol", 5).ok());
    // Negative coins and a face the store rejects are both Invalid, and the values set just before
    // stay in place.
    EXPECT_EQ(m_store->SetCoins("carol", -5).fault, Fault::Invalid);
    EXPECT_EQ(m_store->SetFace("carol", "zz").fault, Fault::Invalid);
    a = m_store->LoadProfile("carol");
    EXPECT_EQ(a.value.nickname, "Carol");
    EXPECT_EQ(a.value.sex, Sex::Man);
    EXPECT_EQ(a.value.face, "m12");
    EXPECT_EQ(a.value.area, "上海");
    EXPECT_EQ(a.value.title, "高手");
    EXPECT_EQ(a.value.coins, 5);

    EXPECT_EQ(m_store->CheckPassword("carol", "first"), Entry::Accepted);
    // ResetPassword takes a finished hash, so plain text is refused; afterwards only the new
    // password is accepted.
    EXPECT_TRUE(m_store->ResetPassword("carol", CheapHash("second")).ok());
    EXPECT_EQ(m_store->ResetPassword("carol", "plain text").fault, Fault::Invalid);
    EXPECT_EQ(m_store->CheckPassword("carol", "first"), Entry::Refused);
    EXPECT_EQ(m_store->CheckPassword("carol", "second"), Entry::Accepted);
    // An unknown key gives Refused, the same answer as a wrong password.
    EXPECT_EQ(m_store->CheckPassword("nobody", "second"), Entry::Refused);

    MakeAccount("dave");
    MakeAccount("abe");
    // List orders by key: abe, carol, dave. List(1, 1) skips one entry and takes one, giving
    // carol.
    Result<std::vector<Account>> list = m_store->List(0, 10);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value.size(), 3u);
    EXPECT_EQ(list.value[0].key, "abe");
    EXPECT_EQ(list.value[2].key, "dave");
    EXPECT_EQ(m_store->List(1, 1).value.at(0).key, "carol");

    EXPECT_TRUE(m_store->Remove("carol").ok());
    EXPECT_EQ(m_store->Remove("carol").fault, Fault::NotFound);
    EXPECT_EQ(m_store->LoadProfile("carol").status.fault, Fault::NotFound);
    // The braced list runs all four commands before the loop checks them; each must report
    // NotFound for the removed key.
    for (const Status& s : {m_store->SetNickname("carol", "x"), m_store->SetCoins("carol", 1),
                            m_store->RecordLogin("carol", 1), m_store->ResetPassword("carol", CheapHash())})
        EXPECT_EQ(s.fault, Fault::NotFound) << s.message;
    EXPECT_EQ(m_store->List(0, 10).value.size(), 2u);
}

TEST_P(StoreTest, LoginsDisconnectsRunawaysAndTimeouts)
{
    MakeAccount("erin", 300);
    EXPECT_TRUE(m_store->RecordLogin("erin", 5000).ok());
    EXPECT_TRUE(m_store->RecordLogin("erin", 6000).ok());
    EXPECT_TRUE(m_store->RecordDisconnect("erin", 6100).ok());
    EXPECT_TRUE(m_store->RecordTimeout("erin", 6200).ok());
    // RecordRunaway returns the coins actually taken: 300 minus 200 leaves 100 for the next call.
    Result<int64_t> taken = m_store->RecordRunaway("erin", 200, 6300);
    EXPECT_EQ(taken.value, 200);
    taken = m_store->RecordRunaway("erin", 200, 6400);  // only 100 left: coins stop at zero
    EXPECT_EQ(taken.value, 100);
    EXPECT_EQ(m_store->RecordRunaway("erin", -1, 6500).status.fault, Fault::Invalid);
    EXPECT_EQ(m_store->RecordRunaway("nobody", 1, 6500).status.fault, Fault::NotFound);
    const Account a = m_store->LoadProfile("erin").value;
    EXPECT_EQ(a.logins, 2);
    EXPECT_EQ(a.disconnects, 1);
    EXPECT_EQ(a.timeouts, 1);
    EXPECT_EQ(a.runaways, 2);
    EXPECT_EQ(a.coins, 0);
    // lastSeen follows the latest accepted event, the runaway at 6400; the refused calls at 6500
    // do not move it.
    EXPECT_EQ(a.lastSeen, 6400);
}

// Whatever the text, it is refused before the database sees it, or stored and read back
// byte for byte; no text reaches the SQL itself.
TEST_P(StoreTest, HostileKeysAndNicknames)
{
    // Keys with quotes, backslashes, comment markers and LIKE wildcards are accepted; each gets a
    // nickname that looks like SQL and must read back unchanged.
    const std::vector<std::string> keys = {"a'b", "x\"y", "z\\", "';DROP--", "%_*", "k)--"};
    for (const std::string& key : keys) {
        MakeAccount(key, 10);
        const std::string nickname = key + "');DELETE FROM x;--";
        ASSERT_TRUE(m_store->SetNickname(key, nickname).ok());
        EXPECT_EQ(m_store->LoadProfile(key).value.nickname, nickname);
    }
    // The sixteen CJK characters, 48 bytes in UTF-8, are stored, while 33 ASCII letters below are
    // refused, so the nickname limit does not count bytes.
    const std::vector<std::string> stored = {"O'Brien", "\"; DROP TABLE x", "\\0\\'", "50%_off", "一二三四五六七八九十一二三四五六"};
    for (const std::string& nickname : stored) {
        ASSERT_TRUE(m_store->SetNickname("a'b", nickname).ok()) << nickname;
        EXPECT_EQ(m_store->LoadProfile("a'b").value.nickname, nickname);
    }
    // Refused: malformed UTF-8, an embedded NUL, the emoji and euro sign, and over-long text; each
    // needs a message.
    const std::vector<std::string> refused = {"\xC3\x28", "\xFF\xFE", "😀", "€", std::string("a\0b", 3),
                                              std::string(33, 'n'), std::string(100000, 'n')};
    for (const std::string& nickname : refused) {
        const Status s = m_store->SetNickname("a'b", nickname);
        EXPECT_EQ(s.fault, Fault::Invalid) << nickname;
        EXPECT_FALSE(s.message.empty());
    }
    // Empty, 17-character, spaced and malformed keys are Invalid on load, while the password check
    // just answers Refused.
    for (const std::string& key : {std::string(""), std::string(17, 'k'), std::string("a b"), std::string("\xB1\xB1")}) {
        EXPECT_EQ(m_store->LoadProfile(key).status.fault, Fault::Invalid);
        EXPECT_EQ(m_store->CheckPassword(key, "x"), Entry::Refused);
    }
    // Every account is still there and the last nickname stands.
    EXPECT_EQ(m_store->List(0, 100).value.size(), keys.size());
    // The last stored nickname stands because none of the refused ones replaced it.
    EXPECT_EQ(m_store->LoadProfile("a'b").value.nickname, stored.back());
    EXPECT_EQ(Coins("';DROP--"), 10);
}

// An unknown key costs a full check against the dummy hash, like a wrong password at the
// interactive cost: the time of the answer does not tell which keys exist.
TEST_P(StoreTest, UnknownKeyCostsWhatAWrongPasswordCosts)
{
    NewAccount n;
    n.key = "fay";
    n.passwordHash = PasswordHash::Make("right", PasswordHash::InteractiveCost()).value();
    ASSERT_TRUE(m_store->CreateAccount(n).ok());
    // Keeping the fastest of three runs filters out scheduling delays and leaves the cost of the
    // check itself.
    auto fastest = [&](const std::string& key) {
        auto best = std::chrono::nanoseconds::max();
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(m_store->CheckPassword(key, "wrong"), Entry::Refused);
            best = std::min(best, std::chrono::steady_clock::now() - start);
        }
        return std::chrono::duration<double>(best).count();
    };
    PasswordHash::Dummy();  // made once per process, not part of any answer's time
    const double wrong = fastest("fay");
    const double unknown = fastest("ghost");
    // The tolerance is a factor of two either way: for a wrong password at 0.10 s, an unknown key
    // must take between 0.05 s and 0.20 s.
    EXPECT_GT(unknown, wrong * 0.5) << "unknown " << unknown << " s, wrong " << wrong << " s";
    EXPECT_LT(unknown, wrong * 2.0) << "unknown " << unknown << " s, wrong " << wrong << " s";
}

TEST_P(StoreTest, ImportsTheAccountsFileAllOrNothing)
{
    MakeAccount("kept", 99);
    const std::string good = (m_dir.path() + "/accounts").toStdString();
    // One key and hash per line, including a blank line and a CRLF ending that the import must
    // accept; kept already exists, so it is counted as kept and its hash is not replaced.
    std::ofstream(good) << "new1 " << CheapHash("one") << "\n\nkept " << CheapHash("other") << "\r\nnew2 "
                        << CheapHash("two") << "\n";
    // 77 becomes the created value of the added accounts, checked below on new2.
    Result<ImportReport> r = m_store->ImportAccountsFile(good, 77);
    ASSERT_TRUE(r.ok()) << r.status.message;
    EXPECT_EQ(r.value.added, 2);
    EXPECT_EQ(r.value.kept, 1);
    EXPECT_EQ(m_store->CheckPassword("new1", "one"), Entry::Accepted);
    EXPECT_EQ(m_store->CheckPassword("kept", "secret"), Entry::Accepted);  // its own record stays
    EXPECT_EQ(m_store->LoadProfile("new2").value.nickname, "new2");
    EXPECT_EQ(m_store->LoadProfile("new2").value.created, 77);

    // A damaged file: the good lines before the bad one are not taken either.
    const std::string bad = (m_dir.path() + "/damaged").toStdString();
    std::ofstream(bad) << "new3 " << CheapHash() << "\nnew4 $argon2id$v=19$m=8,t=1\x01\n";
    r = m_store->ImportAccountsFile(bad, 78);
    EXPECT_EQ(r.status.fault, Fault::Invalid);
    EXPECT_NE(r.status.message.find("line 2"), std::string::npos) << r.status.message;
    EXPECT_EQ(m_store->LoadProfile("new3").status.fault, Fault::NotFound);
    // A missing file is Invalid too; in the end only kept, new1 and new2 exist.
    EXPECT_EQ(m_store->ImportAccountsFile((m_dir.path() + "/missing").toStdString(), 1).status.fault, Fault::Invalid);
    EXPECT_EQ(m_store->List(0, 10).value.size(), 3u);
}

TEST_P(StoreTest, SeatLeases)
{
    std::unique_ptr<PlayerStore> other = Connect();  // a second server process
    ASSERT_TRUE(other);
    // Arguments are key, holder, time and expiry. A lease is live while the time is before its
    // expiry, so server-b is refused at 2999 and wins at 3000.
    EXPECT_TRUE(m_store->TakeSeat("hal", "server-a", 1000, 2000).value);
    EXPECT_FALSE(other->TakeSeat("hal", "server-b", 1500, 2500).value);   // held by a live lease
    EXPECT_TRUE(m_store->TakeSeat("hal", "server-a", 1500, 2500).value);  // taking again renews
    EXPECT_FALSE(other->RenewSeat("hal", "server-b", 1600, 3000).value);
    EXPECT_TRUE(m_store->RenewSeat("hal", "server-a", 1600, 3000).value);
    EXPECT_FALSE(other->TakeSeat("hal", "server-b", 2999, 4000).value);
    EXPECT_TRUE(other->TakeSeat("hal", "server-b", 3000, 4000).value);   // expired at 3000
    EXPECT_FALSE(m_store->RenewSeat("hal", "server-a", 3100, 5000).value);  // lost it
    EXPECT_TRUE(m_store->ReleaseSeat("hal", "server-a").ok());            // not its lease: no effect
    EXPECT_FALSE(m_store->TakeSeat("hal", "server-a", 3200, 5000).value);
    EXPECT_TRUE(other->ReleaseSeat("hal", "server-b").ok());
    EXPECT_TRUE(m_store->TakeSeat("hal", "server-a", 3300, 5000).value);
    EXPECT_TRUE(other->TakeSeat("ivy", "server-b", 3300, 5000).value);  // another key is free
    // A holder name with a space and an expiry not later than the time are both Invalid.
    EXPECT_EQ(m_store->TakeSeat("hal", "server a", 1, 2).status.fault, Fault::Invalid);
    EXPECT_EQ(m_store->TakeSeat("hal", "server-a", 2, 2).status.fault, Fault::Invalid);
}

// Each case runs once per back end, named by KindName, for example
// Backends/StoreTest.SeatLeases/sqlite.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgresql"), KindName);

// A file that is not a database is refused with a reason, and left exactly as it was.
TEST(SqliteStore, DamagedFileIsRefusedAndUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/players.db";
    // The 16-byte SQLite header text, terminating NUL included, followed by filler bytes, so the
    // file looks like SQLite but is not a usable database.
    QByteArray bytes("SQLite format 3\0", 16);
    bytes += QByteArray(4000, '\x5a');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const Result<std::unique_ptr<PlayerStore>> opened = OpenPlayerStore(path.toStdString());
    EXPECT_EQ(opened.status.fault, Fault::Failed);
    EXPECT_FALSE(opened.status.message.empty());
    EXPECT_FALSE(opened.value);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows the failed open changed nothing in the file.
    EXPECT_EQ(f.readAll(), bytes);

    // A path inside folders that do not exist also fails with Failed.
    const Result<std::unique_ptr<PlayerStore>> nowhere = OpenPlayerStore((dir.path() + "/no/such/dir/p.db").toStdString());
    EXPECT_EQ(nowhere.status.fault, Fault::Failed);
}

TEST(SqliteStore, RunsWithAWriteAheadLog)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/players.db").toStdString();
    const Result<std::unique_ptr<PlayerStore>> opened = OpenPlayerStore(path);
    ASSERT_TRUE(opened.ok()) << opened.status.message;
    {
        // A separate plain connection sees the journal mode stored in the file, which SQLite keeps
        // across connections once WAL is set.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "wal-check");
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
        EXPECT_EQ(q.value(0).toString(), "wal");
        // The query and connection are released before removeDatabase, which runs only after db
        // leaves scope.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("wal-check");
}

}  // namespace
}  // namespace StoreTest
