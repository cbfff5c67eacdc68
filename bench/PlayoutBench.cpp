// The searching player's speed: whole rounds played out by the rule player from the deal, and
// decisions of the searching player at the start and in the middle of rounds. The counters
// give the rates the work budget is built on: playout turns and work units per millisecond.
//   cmake --build build --target quellor-bench-playout && build/bin/quellor-bench-playout
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/Round.h"
#include "players/Playout.h"
#include "players/RulePlayer.h"
#include "players/SearchPlayer.h"
#include "programs/quellor-match/Match.h"
#include "rules/Classify.h"

namespace {

constexpr int Positions = 16;

std::vector<Engine::Round> Deals()
{
    std::vector<Engine::Round> states;
    for (int i = 0; i < Positions; ++i) {
        const Match::MatchDeal d = Match::DealFor(11, i);
        states.push_back(Engine::StartRound(d.hands, d.levelRank, d.starter));
    }
    return states;
}

void PlayoutFromTheDeal(benchmark::State& state)
{
    const std::vector<Engine::Round> deals = Deals();
    int64_t turns = 0;
    size_t k = 0;
    for (auto _ : state) {
        Engine::Round s = deals[k++ % deals.size()];
        turns += Players::PlayOutWithRules(s);
        benchmark::DoNotOptimize(s.finished);
    }
    state.counters["turns/ms"] = benchmark::Counter(static_cast<double>(turns) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(PlayoutFromTheDeal);

// Seat views at the deal and after `turns` turns of the rule player.
std::vector<Engine::SeatView> Views(int turns)
{
    std::vector<Engine::SeatView> views;
    for (int i = 0; i < Positions; ++i) {
        const Match::MatchDeal d = Match::DealFor(11, i);
        Engine::Round s = Engine::StartRound(d.hands, d.levelRank, d.starter);
        std::vector<Engine::SeenPlay> plays;
        for (int t = 0; t < turns && !s.over; ++t) {
            const int seat = s.turn;
            const std::vector<CardValue> cards = Players::ChooseRulePlay(Players::RuleViewOf(s, seat));
            plays.push_back({seat, cards});
            Engine::ApplyTurn(s, cards, cards.empty() ? Rules::PlayType::Illegal : Rules::ClassifyPlay(cards, s.levelRank));
        }
        if (s.over)
            continue;
        Engine::SeatView v;
        v.seat = s.turn;
        v.hand = s.hands[static_cast<size_t>(s.turn)];
        v.levelRank = s.levelRank;
        v.starter = d.starter;
        v.plays = plays;
        views.push_back(v);
    }
    return views;
}

void SearchDecision(benchmark::State& state)
{
    const std::vector<Engine::SeatView> views = Views(static_cast<int>(state.range(0)));
    Players::SearchBudget budget;
    budget.work = Players::WorkOfMs(10);
    double work = 0, ms = 0;
    int64_t turns = 0;
    size_t k = 0;
    for (auto _ : state) {
        Players::SearchStats stats;
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Players::ChooseSearchPlay(views[k % views.size()], budget, k, &stats));
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        ++k;
        work += stats.work;
        turns += stats.turns;
    }
    state.counters["work/ms"] = ms > 0 ? work / ms : 0;
    state.counters["turns/ms"] = ms > 0 ? static_cast<double>(turns) / ms : 0;
}
BENCHMARK(SearchDecision)->Arg(0)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
