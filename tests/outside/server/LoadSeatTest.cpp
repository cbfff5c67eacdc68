// The load tool's scripted player against the table without sockets: four of them play whole
// rounds of several deals, every play they choose is one the table takes as sent, and each
// readies itself for the next round until it has played the rounds asked.
#include <gtest/gtest.h>

#include "Harness.h"
#include "programs/quellor-load/LoadSeat.h"
#include "programs/quellor-load/ProcStats.h"

namespace {

TEST(LoadSeat, FourScriptedPlayersPlayTheRoundsAskedWithoutARefusedTurn)
{
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Server::TableConfig config = QuickTable(0, seed);
        config.readySeconds = 0;  // only the players' own readies start a round
        Harness h(config);
        // The 2 each player is built with matches the two complete rounds the run waits for and
        // the RoundsComplete() checked below.
        std::vector<Load::LoadSeat> seats(4, Load::LoadSeat(2));
        // Packets stay in h.inbox once read, so each seat keeps the index of its next unread
        // packet and is never handed the same packet twice.
        std::array<size_t, 4> read{};
        for (const char* key : {"s0", "s1", "s2", "s3"})
            ASSERT_GE(h.Enter(key), 0);
        // Every packet the table queued goes to its seat's player; what the player answers goes
        // back at once, which may queue more.
        auto deliver = [&] {
            // Passes over all four inboxes repeat until a whole pass reads nothing, because
            // answering one seat can queue packets for a seat already passed in this pass.
            for (bool more = true; more;) {
                more = false;
                for (int s = 0; s < 4; ++s) {
                    auto& inbox = h.inbox[static_cast<size_t>(s)];
                    while (read[static_cast<size_t>(s)] < inbox.size()) {
                        const Packet p = inbox[read[static_cast<size_t>(s)]++];
                        Load::LoadSeat& seat = seats[static_cast<size_t>(s)];
                        const auto next = seat.Receive(p);
                        if (next == Load::LoadSeat::Next::Ready)
                            h.Receive(s, seat.Ready());
                        else if (next == Load::LoadSeat::Next::Turn)
                            h.Receive(s, seat.Play());
                        // Any packet consumed, answered or not, asks for another pass; the loop
                        // ends only on a pass that consumed nothing.
                        more = true;
                    }
                }
            }
        };
        // The entries above already queued packets, so these are handed out before the clock first
        // moves.
        deliver();
        ASSERT_TRUE(h.RunUntil([&] {
            deliver();
            return h.CompleteRounds() >= 2;
        }, 120000));
        // A last delivery lets the seats see the packets that closed the second round before their
        // counters are checked.
        deliver();
        for (const Load::LoadSeat& seat : seats) {
            EXPECT_TRUE(seat.Entered());
            EXPECT_EQ(seat.RoundsComplete(), 2);
            EXPECT_TRUE(seat.Done());
            EXPECT_GT(seat.turnsSent, 0);
            EXPECT_EQ(seat.turnsAnswered, seat.turnsSent);
            EXPECT_EQ(seat.turnsRefused, 0);
            EXPECT_EQ(seat.turnsTimedOut, 0);
            EXPECT_EQ(seat.keys, (std::array<std::string, 4>{"s0", "s1", "s2", "s3"}));
        }
        for (const auto& round : h.table.Rounds())
            for (const auto& play : round.plays)
                EXPECT_FALSE(play.forced);
        // Done with the rounds asked, nobody readies for a third.
        h.At(h.now + 30000);
        deliver();
        EXPECT_EQ(h.table.Rounds().size(), 2u);
    }
}

TEST(LoadSeat, ATurnTheTablePlaysOnTimeOutIsCountedAsMissed)
{
    Server::TableConfig config = QuickTable(0, 9);
    config.readySeconds = 0;
    Harness h(config);
    // One round is enough here; the run ends at the first timed-out turn.
    std::vector<Load::LoadSeat> seats(4, Load::LoadSeat(1));
    for (const char* key : {"s0", "s1", "s2", "s3"})
        ASSERT_GE(h.Enter(key), 0);
    std::array<size_t, 4> read{};
    // The seat first told its turn is due, or -1 until one is; later Turn notices to other seats
    // are ignored.
    int turnSeat = -1;
    // Everyone readies; nobody plays.
    auto deliver = [&] {
        for (int s = 0; s < 4; ++s)
            for (auto& inbox = h.inbox[static_cast<size_t>(s)]; read[static_cast<size_t>(s)] < inbox.size();) {
                const auto next = seats[static_cast<size_t>(s)].Receive(inbox[read[static_cast<size_t>(s)]++]);
                if (next == Load::LoadSeat::Next::Ready)
                    h.Receive(s, seats[static_cast<size_t>(s)].Ready());
                // Turn is noted but Play() is never called, so the table has to play that turn
                // itself once its time runs out.
                if (next == Load::LoadSeat::Next::Turn && turnSeat < 0)
                    turnSeat = s;
            }
    };
    ASSERT_TRUE(h.RunUntil([&] {
        deliver();
        return turnSeat >= 0 && seats[static_cast<size_t>(turnSeat)].turnsTimedOut > 0;
    }, 60000));
    const Load::LoadSeat& late = seats[static_cast<size_t>(turnSeat)];
    EXPECT_TRUE(late.TurnGone());
    EXPECT_FALSE(late.TurnDue());
    // Nothing was ever sent for the turn, so both sent and answered stay at zero while the timeout
    // alone is counted.
    EXPECT_EQ(late.turnsSent, 0);
    EXPECT_EQ(late.turnsAnswered, 0);
}

TEST(LoadSeat, EntryRequestsAndByteCounts)
{
    // The key field is 16 bytes at offset 16, so this 25-character key is cut to its first 16, and
    // the password starts at offset 32.
    const Packet p = Load::EntryRequest("a-key-longer-than-sixteen", "pw");
    EXPECT_EQ(p[3], 18);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data()) + 16, 16), "a-key-longer-tha");
    EXPECT_EQ(p[32], 'p');

    struct Case {
        const char* text;
        bool ok;
        long long bytes;
    };
    // With the cap 1 << 30, "6MiB" gives 6 × 1048576 = 6291456 and "2048MiB" would be 2 GiB, past
    // the cap; a bare unit, a sign or an empty text is refused.
    for (const Case& c : {Case{"1048576", true, 1048576}, Case{"6MiB", true, 6 << 20}, Case{"64KiB", true, 65536},
                          Case{"1GiB", false, 0}, Case{"-1", false, 0}, Case{"MiB", false, 0},
                          Case{"2048MiB", false, 0}, Case{"", false, 0}}) {
        long long out = 0;
        EXPECT_EQ(Load::ParseBytes(c.text, 1LL << 30, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
    EXPECT_EQ(Load::NearestRank({}, 0.99), 0);
    // Nearest rank over four values: 0.5 × 4 = 2 picks the 2nd value, 0.99 × 4 = 3.96 rounds up to
    // the 4th, and an empty list gives 0.
    EXPECT_EQ(Load::NearestRank({1, 2, 3, 4}, 0.5), 2);
    EXPECT_EQ(Load::NearestRank({1, 2, 3, 4}, 0.99), 4);
}

}  // namespace
