#pragma once
// Duplicate matches between two computer players, A and B. Every deal is played twice with
// the same cards in the same seats: once with A in seats 0 and 2, once with A in seats 1 and 3.
// Whatever luck the cards bring falls on both players alike, so what is left is play. No table,
// no sockets: rounds run straight on the rules, deals spread over threads, and the results are
// the same for a seed whatever the number of threads.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Round.h"

namespace Match {

struct MatchPlayer {
    int level = 2;     // 1: the rule player; 2: the searching player
    int workMs = 50;   // the searching player's budget, work in milliseconds of the reference machine
    bool readPasses = true;
};

struct MatchConfig {
    int deals = 100;
    uint64_t seed = 1;
    MatchPlayer a;
    MatchPlayer b{1, 0, true};
    int threads = 0;  // 0: one per core
};

struct MatchDeal {
    std::array<std::vector<CardValue>, 4> hands;  // as dealt, in hand order
    int levelRank = 3;
    int starter = 0;
};

// Deal `index` of a match with this seed: any level rank from 3 to the ace, any starter.
MatchDeal DealFor(uint64_t seed, int index);

struct MatchRound {
    int deal = 0;
    bool aEven = true;  // A held seats 0 and 2
    std::array<std::vector<CardValue>, 4> hands;
    int levelRank = 3;
    int starter = 0;
    std::vector<Engine::SeenPlay> plays;
    Engine::RoundOutcome outcome;
    bool AWon() const { return (outcome.winners == 0) == aEven; }
    // Levels and score (in stakes) for A: positive when A's side won.
    int ALevels() const { return aEven ? outcome.SignedLevels(0) : outcome.SignedLevels(1); }
    int AScore() const { return aEven ? outcome.SignedScore(0) : outcome.SignedScore(1); }
};

struct MatchResult {
    std::vector<MatchRound> rounds;        // deal by deal, A in seats 0 and 2 first
    std::vector<double> decisionMsA, decisionMsB;  // every decision's time
    std::vector<double> weighedMsA, weighedMsB;    // of those, the ones with plays to weigh
    int64_t playoutTurnsA = 0, playoutTurnsB = 0;  // spent by the searching player
    double seconds = 0;
    int threads = 1;
};

// Plays the match; `progress` (may be empty) hears of each finished deal, from any thread.
MatchResult RunMatch(const MatchConfig& config, const std::function<void(int done)>& progress = {});

struct Interval {
    double value = 0;
    double halfWidth = 0;  // of the 95 % interval
};

struct MatchSummary {
    int deals = 0;
    int roundsWonA = 0, roundsWonB = 0;
    int levelsA = 0, levelsB = 0;   // levels gained by each
    Interval levelShareA;           // A's share of all levels gained
    Interval levelsPerDeal;         // A's levels less B's, per deal (two rounds)
    Interval scorePerDeal;          // the same in stakes of score
};

MatchSummary Summarise(const MatchResult& result);

// The report the match tool prints.
std::string MatchReport(const MatchConfig& config, const MatchResult& result);

// The median and the 99th percentile (nearest rank) of decision times; 0 for none.
double Percentile(std::vector<double> values, double fraction);

}  // namespace Match
