// A whole session at one table of a fixed seed, written down line by line: everything the table
// logged and every packet it sent (seat, command and a hash of all 272 bytes), in the order it
// queued them. The transcript is kept beside the test; any change in what the players see or
// what the log says shows up as a difference. A change that is meant writes the file anew:
//   QUELLOR_WRITE_TRANSCRIPTS=1 build/tests/server_tests --gtest_filter='Transcript*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "wire/Fields.h"

#ifndef QUELLOR_TRANSCRIPT_DIR
#error "QUELLOR_TRANSCRIPT_DIR names the folder of the kept transcripts"
#endif

namespace {

uint64_t Fnv(const Packet& p)
{
    uint64_t h = 1469598103934665603ULL;
    for (uint8_t b : p) {
        h ^= b;
        h *= 1099511628211ULL;
    }
    return h;
}

struct Recorder {
    explicit Recorder(Server::TableConfig config)
        : table(std::move(config), [this](const std::string& line) { lines.push_back("log " + line); })
    {
    }
    void Pump()
    {
        for (const Server::Outgoing& out : table.TakeOutgoing()) {
            char text[80];
            std::snprintf(text, sizeof text, "to %d cmd %d %016llx", out.seat, out.packet[Wire::CommandByte],
                          static_cast<unsigned long long>(Fnv(out.packet)));
            lines.push_back(text);
            lastCode[static_cast<size_t>(out.seat)] = static_cast<uint16_t>(
                out.packet[Wire::SessionCodeByte] | out.packet[Wire::SessionCodeByte + 1] << 8);
        }
        for (int seat : table.TakeReleasedSeats())
            lines.push_back("released " + std::to_string(seat));
    }
    void At(int64_t t)
    {
        now = t;
        table.Advance(now);
        Pump();
    }
    void Receive(int seat, const Packet& p)
    {
        table.Receive(seat, p, now);
        Pump();
    }
    int Enter(const std::string& key)
    {
        Packet reply = Wire::NewPacket(Command::Entry);
        reply[Field::EntryResult::Outcome] = 1;
        const int seat = table.Enter(key, reply, now);
        Pump();
        return seat;
    }
    void Ready(int seat)
    {
        Packet p = Wire::NewPacket(Command::Departure);
        p[Field::Seat] = static_cast<uint8_t>(1 << seat);
        p[Field::Request::Kind] = 1;
        Receive(seat, p);
    }
    int CompleteRounds() const
    {
        int n = 0;
        for (const auto& r : table.Rounds())
            n += r.complete;
        return n;
    }

    std::vector<std::string> lines;  // before the table, which logs as it is made
    Server::GameTable table;
    int64_t now = 0;
    std::array<uint16_t, 4> lastCode{};
};

Packet ChatPacket(int seat, uint8_t whisper, const std::string& text)
{
    Packet p = Wire::NewPacket(Command::Chat);
    p[Field::Seat] = static_cast<uint8_t>(1 << seat);
    p[Field::Chat::Whisper] = whisper;
    for (size_t i = 0; i < text.size(); ++i)
        p[static_cast<size_t>(Field::Chat::Text) + i] = static_cast<uint8_t>(text[i]);
    return p;
}

// The hint-playing human of the harness, with a few turns of every other kind: a pass, a
// play the rules refuse, a clock left to run out, a play out of turn, chat, a broken link and
// a reconnect, a human who leaves between rounds and one who comes in.
std::vector<std::string> PlaySession(int botLevel)
{
    Server::TableConfig config;
    config.bots = 2;
    config.seed = 7;
    config.botDelayMs = 100;
    config.botWorkMs = 1;
    config.botLevel = botLevel;
    config.turnSeconds = 2;
    config.botChat = true;
    Recorder r(config);
    auto hintPlay = [&](int seat) {
        const auto hand = r.table.Hand(seat);
        std::vector<HandEntry> entries;
        for (size_t i = 0; i < hand.size(); ++i)
            entries.push_back(HandEntry{hand[i], static_cast<int16_t>(i)});
        const int n = static_cast<int>(entries.size());
        std::vector<int> picked;
        if (r.table.Current().type == Rules::PlayType::Illegal) {
            const Rules::LeadHintGroup g = Rules::NextLeadHint(entries, n, 0);
            for (int k = 0; k < g.size; ++k)
                picked.push_back(Rules::HandSlotOfIndex(n, g.first + k));
        } else {
            Rules::FollowHintStore store;
            Rules::ComputeHintCandidates(entries, n, r.table.Current(), r.table.LevelRank(), store);
            if (store.HintCount > 0)
                for (int16_t pos : store.HintCandidates[0]) {
                    if (pos <= 0)
                        break;
                    picked.push_back(Rules::HandSlotOfPosition(n, pos));
                }
        }
        std::sort(picked.begin(), picked.end());
        std::vector<CardValue> cards;
        for (int s : picked)
            cards.push_back(hand[static_cast<size_t>(s)]);
        return cards;
    };

    EXPECT_EQ(r.Enter("alice"), 0);
    EXPECT_EQ(r.Enter("bob"), 1);
    r.Receive(0, ChatPacket(0, 0, "hello"));
    r.Ready(0);
    r.Ready(1);
    int decisions = 0;
    bool dropped = false, left = false;
    for (int step = 0; step < 40000 && r.CompleteRounds() < 4; ++step) {
        r.At(r.now + 50);
        const int turn = r.table.Turn();
        if (!r.table.RoundRunning()) {
            for (int seat : {0, 1})
                if (r.table.Kind(seat) == Server::SeatKind::Human && !r.table.IsReady(seat))
                    r.Ready(seat);
            // After the second round bob goes and carol takes the seat.
            if (r.CompleteRounds() == 2 && !left) {
                left = true;
                r.Receive(1, LeavePacket(1));
                EXPECT_EQ(r.Enter("carol"), 1);
                r.Receive(1, ChatPacket(1, 1, "hi alice"));
            }
            continue;
        }
        // In the second round bob's link breaks after a few plays and he comes back.
        if (r.CompleteRounds() == 1 && !dropped && r.table.PlaysThisRound() >= 9) {
            dropped = true;
            const uint16_t seen = r.lastCode[1];
            r.table.Disconnected(1, r.now);
            r.At(r.now + 1500);
            r.lines.push_back("reconnect at " + std::to_string(seen) + ": seat "
                              + std::to_string(r.table.Reconnect("bob", seen, r.now)));
            r.Pump();
            continue;
        }
        if (turn < 0 || turn > 1 || r.table.Kind(turn) != Server::SeatKind::Human)
            continue;
        const int kind = decisions++ % 9;
        const bool leading = r.table.Current().type == Rules::PlayType::Illegal;
        if (kind == 3) {
            r.At(r.now + 6000);  // the clock runs out
        } else if (kind == 5 && !leading) {
            r.Receive(turn, PlayPacket(turn, {}, 0));
        } else if (kind == 7) {
            Packet bad = PlayPacket(turn, {Rules::MakeCard(3, 1, 127)}, 1);
            r.Receive(turn, bad);  // a card the seat does not hold
            r.Receive(1 - turn, PlayPacket(1 - turn, {}, 0));  // and the other human out of turn
        } else {
            const std::vector<CardValue> cards = hintPlay(turn);
            const int type = cards.empty() ? 0
                                           : Rules::PlayTypeCode(Rules::ClassifyPlay(cards, r.table.LevelRank()));
            r.Receive(turn, PlayPacket(turn, cards, type));
        }
    }
    EXPECT_EQ(r.CompleteRounds(), 4);
    r.table.CloseTable("bye", r.now);
    r.Pump();
    return r.lines;
}

void Compare(const std::string& name, const std::vector<std::string>& lines)
{
    const std::string path = std::string(QUELLOR_TRANSCRIPT_DIR) + "/" + name;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (std::getenv("QUELLOR_WRITE_TRANSCRIPTS")) {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no kept transcript at " << path;
    std::stringstream kept;
    kept << in.rdbuf();
    if (kept.str() == text)
        return;
    // The first line that differs says the most.
    std::istringstream a(kept.str()), b(text);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
        if (!ga && !gb)
            break;
        if (!ga || !gb || la != lb) {
            ADD_FAILURE() << name << " differs at line " << n << ":\n  kept: " << (ga ? la : "(end)")
                          << "\n  now:  " << (gb ? lb : "(end)");
            return;
        }
    }
}

TEST(Transcript, ASessionWithTheRulePlayerIsWhatItWas)
{
    Compare("session-rule-player.txt", PlaySession(1));
}

TEST(Transcript, ASessionWithTheSearchingPlayerIsWhatItWas)
{
    Compare("session-searching-player.txt", PlaySession(2));
}

}  // namespace
