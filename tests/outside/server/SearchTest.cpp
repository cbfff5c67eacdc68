// The searching computer player and the duplicate match: choices are legal and repeatable, the obvious blunders are avoided, and a
// match deals every deal twice with the sides swapped.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <cmath>
#include <thread>

#include "Harness.h"
#include "engine/Round.h"
#include "players/SearchPlayer.h"
#include "players/ThinkPool.h"
#include "programs/quellor-match/Match.h"
#include "rules/Cards.h"
#include "rules/Classify.h"

namespace {

using Rules::PlayType;

std::vector<Server::RoundRecord> RoundsOfRulePlayers(uint32_t seed, int rounds)
{
    Server::TableConfig config;
    config.bots = 4;
    config.botDelayMs = 0;
    config.botLevel = 1;
    config.seed = seed;
    Harness h(config);
    EXPECT_TRUE(h.RunRounds(rounds));
    std::vector<Server::RoundRecord> out;
    for (const auto& r : h.table.Rounds())
        if (r.complete)
            out.push_back(r);
    return out;
}

// Whether `cards` is a turn the rules allow in `s` for the seat to play.
testing::AssertionResult LegalTurn(const Engine::Round& s, const std::vector<CardValue>& cards)
{
    const auto& hand = s.hands[static_cast<size_t>(s.turn)];
    if (cards.empty())
        return s.Leading() ? testing::AssertionFailure() << "a pass on a lead" : testing::AssertionSuccess();
    for (CardValue c : cards)
        if (std::find(hand.begin(), hand.end(), c) == hand.end())
            return testing::AssertionFailure() << "a card not in the hand";
    const PlayType type = Rules::ClassifyPlay(cards, s.levelRank);
    if (type == PlayType::Illegal)
        return testing::AssertionFailure() << "not a play: " << cards.size() << " cards";
    if (!s.Leading() && !Rules::BeatsPlay(cards, type, s.current, s.levelRank))
        return testing::AssertionFailure() << "does not beat the play on the table";
    return testing::AssertionSuccess();
}

Engine::SeatView ViewAt(const Engine::Round& s, const std::vector<Engine::SeenPlay>& plays, int starter)
{
    return Engine::SeatView{s.turn, s.hands[static_cast<size_t>(s.turn)], s.levelRank, starter, plays};
}

// Every turn of a few recorded rounds, seen from the seat to play: the choice is legal, and the
// same seed gives the same choice after the same work.
TEST(SearchPlayer, ChoosesLegallyAndTheSameForTheSameSeed)
{
    int weighed = 0;
    for (const Server::RoundRecord& r : RoundsOfRulePlayers(9, 2)) {
        Engine::Round s = Engine::StartRound(r.hands, r.levelRank, r.starter);
        std::vector<Engine::SeenPlay> plays;
        for (const Server::PlayRecord& p : r.plays) {
            const Engine::SeatView view = ViewAt(s, plays, r.starter);
            Players::SearchStats first, again;
            const Players::SearchBudget budget{Players::WorkOfMs(1), 0, true};
            const auto cards = Players::ChooseSearchPlay(view, budget, 77 + plays.size(), &first);
            EXPECT_TRUE(LegalTurn(s, cards)) << "turn " << plays.size();
            EXPECT_FALSE(first.fellBack);
            EXPECT_EQ(Players::ChooseSearchPlay(view, budget, 77 + plays.size(), &again), cards);
            EXPECT_EQ(again.samples, first.samples);
            EXPECT_EQ(again.turns, first.turns);
            weighed += first.candidates > 1 ? 1 : 0;
            plays.push_back(Engine::SeenPlay{p.seat, p.cards});
            Engine::ApplyTurn(s, p.cards, p.type);
        }
    }
    EXPECT_GT(weighed, 20);
}

CardValue Card(int rank, int suit) { return Rules::MakeCard(rank, suit, rank * 4 + Rules::BitIndex(suit)); }

constexpr int S = Rules::SuitSpades, H = Rules::SuitHearts, C = Rules::SuitClubs, D = Rules::SuitDiamonds;

std::vector<CardValue> InHandOrder(std::vector<CardValue> cards, int levelRank)
{
    std::array<std::vector<CardValue>, 4> hands{cards, {}, {}, {}};
    return Engine::StartRound(hands, levelRank, 0).hands[0];
}

// Seat 0's view of a round: its hand (put in hand order) and the plays so far.
Engine::SeatView SeatZeroView(int level, int starter, std::vector<CardValue> hand, std::vector<Engine::SeenPlay> plays)
{
    return Engine::SeatView{0, InHandOrder(std::move(hand), level), level, starter, std::move(plays)};
}

// King down to three of diamonds: one straight of eleven when the ace is the level rank.
std::vector<CardValue> DiamondsKingToThree()
{
    std::vector<CardValue> straight;
    for (int r = 13; r >= 3; --r)
        straight.push_back(Card(r, D));
    return straight;
}

// A view that does not add up is still answered with a legal play, by the rule player.
TEST(SearchPlayer, AViewThatDoesNotAddUpFallsBackToTheRulePlayer)
{
    const int level = 10;
    const std::vector<CardValue> hand = InHandOrder({Card(5, S), Card(5, H), Card(9, C), Card(12, D)}, level);
    const std::vector<CardValue> six = {Card(6, S)};
    struct Case {
        const char* what;
        std::vector<Engine::SeenPlay> plays;
        int starter;
        std::vector<CardValue> hand;
        bool follows = false;  // the last play is taken as the one to beat
    };
    const Case cases[] = {
        {"a seat out of range", {{7, six}}, 3, hand, true},
        {"a play out of turn", {{1, six}}, 3, hand, true},
        {"a pass on a lead", {{3, {}}}, 3, hand},
        {"cards that make no play", {{3, {Card(8, S), Card(6, H)}}}, 3, hand},
        {"a card played that the seat still holds", {{3, {Card(5, S)}}}, 3, hand, true},
        {"more cards played than dealt",
         {{3, InHandOrder({Card(3, S), Card(4, S), Card(5, C), Card(6, C), Card(7, C), Card(8, C), Card(9, S),
                           Card(10, D), Card(11, S), Card(12, S), Card(13, S), Card(14, S), Card(3, H),
                           Card(4, H)},
                          level)}},
         3, hand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::SeatView view{0, c.hand, level, c.starter, c.plays};
        Players::SearchStats stats;
        const auto cards = Players::ChooseSearchPlay(view, {Players::WorkOfMs(5), 0, true}, 1, &stats);
        EXPECT_TRUE(stats.fellBack);
        ASSERT_FALSE(cards.empty());
        const PlayType type = Rules::ClassifyPlay(cards, level);
        EXPECT_NE(type, PlayType::Illegal);
        if (c.follows) {
            EXPECT_TRUE(Rules::BeatsPlay(cards, type, c.plays.back().cards, PlayType::Single, level));
        }
    }
}

// The blunders a person at the table would notice, each at the default budget.
TEST(SearchPlayer, AvoidsTheObviousBlunders)
{
    const Players::SearchBudget budget;  // the table's default
    {
        SCOPED_TRACE("the partner's trick was taken by an opponent and a cheap beat is in hand");
        const int level = 10;
        const Engine::SeatView view =
            SeatZeroView(level, 2,
                         {Card(14, S), Card(12, H), Card(8, S), Card(8, H), Card(7, C), Card(5, D), Card(5, C), Card(4, H),
                          Card(4, D), Card(13, C), Card(11, S), Card(11, H), Card(3, C)},
                         {{2, {Card(6, H)}}, {3, {Card(9, D)}}});
        const auto cards = Players::ChooseSearchPlay(view, budget, 5);
        ASSERT_FALSE(cards.empty()) << "passed";
        EXPECT_NE(Rules::ClassifyPlay(cards, level), PlayType::Bomb);
    }
    {
        SCOPED_TRACE("the partner leads an ace and only a bomb beats it");
        const int level = 10;
        const Engine::SeatView view =
            SeatZeroView(level, 2,
                         {Card(7, S), Card(7, H), Card(7, C), Card(7, D), Card(13, S), Card(12, H), Card(9, C), Card(9, D),
                          Card(6, S), Card(5, H), Card(4, C), Card(4, D), Card(3, S)},
                         {{2, {Card(14, H)}}, {3, {}}});
        const auto cards = Players::ChooseSearchPlay(view, budget, 5);
        EXPECT_TRUE(cards.empty()) << "played " << cards.size() << " cards on the partner's ace";
    }
    {
        SCOPED_TRACE("the partner is down to two cards and its single stands");
        const int level = 14;
        const Engine::SeatView view =
            SeatZeroView(level, 2,
                         {Card(13, S), Card(12, H), Card(12, S), Card(11, C), Card(10, C), Card(9, S), Card(9, H),
                          Card(8, H), Card(7, C), Card(6, S), Card(6, H), Card(4, S), Card(3, H)},
                         {{2, DiamondsKingToThree()}, {3, {}}, {0, {}}, {1, {}}, {2, {Card(5, C)}}, {3, {}}});
        Players::SearchStats stats;
        const auto cards = Players::ChooseSearchPlay(view, budget, 5, &stats);
        ASSERT_FALSE(stats.fellBack);
        EXPECT_TRUE(cards.empty()) << "took the trick of a partner about to go out with " << cards.size() << " card(s)";
    }
    {
        SCOPED_TRACE("leading while an opponent holds one card");
        const int level = 14;
        const Engine::SeatView view =
            SeatZeroView(level, 1,
                         {Card(5, S), Card(6, H), Card(8, S), Card(8, H), Card(11, S), Card(11, H), Card(12, C),
                          Card(10, C), Card(3, S), Card(3, H), Card(13, S)},
                         {{1, DiamondsKingToThree()}, {2, {}},  {3, {}}, {0, {}},  // seat 1 leads 11 cards
                          {1, {Card(4, C), Card(4, H)}},                           // and a pair: one left
                          {2, {}}, {3, {}}, {0, {Card(9, S), Card(9, H)}}, {1, {}}, {2, {}}, {3, {}}});
        Players::SearchStats stats;
        const auto cards = Players::ChooseSearchPlay(view, budget, 5, &stats);
        ASSERT_FALSE(stats.fellBack);
        ASSERT_FALSE(cards.empty());
        EXPECT_NE(Rules::ClassifyPlay(cards, level), PlayType::Single)
            << "led a single rank " << Rules::CardRank(cards.front()) << " to an opponent with one card";
    }
}

TEST(SearchPlayer, TheWallClockCapStopsALongThink)
{
    Match::MatchDeal deal = Match::DealFor(1, 0);
    Engine::Round s = Engine::StartRound(deal.hands, deal.levelRank, deal.starter);
    Players::SearchStats stats;
    const auto started = std::chrono::steady_clock::now();
    const auto cards = Players::ChooseSearchPlay(ViewAt(s, {}, deal.starter), {Players::WorkOfMs(60000), 30, true}, 1, &stats);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_TRUE(stats.capped);
    EXPECT_LT(ms.count(), 2000);
    EXPECT_TRUE(LegalTurn(s, cards));
}

// Waits (a bounded while) for what another thread does.
template <class Done>
bool WaitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ThinkPool, AnswersAsTheCallersThreadWouldAndDropsWhatIsCalledOff)
{
    Match::MatchDeal deal = Match::DealFor(3, 0);
    const Engine::Round s = Engine::StartRound(deal.hands, deal.levelRank, deal.starter);
    const Engine::SeatView view = ViewAt(s, {}, deal.starter);
    const Players::SearchBudget small{Players::WorkOfMs(2), 0, true};
    Players::ThinkPool pool(1);
    ASSERT_EQ(pool.Threads(), 1);

    // One long decision holds the only worker; two more wait behind it, one of them called off.
    const auto busy = pool.Think(view, {Players::WorkOfMs(600000), 0, true}, 1);
    ASSERT_TRUE(WaitFor([&] { return busy->Started(); }));
    const auto wanted = pool.Think(view, small, 5);
    const auto unwanted = pool.Think(view, small, 6);
    unwanted->CallOff();
    EXPECT_EQ(pool.Waiting(), 2u);
    EXPECT_FALSE(wanted->Started());

    // Calling off the long one frees the worker at its next sample.
    busy->CallOff();
    ASSERT_TRUE(WaitFor([&] { return wanted->Done() && unwanted->Done(); }));
    EXPECT_TRUE(busy->Done());
    EXPECT_TRUE(LegalTurn(s, busy->Cards()));
    EXPECT_EQ(wanted->Cards(), Players::ChooseSearchPlay(view, small, 5));
    EXPECT_TRUE(unwanted->Cards().empty()) << "a decision called off before it began is never thought";
    EXPECT_EQ(pool.Waiting(), 0u);
}

TEST(ThinkPool, GoingAwayCallsOffWhatRunsAndWhatWaits)
{
    Match::MatchDeal deal = Match::DealFor(4, 0);
    const Engine::Round s = Engine::StartRound(deal.hands, deal.levelRank, deal.starter);
    std::vector<std::shared_ptr<Players::ThinkPool::Decision>> decisions;
    {
        Players::ThinkPool pool(2);
        for (int i = 0; i < 6; ++i)
            decisions.push_back(pool.Think(ViewAt(s, {}, deal.starter), {Players::WorkOfMs(600000), 0, true}, i));
        ASSERT_TRUE(WaitFor([&] { return decisions[0]->Started() && decisions[1]->Started(); }));
    }  // ten minutes of work each, if it were not called off
    EXPECT_TRUE(decisions[0]->Done());
    EXPECT_TRUE(decisions[1]->Done());
    for (size_t i = 2; i < decisions.size(); ++i)
        EXPECT_FALSE(decisions[i]->Started()) << i;
}

TEST(ThinkPool, ATableNeverWaitsForABusyPool)
{
    // The only worker is taken by another table's long decision: this table's searching
    // players find no thread by the end of their delay and the rule player takes each turn,
    // so the round goes on at the table's own pace.
    Players::ThinkPool pool(1);
    Match::MatchDeal deal = Match::DealFor(5, 0);
    const Engine::Round s = Engine::StartRound(deal.hands, deal.levelRank, deal.starter);
    const auto hog = pool.Think(ViewAt(s, {}, deal.starter), {Players::WorkOfMs(600000), 0, true}, 1);
    ASSERT_TRUE(WaitFor([&] { return hog->Started(); }));

    Server::TableConfig config;
    config.bots = 4;
    config.botLevel = 2;
    config.botDelayMs = 20;
    config.botWorkMs = 2;
    config.thinkPool = &pool;
    config.seed = 3;
    auto fallbacks = [](const Harness& t) {
        return std::count_if(t.log.begin(), t.log.end(), [](const std::string& line) {
            return line.find("had no thread to think on in time") != std::string::npos;
        });
    };
    auto turns = [](const Harness& t) { return static_cast<long>(t.table.Rounds().front().plays.size()); };
    Harness h(config);
    EXPECT_TRUE(h.RunUntil([&] { return h.CompleteRounds() >= 1; }, 600000, 10));
    // Every turn but the few with nothing to decide fell back.
    EXPECT_GT(fallbacks(h), turns(h) / 2);
    EXPECT_FALSE(hog->Done());
    hog->CallOff();

    // With the pool free, the searching players think on it: the table's clock now runs no
    // faster than the real one, so every decision has its delay to be taken up.
    ASSERT_TRUE(WaitFor([&] { return hog->Done(); }));
    config.seed = 4;
    Harness free(config);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (free.CompleteRounds() < 1 && std::chrono::steady_clock::now() < deadline) {
        free.At(free.now + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(free.CompleteRounds(), 1);
    // A loaded machine may leave a worker unscheduled for a whole delay now and then.
    EXPECT_LT(fallbacks(free), turns(free) / 10);
    for (const std::string& line : free.log)
        EXPECT_EQ(line.find("rules refuse"), std::string::npos) << line;
}

// Replays a match round from its deal: every turn legal and by the seat whose turn it was, and
// the outcome the one recorded.
void CheckRound(const Match::MatchRound& r)
{
    Engine::Round s = Engine::StartRound(r.hands, r.levelRank, r.starter);
    for (const Engine::SeenPlay& p : r.plays) {
        ASSERT_EQ(p.seat, s.turn);
        ASSERT_TRUE(LegalTurn(s, p.cards));
        Engine::ApplyTurn(s, p.cards, p.cards.empty() ? PlayType::Illegal : Rules::ClassifyPlay(p.cards, s.levelRank));
    }
    ASSERT_TRUE(s.over);
    const Engine::RoundOutcome o = Engine::OutcomeOf(s);
    EXPECT_EQ(o.place, r.outcome.place);
    EXPECT_EQ(o.SignedScore(0), r.outcome.SignedScore(0));
}

TEST(DuplicateMatch, EveryDealIsPlayedTwiceWithTheSidesSwappedAndRepeats)
{
    Match::MatchConfig config;
    config.deals = 3;
    config.seed = 21;
    config.a = {2, 1, true};
    config.b = {1, 0, true};
    config.threads = 2;
    const Match::MatchResult result = Match::RunMatch(config);
    ASSERT_EQ(result.rounds.size(), 6u);
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE("deal " + std::to_string(d));
        const Match::MatchRound& first = result.rounds[static_cast<size_t>(2 * d)];
        const Match::MatchRound& second = result.rounds[static_cast<size_t>(2 * d + 1)];
        const Match::MatchDeal deal = Match::DealFor(21, d);
        EXPECT_EQ(first.deal, d);
        EXPECT_EQ(second.deal, d);
        EXPECT_TRUE(first.aEven);
        EXPECT_FALSE(second.aEven);
        for (const Match::MatchRound* r : {&first, &second}) {
            EXPECT_EQ(r->hands, deal.hands);
            EXPECT_EQ(r->levelRank, deal.levelRank);
            EXPECT_EQ(r->starter, deal.starter);
            CheckRound(*r);
        }
        // A's levels are the even seats' in the first round and the odd seats' in the second.
        EXPECT_EQ(first.ALevels(), first.outcome.SignedLevels(0));
        EXPECT_EQ(second.ALevels(), second.outcome.SignedLevels(1));
    }
    // The first deals of another seed are other deals.
    EXPECT_NE(Match::DealFor(22, 0).hands, Match::DealFor(21, 0).hands);

    // One thread or two, the same match to the card.
    config.threads = 1;
    const Match::MatchResult again = Match::RunMatch(config);
    ASSERT_EQ(again.rounds.size(), result.rounds.size());
    for (size_t k = 0; k < result.rounds.size(); ++k) {
        ASSERT_EQ(again.rounds[k].plays.size(), result.rounds[k].plays.size()) << "round " << k;
        for (size_t t = 0; t < again.rounds[k].plays.size(); ++t)
            EXPECT_EQ(again.rounds[k].plays[t].cards, result.rounds[k].plays[t].cards) << "round " << k << " turn " << t;
        EXPECT_EQ(again.rounds[k].outcome.place, result.rounds[k].outcome.place);
    }
}

// A player against itself: the swap cancels the cards exactly, deal by deal.
TEST(DuplicateMatch, APlayerAgainstItselfComesOutEven)
{
    Match::MatchConfig config;
    config.deals = 40;
    config.seed = 5;
    config.a = {1, 0, true};
    config.b = {1, 0, true};
    const Match::MatchResult result = Match::RunMatch(config);
    for (size_t k = 0; k + 1 < result.rounds.size(); k += 2)
        EXPECT_EQ(result.rounds[k].ALevels() + result.rounds[k + 1].ALevels(), 0) << "deal " << k / 2;
    const Match::MatchSummary m = Match::Summarise(result);
    EXPECT_EQ(m.deals, 40);
    EXPECT_EQ(m.roundsWonA, 40);
    EXPECT_EQ(m.levelsA, m.levelsB);
    EXPECT_GT(m.levelsA, 40);  // some rounds were won by more than one level
    EXPECT_DOUBLE_EQ(m.levelShareA.value, 0.5);
    EXPECT_DOUBLE_EQ(m.levelsPerDeal.halfWidth, 0.0);
}

TEST(DuplicateMatch, TheSummaryCountsLevelsAndIntervalsByDeal)
{
    // Two deals. Deal 0: A wins by 3 with the even seats, loses by 1 with the odd ones; deal 1:
    // A wins by 2 and loses by 2. Per deal A-B: +2 and 0.
    auto round = [](int deal, bool aEven, int winners, int levels) {
        Match::MatchRound r;
        r.deal = deal;
        r.aEven = aEven;
        r.outcome.winners = winners;
        r.outcome.levels = levels;
        return r;
    };
    Match::MatchResult result;
    result.rounds = {round(0, true, 0, 3), round(0, false, 0, 1), round(1, true, 0, 2), round(1, false, 0, 2)};
    const Match::MatchSummary m = Match::Summarise(result);
    EXPECT_EQ(m.roundsWonA, 2);
    EXPECT_EQ(m.roundsWonB, 2);
    EXPECT_EQ(m.levelsA, 5);
    EXPECT_EQ(m.levelsB, 3);
    EXPECT_DOUBLE_EQ(m.levelShareA.value, 5.0 / 8.0);
    EXPECT_DOUBLE_EQ(m.levelsPerDeal.value, 1.0);
    // Sample deviation of {2, 0} is sqrt(2); 1.96 * sqrt(2) / sqrt(2).
    EXPECT_NEAR(m.levelsPerDeal.halfWidth, 1.96, 1e-9);
    // Per deal A gained 3 and 2 of 4 and 4: z = 3 - 2.5, 2 - 2.5; deviation sqrt(0.5); over mean 4.
    EXPECT_NEAR(m.levelShareA.halfWidth, 1.96 * std::sqrt(0.5) / std::sqrt(2.0) / 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(Match::Percentile({5, 1, 4, 2, 3}, 0.5), 3.0);
    EXPECT_DOUBLE_EQ(Match::Percentile({5, 1, 4, 2, 3}, 0.99), 5.0);
}

}  // namespace

namespace {

// Bad command lines end at once with a clear word, the server's and the match tool's alike.
TEST(ComputerPlayerOptions, BadValuesAreRefused)
{
    struct Case {
        const char* program;
        QStringList arguments;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"quellor-server", {"--bot-level", "3"}, 2, "bad option value"},
        {"quellor-server", {"--bot-think-ms", "-1"}, 2, "bad option value"},
        {"quellor-match", {"--deals", "0"}, 2, "--deals takes a whole number from 1 to 1000000"},
        {"quellor-match", {"--a-level", "3"}, 2, "--a-level takes a whole number from 1 to 2"},
        {"quellor-match", {"--b-think-ms"}, 2, "--b-think-ms takes a whole number"},
        {"quellor-match", {"--deals", "5x"}, 2, "--deals takes"},
        {"quellor-match", {"--opponent", "1"}, 2, "unknown option --opponent"},
        {"quellor-match", {"--help"}, 0, "usage: quellor-match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments.join(' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(QUELLOR_BIN_DIR "/") + c.program, c.arguments);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code);
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
    }
}

}  // namespace
