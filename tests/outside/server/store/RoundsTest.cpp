// A round's results: four seats in one transaction, coins that stop at zero, the history and
// standings, and two server processes finishing rounds on the same players at once.
#include <thread>

#include "StoreFixture.h"

namespace StoreTest {
namespace {

using namespace Store;

Round MakeRound(const std::string& id, std::array<std::optional<std::string>, 4> keys, std::array<int64_t, 4> coins,
                int64_t at = 100)
{
    Round r;
    r.id = id;
    r.table = "桌 7";
    r.at = at;
    r.levelsGained = 2;
    r.bombs = 1;
    r.multiplier = 4;
    for (size_t i = 0; i < 4; ++i) {
        r.seats[i].key = keys[i];
        r.seats[i].coinChange = coins[i];
        r.seats[i].pointsChange = coins[i] > 0 ? 3 : -1;
        r.seats[i].outcome = coins[i] > 0 ? Outcome::Win : coins[i] < 0 ? Outcome::Loss : Outcome::Draw;
    }
    return r;
}

class RoundsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (!m_store)
            return;
        MakeAccount("north", 1000);
        MakeAccount("east", 50);
        MakeAccount("south", 1000);
    }
};

TEST_P(RoundsTest, WrittenOnceWithTheRealChanges)
{
    // West is a computer player; east has 50 coins and loses 300: he pays 50.
    const Round round = MakeRound("r1", {"north", "east", "south", std::nullopt}, {300, -300, 300, -300});
    Result<Round> written = m_store->RecordRound(round);
    ASSERT_TRUE(written.ok()) << written.status.message;
    EXPECT_EQ(written.value.seats[1].coinChange, -50);
    EXPECT_EQ(written.value.seats[1].pointsChange, 0);  // points stop at zero too
    EXPECT_EQ(written.value.seats[3].coinChange, -300);

    // The same round again (a retry after a lost answer) changes nothing.
    EXPECT_EQ(m_store->RecordRound(round).status.fault, Fault::Exists);
    EXPECT_EQ(Coins("north"), 1300);
    EXPECT_EQ(Coins("east"), 0);
    const Account north = m_store->LoadProfile("north").value;
    EXPECT_EQ(north.points, 3);
    EXPECT_EQ(north.wins, 1);
    EXPECT_EQ(m_store->LoadProfile("east").value.losses, 1);

    ASSERT_TRUE(m_store->RecordRound(MakeRound("r2", {"east", "north", std::nullopt, "south"}, {0, 0, 10, 0}, 200)).ok());
    const Result<std::vector<Round>> last = m_store->LastRounds("east", 5);
    ASSERT_TRUE(last.ok()) << last.status.message;
    ASSERT_EQ(last.value.size(), 2u);
    EXPECT_EQ(last.value[0].id, "r2");  // newest first
    EXPECT_EQ(last.value[1].id, "r1");
    EXPECT_EQ(last.value[1].table, "桌 7");
    EXPECT_EQ(last.value[1].multiplier, 4);
    EXPECT_EQ(last.value[1].seats[1].key, "east");
    EXPECT_EQ(last.value[1].seats[1].coinChange, -50);
    EXPECT_FALSE(last.value[1].seats[3].key.has_value());
    EXPECT_EQ(last.value[0].seats[0].outcome, Outcome::Draw);
    EXPECT_EQ(m_store->LastRounds("east", 1).value.size(), 1u);
    EXPECT_TRUE(m_store->LastRounds("ghost", 5).value.empty());

    const Result<std::vector<Standing>> top = m_store->Standings(2);
    ASSERT_TRUE(top.ok());
    ASSERT_EQ(top.value.size(), 2u);
    EXPECT_EQ(top.value[0].key, "north");  // north and south tie on points: then by key
    EXPECT_EQ(top.value[1].key, "south");
}

// A statement that fails inside the round's transaction takes every earlier change with it:
// here the last seat locked names an account that does not exist.
TEST_P(RoundsTest, AFailingSeatLeavesNothingBehind)
{
    const Round round = MakeRound("r1", {"north", "east", "south", "zz-unknown"}, {100, -50, 100, -150});
    const Result<Round> r = m_store->RecordRound(round);
    EXPECT_EQ(r.status.fault, Fault::NotFound);
    EXPECT_EQ(Coins("north"), 1000);
    EXPECT_EQ(Coins("east"), 50);
    EXPECT_EQ(Coins("south"), 1000);
    EXPECT_EQ(m_store->LoadProfile("north").value.wins, 0);
    EXPECT_TRUE(m_store->LastRounds("north", 5).value.empty());

    // The same id goes through once the round is right.
    Round fixed = round;
    fixed.seats[3].key.reset();
    EXPECT_TRUE(m_store->RecordRound(fixed).ok());
    EXPECT_EQ(Coins("north"), 1100);
}

TEST_P(RoundsTest, BadRoundsAreRefusedBeforeTheDatabase)
{
    const std::vector<std::pair<const char*, Round>> bad = {
        {"same key twice", MakeRound("r1", {"north", "north", "south", std::nullopt}, {1, 1, 1, 1})},
        {"bad key", MakeRound("r1", {"north", "e a", "south", std::nullopt}, {1, 1, 1, 1})},
        {"bad id", MakeRound("r 1", {"north", "east", "south", std::nullopt}, {1, 1, 1, 1})},
        {"huge change", MakeRound("r1", {"north", "east", "south", std::nullopt}, {INT64_MAX, 1, 1, 1})},
        {"bad table", [] {
             Round r = MakeRound("r1", {"north", "east", "south", std::nullopt}, {1, 1, 1, 1});
             r.table = "\xFF";
             return r;
         }()},
    };
    for (const auto& [what, round] : bad)
        EXPECT_EQ(m_store->RecordRound(round).status.fault, Fault::Invalid) << what;
    EXPECT_EQ(Coins("north"), 1000);
}

// Two server processes (two connections on threads of their own) finish rounds on the same
// players at the same time: every change lands exactly once.
TEST_P(RoundsTest, TwoProcessesAtOnceLoseNothing)
{
    constexpr int Rounds = 40;
    std::array<int64_t, 3> applied{};  // north, east, south: the real changes the store reported
    std::array<std::string, 2> errors;
    std::array<std::array<int64_t, 3>, 2> sums{};
    auto work = [&](int who) {
        Result<std::unique_ptr<PlayerStore>> opened = OpenPlayerStore(m_location);
        if (!opened.ok()) {
            errors[static_cast<size_t>(who)] = opened.status.message;
            return;
        }
        PlayerStore& store = *opened.value;
        for (int i = 0; i < Rounds; ++i) {
            // The two processes seat the players in a different order, so their locks cross.
            const std::string id = "p" + std::to_string(who) + "-" + std::to_string(i);
            const Round round = who == 0 ? MakeRound(id, {"north", "east", "south", std::nullopt}, {7, -3, 5, 0})
                                         : MakeRound(id, {"south", std::nullopt, "east", "north"}, {-4, 0, 9, -6});
            const Result<Round> r = store.RecordRound(round);
            if (!r.ok()) {
                errors[static_cast<size_t>(who)] = r.status.message;
                return;
            }
            for (const SeatResult& seat : r.value.seats) {
                if (!seat.key)
                    continue;
                const size_t k = *seat.key == "north" ? 0 : *seat.key == "east" ? 1 : 2;
                sums[static_cast<size_t>(who)][k] += seat.coinChange;
            }
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    ASSERT_EQ(errors[0], "");
    ASSERT_EQ(errors[1], "");
    for (size_t k = 0; k < 3; ++k)
        applied[k] = sums[0][k] + sums[1][k];
    EXPECT_EQ(Coins("north"), 1000 + applied[0]);
    EXPECT_EQ(Coins("east"), 50 + applied[1]);
    EXPECT_EQ(Coins("south"), 1000 + applied[2]);
    // Without clamping north and south would be exact sums; east may have touched zero.
    EXPECT_EQ(applied[0], Rounds * (7 - 6));
    EXPECT_EQ(applied[2], Rounds * (5 - 4));
    EXPECT_EQ(m_store->LastRounds("north", 1000).value.size(), 2u * Rounds);
    EXPECT_EQ(m_store->LoadProfile("north").value.wins, Rounds);
}

INSTANTIATE_TEST_SUITE_P(Backends, RoundsTest, ::testing::Values("sqlite", "postgresql"), KindName);

}  // namespace
}  // namespace StoreTest
