/*
 * Plays duplicate matches between two computer players straight on the engine's rounds and turns
 * the rounds into a summary and a printed report. RunMatch hands deal numbers to a pool of threads
 * through an atomic counter. Each deal is built from the seed and its index by DealFor and played
 * twice by PlayRound, into two fixed slots of a shared vector, so rounds come out in deal order
 * whatever the thread count. Summarise pairs the two rounds of each deal and derives wins, the
 * level share and per-deal differences with 95 % intervals; MatchReport prints them with
 * decision-time percentiles.
 */
#include "programs/quellor-match/Match.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

#include "players/RulePlayer.h"
#include "players/SearchPlayer.h"
#include "rules/Cards.h"
#include "rules/Classify.h"

namespace Match {

namespace {

// Seeds for deals and decisions: neighbouring inputs give unrelated outputs.
uint64_t Mix(uint64_t a, uint64_t b)
{
    // Only a is scaled before b is added, so swapping the two inputs gives a different seed in
    // general.
    uint64_t z = a * 0x9E3779B97F4A7C15ULL + b + 0x632BE59BD9B4E019ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Caps the turns of one round, so a round that never ends still returns with the state it reached.
constexpr int MaxTurns = 400;

// One played round and both sides' decision times, kept per round so each thread writes only its
// own slot and the lists are merged after the join.
struct Played {
    MatchRound round;
    std::vector<double> msA, msB, weighedA, weighedB;
    int64_t turnsA = 0, turnsB = 0;
};

Played PlayRound(const MatchConfig& config, const MatchDeal& deal, int index, bool aEven)
{
    Played out;
    MatchRound& r = out.round;
    r.deal = index;
    r.aEven = aEven;
    r.hands = deal.hands;
    r.levelRank = deal.levelRank;
    r.starter = deal.starter;
    Engine::Round s = Engine::StartRound(deal.hands, deal.levelRank, deal.starter);
    for (int turn = 0; turn < MaxTurns && !s.over && s.turn >= 0; ++turn) {
        const int seat = s.turn;
        // With aEven true, seat 2 is even and so A's and seat 3 is B's; with aEven false the roles
        // swap.
        const bool isA = ((seat & 1) == 0) == aEven;
        const MatchPlayer& player = isA ? config.a : config.b;
        const auto started = std::chrono::steady_clock::now();
        std::vector<CardValue> cards;
        bool searched = false;
        int64_t turns = 0;
        // Level 2 and above searches; level 1 takes the rule player's choice.
        if (player.level >= 2) {
            const Engine::SeatView view = Engine::ViewOf(s, seat, r.plays);
            Players::SearchStats stats;
            Players::SearchBudget budget;
            budget.work = Players::WorkOfMs(player.workMs);
            budget.readPasses = player.readPasses;
            // The decision seed mixes the match seed with the deal index, then with the turn
            // offset by 1000 for the odd-seat playing. The two roundings of a deal thus never
            // share a turn seed, since MaxTurns keeps turns below 1000.
            cards = Players::ChooseSearchPlay(view, budget, Mix(Mix(config.seed, static_cast<uint64_t>(index)), (aEven ? 0u : 1000u) + static_cast<uint64_t>(turn)), &stats);
            // A search with a single candidate had nothing to weigh, so its time only goes to the
            // list of all decisions.
            searched = stats.candidates > 1;
            turns = stats.turns;
        } else {
            cards = Players::ChooseRulePlay(Players::RuleViewOf(s, seat));
        }
        // The time covers building the view and choosing, not applying the turn.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        (isA ? out.msA : out.msB).push_back(ms);
        if (searched)
            (isA ? out.weighedA : out.weighedB).push_back(ms);
        (isA ? out.turnsA : out.turnsB) += turns;
        // An empty choice is given the type Illegal without calling ClassifyPlay.
        const Rules::PlayType type = cards.empty() ? Rules::PlayType::Illegal : Rules::ClassifyPlay(cards, s.levelRank);
        // The play is recorded before it is applied, so ViewOf at the next turn sees every play
        // made so far.
        r.plays.push_back(Engine::SeenPlay{seat, cards});
        Engine::ApplyTurn(s, cards, type);
    }
    // The outcome is that of the state reached, whether the round ended or hit the turn cap.
    r.outcome = Engine::OutcomeOf(s);
    return out;
}

// Mean plus 1.96 standard errors from the sample variance over n - 1. For 1 and 3: mean 2, ss 2,
// standard error sqrt(2 / 1 / 2) = 1, half-width 1.96. Empty input gives 0 ± 0; a single value
// gives itself ± 0.
Interval MeanInterval(const std::vector<double>& x)
{
    Interval iv;
    const double n = static_cast<double>(x.size());
    if (x.empty())
        return iv;
    iv.value = std::accumulate(x.begin(), x.end(), 0.0) / n;
    if (x.size() < 2)
        return iv;
    double ss = 0;
    for (double v : x)
        ss += (v - iv.value) * (v - iv.value);
    iv.halfWidth = 1.96 * std::sqrt(ss / (n - 1) / n);
    return iv;
}

// With sign set, positive values get a plus: Fixed(0.5, 3, true) gives "+0.500".
std::string Fixed(double v, int decimals, bool sign = false)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, sign ? "%+.*f" : "%.*f", decimals, v);
    return buffer;
}

// Level 2 at 50 ms with readPasses false gives "searching player, 50 ms, passes not read".
std::string PlayerName(const MatchPlayer& p)
{
    return p.level >= 2 ? "searching player, " + std::to_string(p.workMs) + " ms"
                              + (p.readPasses ? "" : ", passes not read")
                        : "rule player";
}

}  // namespace

MatchDeal DealFor(uint64_t seed, int index)
{
    // One generator per deal, seeded by seed and index, so deal d has the same cards whichever
    // thread plays it and in whatever order.
    std::mt19937_64 rng(Mix(seed, static_cast<uint64_t>(index)));
    std::array<int, Engine::DeckSize> ids{};
    std::iota(ids.begin(), ids.end(), 0);
    std::vector<CardValue> deck = Engine::NewDeck(ids);
    std::shuffle(deck.begin(), deck.end(), rng);
    MatchDeal deal;
    // Starter and level rank are drawn after the shuffle from the same generator, and this order
    // of draws fixes the deal for a seed.
    deal.starter = static_cast<int>(rng() % 4);
    // The remainder picks one of the ranks from LowestRank to RankAce inclusive.
    deal.levelRank = Rules::LowestRank + static_cast<int>(rng() % (Rules::RankAce - Rules::LowestRank + 1));
    deal.hands = Engine::DealHands(deck, deal.starter, deal.levelRank);
    return deal;
}

MatchResult RunMatch(const MatchConfig& config, const std::function<void(int done)>& progress)
{
    const int deals = std::max(0, config.deals);
    // hardware_concurrency may report 0; the clamp below then makes it 1.
    int threads = config.threads > 0 ? config.threads : static_cast<int>(std::thread::hardware_concurrency());
    // Never more threads than deals, and at least one even for zero deals.
    threads = std::clamp(threads, 1, std::max(1, deals));
    // Slot 2d holds the round with A in the even seats and 2d + 1 the other, the pairing Summarise
    // expects.
    std::vector<Played> played(static_cast<size_t>(deals) * 2);
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex progressLock;
    const auto started = std::chrono::steady_clock::now();
    auto work = [&] {
        // next++ is an atomic fetch-add, so each deal index goes to exactly one thread; a thread
        // stops once it draws an index at or past deals.
        for (int d = next++; d < deals; d = next++) {
            const MatchDeal deal = DealFor(config.seed, d);
            played[static_cast<size_t>(d) * 2] = PlayRound(config, deal, d, true);
            played[static_cast<size_t>(d) * 2 + 1] = PlayRound(config, deal, d, false);
            // done counts finished deals in whatever order they finish; the lock keeps progress
            // calls from overlapping.
            const int finished = ++done;
            if (progress) {
                const std::lock_guard lock(progressLock);
                progress(finished);
            }
        }
    };
    // The calling thread works too, so threads - 1 are started.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();

    MatchResult result;
    result.threads = threads;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Merged after the join in slot order, so rounds and the order of the time lists do not depend
    // on the thread count.
    for (Played& p : played) {
        result.rounds.push_back(std::move(p.round));
        result.decisionMsA.insert(result.decisionMsA.end(), p.msA.begin(), p.msA.end());
        result.decisionMsB.insert(result.decisionMsB.end(), p.msB.begin(), p.msB.end());
        result.weighedMsA.insert(result.weighedMsA.end(), p.weighedA.begin(), p.weighedA.end());
        result.weighedMsB.insert(result.weighedMsB.end(), p.weighedB.begin(), p.weighedB.end());
        result.playoutTurnsA += p.turnsA;
        result.playoutTurnsB += p.turnsB;
    }
    return result;
}

// Nearest rank: for 4 values and fraction 0.5 the rank is 2, the second smallest.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(fraction * static_cast<double>(values.size()));
    const size_t at = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    return values[at];
}

MatchSummary Summarise(const MatchResult& result)
{
    MatchSummary m;
    std::vector<double> levelDiff, scoreDiff;
    std::vector<double> gainedA, gainedAll;  // per deal, for the share's interval
    // Rounds are taken in pairs, one pair per deal as RunMatch stores them; a single round left
    // over is not counted.
    for (size_t k = 0; k + 1 < result.rounds.size(); k += 2) {
        int levels = 0, score = 0, a = 0, all = 0;
        for (size_t g = k; g < k + 2; ++g) {
            const MatchRound& r = result.rounds[g];
            const int l = r.ALevels();
            levels += l;
            score += r.AScore();
            all += std::abs(l);
            if (l > 0) {
                a += l;
                ++m.roundsWonA;
                m.levelsA += l;
            } else {
                ++m.roundsWonB;
                // l is not positive here, so subtracting it adds B's levels.
                m.levelsB -= l;
            }
        }
        levelDiff.push_back(levels);
        scoreDiff.push_back(score);
        gainedA.push_back(a);
        gainedAll.push_back(all);
        ++m.deals;
    }
    m.levelsPerDeal = MeanInterval(levelDiff);
    m.scorePerDeal = MeanInterval(scoreDiff);
    // A ratio of sums: its interval by the delta method over deals.
    const double sumAll = std::accumulate(gainedAll.begin(), gainedAll.end(), 0.0);
    if (sumAll > 0) {
        const double share = std::accumulate(gainedA.begin(), gainedA.end(), 0.0) / sumAll;
        std::vector<double> z;
        for (size_t d = 0; d < gainedA.size(); ++d)
            z.push_back(gainedA[d] - share * gainedAll[d]);
        const Interval zi = MeanInterval(z);
        const double meanAll = sumAll / static_cast<double>(gainedAll.size());
        m.levelShareA = Interval{share, zi.halfWidth / meanAll};
    }
    return m;
}

std::string MatchReport(const MatchConfig& config, const MatchResult& result)
{
    const MatchSummary m = Summarise(result);
    std::string out;
    out += "deals " + std::to_string(m.deals) + " in duplicate (" + std::to_string(result.rounds.size())
           + " rounds), seed " + std::to_string(config.seed) + ", " + std::to_string(result.threads) + " threads, "
           + Fixed(result.seconds, 1) + " s\n";
    out += "A: " + PlayerName(config.a) + "\n";
    out += "B: " + PlayerName(config.b) + "\n";
    const int rounds = m.roundsWonA + m.roundsWonB;
    // No rounds prints 0 % instead of dividing by zero.
    out += "rounds won      A " + std::to_string(m.roundsWonA) + "  B " + std::to_string(m.roundsWonB) + "  (A "
           + Fixed(rounds ? 100.0 * m.roundsWonA / rounds : 0, 1) + " %)\n";
    out += "levels won      A " + std::to_string(m.levelsA) + "  B " + std::to_string(m.levelsB) + "  (A "
           + Fixed(100.0 * m.levelShareA.value, 1) + " % +- " + Fixed(100.0 * m.levelShareA.halfWidth, 1)
           + ", 95 %)\n";
    out += "levels per deal A-B " + Fixed(m.levelsPerDeal.value, 3, true) + " +- "
           + Fixed(m.levelsPerDeal.halfWidth, 3) + " (95 %)\n";
    out += "score per deal  A-B " + Fixed(m.scorePerDeal.value, 3, true) + " +- " + Fixed(m.scorePerDeal.halfWidth, 3)
           + " stakes (95 %)\n";
    // Appends one line of all decision times and, when some decisions weighed plays, a second line
    // for those.
    auto times = [&](const char* who, const std::vector<double>& all, const std::vector<double>& weighed,
                     int64_t turns) {
        out += std::string("time per decision ") + who + ": median " + Fixed(Percentile(all, 0.5), 2) + " ms, p99 "
               + Fixed(Percentile(all, 0.99), 2) + " ms over " + std::to_string(all.size()) + " decisions\n";
        if (weighed.empty())
            return;
        const double ms = std::accumulate(weighed.begin(), weighed.end(), 0.0);
        out += std::string("  weighed      ") + who + ": median " + Fixed(Percentile(weighed, 0.5), 2) + " ms, p99 "
               + Fixed(Percentile(weighed, 0.99), 2) + " ms, max "
               + Fixed(*std::max_element(weighed.begin(), weighed.end()), 2) + " ms over "
               + std::to_string(weighed.size()) + " decisions, " + Fixed(ms > 0 ? static_cast<double>(turns) / ms : 0, 0)
               + " playout turns per ms\n";
    };
    times("A", result.decisionMsA, result.weighedMsA, result.playoutTurnsA);
    times("B", result.decisionMsB, result.weighedMsB, result.playoutTurnsB);
    return out;
}

}  // namespace Match
