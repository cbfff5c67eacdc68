// The store off the caller's event loop: answers arrive on the caller's thread while its loop
// keeps turning, and a database that goes away and comes back loses no round.
#include <QThread>
#include <QTimer>

#include "StoreFixture.h"
#include "store/AsyncPlayerStore.h"

namespace StoreTest {
namespace {

using namespace Store;
using namespace std::chrono_literals;

// Only seat 0 is filled, keyed "north" with the given coin change; a change of zero counts as a
// loss, since only a positive change is a win.
Round SimpleRound(const std::string& id, int64_t north)
{
    Round r;
    r.id = id;
    r.table = "t1";
    r.at = 1;
    r.seats[0].key = "north";
    r.seats[0].coinChange = north;
    r.seats[0].outcome = north > 0 ? Outcome::Win : Outcome::Loss;
    return r;
}

// Three requests go out back to back (create, password check, round of +25), so the later checks
// show both that answers reach the calling thread and that the account existed before the password
// was checked.
TEST(AsyncStore, AnswersOnTheCallersThreadWithoutBlockingIt)
{
    QTemporaryDir dir;
    AsyncPlayerStore store((dir.path() + "/players.db").toStdString());
    QThread* const caller = QThread::currentThread();

    // The caller's loop keeps ticking while the store works.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);

    std::vector<std::string> order;
    bool created = false;
    // The first lambda gets the PlayerStore and does the work; the second gets its result and runs
    // on the caller's thread, as the check inside it shows. The hash is captured by value, so the
    // work does not read the caller's stack.
    store.Call<Status>(
        [hash = CheapHash()](PlayerStore& s) {
            NewAccount n;
            n.key = "north";
            n.passwordHash = hash;
            n.coins = 100;
            return s.CreateAccount(n);
        },
        [&](Status s) {
            EXPECT_EQ(QThread::currentThread(), caller);
            EXPECT_TRUE(s.ok()) << s.message;
            created = true;
            order.push_back("created");
        });
    Entry entry = Entry::Unavailable;
    bool checked = false;
    const auto asked = std::chrono::steady_clock::now();
    store.CheckPassword("north", "secret", [&](Entry e) {
        EXPECT_EQ(QThread::currentThread(), caller);
        entry = e;
        checked = true;
        order.push_back("checked");
    });
    // The request returns at once; the answer comes through the loop.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 50ms);
    EXPECT_FALSE(checked);
    std::optional<Result<Round>> written;
    store.RecordRound(SimpleRound("r1", 25), [&](Result<Round> r) { written = r; });
    ASSERT_TRUE(WaitUntil([&] { return checked && written && created; }, 20s));
    EXPECT_EQ(entry, Entry::Accepted);
    EXPECT_TRUE(written->ok()) << written->status.message;
    // Only "created" and "checked" are pushed, so this pins the account's creation ahead of the
    // password check; that is why the check is expected to be Accepted.
    EXPECT_EQ(order.front(), "created");
    // The 1 ms timer only counts if the caller's loop ran while the store worked.
    EXPECT_GT(ticks, 0);

    std::optional<Result<Account>> profile;
    store.Call<Result<Account>>([](PlayerStore& s) { return s.LoadProfile("north"); },
                                [&](Result<Account> a) { profile = a; });
    ASSERT_TRUE(WaitUntil([&] { return profile.has_value(); }, 10s));
    // The account started at 100 and round r1 moved it by +25, so 125 shows the round was applied
    // to the account.
    EXPECT_EQ(profile->value.coins, 125);
    EXPECT_EQ(store.PendingRounds(), 0u);
}

// A location with a scheme the store does not take still answers through the callback, with
// Invalid as the fault and a message that names the scheme.
TEST(AsyncStore, ABadLocationAnswersWithItsReason)
{
    AsyncPlayerStore store("mysql://nowhere/db");
    std::optional<Status> answer;
    store.Call<Status>([](PlayerStore& s) { return s.RecordLogin("north", 1); }, [&](Status s) { answer = s; });
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }, 5s));
    EXPECT_EQ(answer->fault, Fault::Invalid);
    EXPECT_NE(answer->message.find("mysql"), std::string::npos) << answer->message;
}

// The PostgreSQL server stops in the middle of play and starts again: meanwhile requests fail
// quickly with Unavailable, a password check answers Unavailable, rounds wait in memory in
// their order, and all of them are written once the server is back.
TEST(AsyncStore, PostgresAwayAndBack)
{
    PgServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    ASSERT_TRUE(server.CreateDatabase("players", error)) << error;

    // Both retry settings are set far below the test's waits, so the store retries within them
    // once the server is back.
    AsyncOptions async;
    async.firstRetry = 50ms;
    async.longestRetry = 400ms;
    AsyncPlayerStore store(server.Url("players"), {}, async);

    std::optional<Status> created;
    store.Call<Status>(
        [hash = CheapHash()](PlayerStore& s) {
            NewAccount n;
            n.key = "north";
            n.passwordHash = hash;
            n.coins = 1000;
            return s.CreateAccount(n);
        },
        [&](Status s) { created = s; });
    ASSERT_TRUE(WaitUntil([&] { return created.has_value(); }, 20s));
    ASSERT_TRUE(created->ok()) << created->message;
    std::vector<std::string> written;
    auto record = [&](const std::string& id, int64_t coins) {
        store.RecordRound(SimpleRound(id, coins), [&written, id](Result<Round> r) {
            EXPECT_TRUE(r.ok()) << id << ": " << r.status.message;
            written.push_back(id);
        });
    };
    // One round is written while the server is up, so the count of written rounds starts at one.
    record("before", 10);
    ASSERT_TRUE(WaitUntil([&] { return written.size() == 1; }, 10s));

    server.Stop();
    for (const char* id : {"away-1", "away-2", "away-3"})
        record(id, -1);
    Entry entry = Entry::Accepted;
    bool checked = false;
    const auto asked = std::chrono::steady_clock::now();
    store.CheckPassword("north", "secret", [&](Entry e) {
        entry = e;
        checked = true;
    });
    std::optional<Result<Account>> profile;
    store.Call<Result<Account>>([](PlayerStore& s) { return s.LoadProfile("north"); },
                                [&](Result<Account> a) { profile = a; });
    ASSERT_TRUE(WaitUntil([&] { return checked && profile.has_value(); }, 10s));
    // The server is down, yet the answers come back well inside 5 s instead of hanging on it.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_EQ(entry, Entry::Unavailable);
    EXPECT_EQ(profile->status.fault, Fault::Unavailable);
    EXPECT_FALSE(profile->status.message.empty());
    EXPECT_TRUE(store.Down());
    EXPECT_EQ(store.PendingRounds(), 3u);
    EXPECT_EQ(written.size(), 1u);

    // A while later the rounds still wait, and none went missing.
    WaitUntil([] { return false; }, 600ms);
    EXPECT_EQ(store.PendingRounds(), 3u);
    record("away-4", 100);

    ASSERT_TRUE(server.Start(error)) << error;
    ASSERT_TRUE(WaitUntil([&] { return written.size() == 5; }, 20s)) << store.PendingRounds();
    // The rounds are written in the order they were handed over, including away-4, queued after
    // the long wait.
    EXPECT_EQ(written, (std::vector<std::string>{"before", "away-1", "away-2", "away-3", "away-4"}));
    EXPECT_EQ(store.PendingRounds(), 0u);
    EXPECT_FALSE(store.Down());

    std::optional<Result<std::vector<Round>>> last;
    store.Call<Result<std::vector<Round>>>([](PlayerStore& s) { return s.LastRounds("north", 10); },
                                           [&](Result<std::vector<Round>> r) { last = r; });
    checked = false;
    store.CheckPassword("north", "secret", [&](Entry e) {
        entry = e;
        checked = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return last.has_value() && checked; }, 10s));
    EXPECT_EQ(entry, Entry::Accepted);
    ASSERT_EQ(last->value.size(), 5u);
    // LastRounds lists the newest first, so away-4 leads and "before" is fifth.
    EXPECT_EQ(last->value[0].id, "away-4");
    EXPECT_EQ(last->value[4].id, "before");
    std::optional<Result<Account>> after;
    store.Call<Result<Account>>([](PlayerStore& s) { return s.LoadProfile("north"); },
                                [&](Result<Account> a) { after = a; });
    ASSERT_TRUE(WaitUntil([&] { return after.has_value(); }, 10s));
    // 1000 at creation, +10 from "before", -1 from each of the three away rounds, +100 from
    // away-4: 1107.
    EXPECT_EQ(after->value.coins, 1000 + 10 - 3 + 100);
    // Stop returns the number of rounds left unwritten; none remain here.
    EXPECT_EQ(store.Stop(1s), 0u);
}

// Started while the server is away: the first requests answer at once, nothing hangs.
TEST(AsyncStore, PostgresAwayFromTheStart)
{
    // The server is started only to learn its address, then stopped, so the store begins with
    // nothing to connect to.
    PgServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const std::string url = server.Url("postgres");
    server.Stop();

    AsyncPlayerStore store(url);
    std::optional<Status> answer;
    const auto asked = std::chrono::steady_clock::now();
    store.Call<Status>([](PlayerStore& s) { return s.RecordLogin("north", 1); }, [&](Status s) { answer = s; });
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_EQ(answer->fault, Fault::Unavailable);
    // A null callback is accepted; the round is queued with no answer to deliver.
    store.RecordRound(SimpleRound("r1", 1), nullptr);
    // The result is not asserted: the wait only gives the store time to count the round as
    // pending.
    WaitUntil([&] { return store.PendingRounds() == 1; }, 2s);
    // Closing with the round unwritten says so.
    EXPECT_EQ(store.Stop(200ms), 1u);
}

}  // namespace
}  // namespace StoreTest
