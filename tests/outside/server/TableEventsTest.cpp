// What a table reports about the players whose results are kept: every finished round with
// their signed changes, time-outs, broken links and runaways; nothing about other keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"

namespace {

struct Heard {
    std::vector<Server::RoundReport> rounds;
    std::vector<std::string> lines;  // "what key [amount]"
};

Server::TableConfig Reporting(Heard& heard)
{
    Server::TableConfig c = QuickTable(2, 11);
    c.number = 3;
    c.events.roundEnded = [&heard](const Server::RoundReport& r) { heard.rounds.push_back(r); };
    c.events.disconnected = [&heard](int, const std::string& key) { heard.lines.push_back("disconnect " + key); };
    c.events.timedOut = [&heard](int, const std::string& key) { heard.lines.push_back("timeout " + key); };
    c.events.ranAway = [&heard](int, const std::string& key, int64_t penalty) {
        heard.lines.push_back("runaway " + key + " " + std::to_string(penalty));
    };
    c.events.seatFreed = [&heard](int, const std::string& key) { heard.lines.push_back("freed " + key); };
    return c;
}

// alice with a kept account in seat 0, bob known only by his key in seat 1.
void Seat(Harness& h)
{
    Server::PlayerProfile alice = Server::MakeHumanProfile("alice", 5000);
    alice.kept = true;
    alice.points = 40;
    Packet reply = Wire::NewPacket(Command::Entry);
    reply[15] = 1;
    ASSERT_EQ(h.table.Enter(alice, reply, h.now), 0);
    EXPECT_EQ(h.table.Profile(0).coins, 5000u);
    ASSERT_EQ(h.Enter("bob"), 1);
    h.Ready(0);
    h.Ready(1);
    ASSERT_TRUE(h.table.RoundRunning());
}

TEST(TableEvents, ARoundEndsWithTheKeptSeatsChanges)
{
    Heard heard;
    Harness h(Reporting(heard));
    Seat(h);
    // Nobody plays for the humans: the table does, on time-out.
    ASSERT_TRUE(h.RunUntil([&] { return h.CompleteRounds() >= 1; }, 600000, 100));
    ASSERT_EQ(heard.rounds.size(), 1u);
    const Server::RoundReport& r = heard.rounds[0];
    EXPECT_EQ(r.table, 3);
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(r.seats[0].key, std::optional<std::string>("alice"));
    for (int seat : {1, 2, 3})
        EXPECT_FALSE(r.seats[static_cast<size_t>(seat)].key) << seat;
    const Server::RoundRecord& record = h.table.Rounds().back();
    for (size_t seat = 0; seat < 4; ++seat) {
        const Server::SeatResult& result = record.results[seat];
        EXPECT_EQ(r.seats[seat].win, result.win);
        EXPECT_EQ(r.seats[seat].coinChange, result.win ? static_cast<int64_t>(result.final)
                                                       : -static_cast<int64_t>(result.final));
    }
    EXPECT_EQ(r.levelsGained * r.multiplier * 100, static_cast<int>(record.results[0].total));
    EXPECT_EQ(static_cast<int64_t>(h.table.Profile(0).coins), 5000 + r.seats[0].coinChange);
    EXPECT_EQ(static_cast<int64_t>(h.table.Profile(0).points), 40 + r.seats[0].pointsChange);
    // Every turn the table took for alice is a time-out of hers; bob's are nobody's business.
    int forced = 0;
    for (const Server::PlayRecord& play : record.plays)
        forced += play.seat == 0 && play.forced;
    EXPECT_GT(forced, 0);
    EXPECT_EQ(std::count(heard.lines.begin(), heard.lines.end(), "timeout alice"), forced);
    EXPECT_EQ(heard.lines.size(), static_cast<size_t>(forced));
}

TEST(TableEvents, ALinkLostIsADisconnectAndLeavingARoundIsARunaway)
{
    Heard heard;
    Harness h(Reporting(heard));
    Seat(h);
    h.table.Disconnected(0, h.now);
    h.Pump();
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"disconnect alice"}));

    // Back on a new entry once the round is over; then up and away in the middle of the next.
    Heard again;
    Harness left(Reporting(again));
    Seat(left);
    left.Receive(1, LeavePacket(1));  // bob: not kept, only his seat is freed
    EXPECT_EQ(again.lines, (std::vector<std::string>{"freed bob"}));
    ASSERT_EQ(left.Enter("carol"), 1);
    left.Ready(0);
    left.Ready(1);
    ASSERT_TRUE(left.RunUntil([&] { return left.table.RoundRunning(); }, 60000, 100));
    again.lines.clear();
    left.Receive(0, LeavePacket(0));
    EXPECT_EQ(again.lines, (std::vector<std::string>{"runaway alice 300", "freed alice"}));
    EXPECT_TRUE(again.rounds.empty()) << "an abandoned round is no round";
}

}  // namespace
