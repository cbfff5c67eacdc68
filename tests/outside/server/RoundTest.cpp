// Whole rounds of four computer players, refereed: every deal is a whole deck in hand order,
// every recorded turn replays on the round engine, and the results the table booked are the
// round's outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <set>

#include "Harness.h"
#include "engine/Round.h"
#include "rules/Classify.h"
#include "rules/Compare.h"

namespace {

using Rules::PlayType;

struct Referee {
    uint32_t stake = 100;
    Engine::GameLevels levels;
    int expectedStarter = -1;
    int expectedLevel = 3;
    std::array<uint64_t, 4> coins{};
    bool coinsKnown = false;
    // The rule player tops a partner's play only to go out; the searching player may take the
    // lead from its partner, but never with a bomb unless it goes out.
    bool rulePlayer = true;

    void CheckDeal(const Server::RoundRecord& r)
    {
        std::set<int> ids;
        std::set<std::pair<int, int>> faces;
        for (int seat = 0; seat < 4; ++seat) {
            const auto& hand = r.hands[static_cast<size_t>(seat)];
            const bool long14 = seat == r.starter || seat == ((r.starter + 1) & 3);
            EXPECT_EQ(hand.size(), long14 ? 14u : 13u) << "seat " << seat;
            EXPECT_TRUE(Rules::InHandOrder(hand, r.levelRank));
            for (CardValue c : hand) {
                EXPECT_LT(Rules::CardIdentifier(c), 128);
                ids.insert(Rules::CardIdentifier(c));
                faces.insert({Rules::CardRank(c), Rules::CardSuitBit(c)});
                const int rank = Rules::CardRank(c);
                EXPECT_TRUE(rank >= 3 && rank <= 17);
                if (rank >= 16) {
                    EXPECT_EQ(Rules::CardSuitBit(c), 1);
                }
            }
        }
        EXPECT_EQ(ids.size(), 54u);
        EXPECT_EQ(faces.size(), 54u);
        if (expectedStarter >= 0) {
            EXPECT_EQ(r.starter, expectedStarter);
        }
        EXPECT_EQ(r.levelRank, expectedLevel);
    }

    // Replays the turns on the engine: each came at its seat's turn and the rules allow it,
    // and the round ends with the places the table recorded.
    Engine::Round CheckPlays(const Server::RoundRecord& r)
    {
        Engine::Round round = Engine::StartRound(r.hands, r.levelRank, r.starter);
        for (const Server::PlayRecord& play : r.plays) {
            EXPECT_FALSE(round.over) << "a turn after the round ended";
            EXPECT_EQ(play.seat, round.turn);
            const auto type = Engine::CheckTurn(round, play.cards);
            EXPECT_TRUE(type.has_value()) << "a turn the rules refuse, seat " << play.seat;
            if (!type)
                return round;
            EXPECT_EQ(*type, play.type);
            EXPECT_EQ(play.lead, !play.cards.empty() && round.Leading());
            // A partner's play is only topped by going out with it.
            const bool overPartner = !play.cards.empty() && !round.Leading()
                                     && round.lastPlayer == Engine::Partner(play.seat);
            const bool goesOut = play.cards.size() == round.hands[static_cast<size_t>(play.seat)].size();
            if (overPartner && (rulePlayer || *type == PlayType::Bomb)) {
                EXPECT_TRUE(goesOut) << "seat " << play.seat << " beat its partner's play";
            }
            Engine::ApplyTurn(round, play.cards, *type);
        }
        EXPECT_TRUE(round.over) << "round " << r.number << " ended without a side out";
        EXPECT_EQ(round.finishOrder, r.finishOrder);
        EXPECT_EQ(round.bombs, r.bombs);
        return round;
    }

    // The results the table sent and booked agree with the round's outcome, and the coins carry
    // over from round to round.
    void CheckResults(const Server::RoundRecord& r)
    {
        const Engine::Round round = CheckPlays(r);
        if (!round.over)
            return;
        const Engine::RoundOutcome outcome = Engine::OutcomeOf(round);
        for (int s = 0; s < 4; ++s) {
            const Server::SeatResult& res = r.results[static_cast<size_t>(s)];
            const bool win = outcome.Won(s);
            EXPECT_EQ(res.place, outcome.place[static_cast<size_t>(s)]) << "seat " << s;
            EXPECT_EQ(res.win, win);
            EXPECT_EQ(res.levelsGained, win ? outcome.levels : 0);
            EXPECT_EQ(res.total, outcome.Total(stake));
            EXPECT_EQ(res.remaining, round.hands[static_cast<size_t>(s)]);
            EXPECT_TRUE(res.playerLevel >= 1 && res.playerLevel <= 40);
            if (win)
                EXPECT_EQ(res.final, res.total);
            else
                EXPECT_LE(res.final, res.total);
            if (coinsKnown) {
                const uint64_t before = coins[static_cast<size_t>(s)];
                EXPECT_EQ(res.coinsAfter, win ? before + res.final : before - res.final) << "seat " << s;
            }
            coins[static_cast<size_t>(s)] = res.coinsAfter;
        }
        coinsKnown = true;
        levels.Record(outcome);
        expectedLevel = levels.levelRank;
        expectedStarter = levels.nextStarter;
    }
};

// Tables of four computer players, `seeds` of them, each playing `rounds` rounds; every round
// refereed. Returns the rounds checked and the bombs seen.
std::pair<int, int> RefereeComputerRounds(int level, int workMs, uint32_t seeds, int roundsEach)
{
    int rounds = 0, bombs = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Server::TableConfig config;
        config.bots = 4;
        config.botDelayMs = 0;
        config.botLevel = level;
        config.botWorkMs = workMs;
        config.seed = seed;
        Harness h(config);
        EXPECT_TRUE(h.RunRounds(roundsEach));
        Referee referee;
        referee.rulePlayer = level == 1;
        for (const Server::RoundRecord& r : h.table.Rounds()) {
            if (!r.complete)
                continue;
            SCOPED_TRACE("round " + std::to_string(r.number));
            referee.CheckDeal(r);
            referee.CheckResults(r);
            bombs += r.bombs;
            ++rounds;
        }
    }
    return {rounds, bombs};
}

TEST(ComputerPlayers, WholeRoundsAreLegalAndScoredConsistently)
{
    const auto [rounds, bombs] = RefereeComputerRounds(1, 0, 40, 4);
    EXPECT_GE(rounds, 160);
    // Bombs do come out over so many rounds, so the scoring with bombs was exercised.
    EXPECT_GT(bombs, 0);
}

TEST(ComputerPlayers, TheSearchingPlayersRoundsAreLegalAndScoredConsistently)
{
    EXPECT_GE(RefereeComputerRounds(2, 1, 5, 2).first, 10);
}

TEST(ComputerPlayers, SameSeedSameGame)
{
    Players::ThinkPool pool(2);
    auto play = [&pool](uint32_t seed, int level, bool aside) {
        Server::TableConfig config;
        config.bots = 4;
        config.botDelayMs = 0;
        config.botLevel = level;
        config.botWorkMs = 2;
        config.thinkPool = aside ? &pool : nullptr;
        config.seed = seed;
        Harness h(config);
        // On the pool a turn comes when its answer does: the table's clock ticks on meanwhile,
        // as the server's does, until the round is over or a real deadline passes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(!h.table.Rounds().empty() && h.table.Rounds().front().complete)
               && std::chrono::steady_clock::now() < deadline) {
            h.At(h.now + 1);
            if (aside)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(!h.table.Rounds().empty() && h.table.Rounds().front().complete);
        // Without a pool the next rounds may follow within the same tick: the first is compared.
        auto next = std::find_if(h.log.begin(), h.log.end(), [](const std::string& line) { return line.starts_with("round 2:"); });
        h.log.erase(next, h.log.end());
        return h.log;
    };
    for (const int level : {1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto a = play(7, level, false);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, play(7, level, false));
        EXPECT_NE(a, play(8, level, false));
        // Thinking on the pool changes nothing but where the work is done.
        const auto b = play(7, level, true);
        const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        EXPECT_TRUE(differ.first == a.end() && differ.second == b.end())
            << "first difference: \"" << (differ.first == a.end() ? "(end)" : *differ.first) << "\" against \""
            << (differ.second == b.end() ? "(end)" : *differ.second) << "\"";
    }
    // The two players do play differently.
    EXPECT_NE(play(7, 1, false), play(7, 2, false));
}

}  // namespace
