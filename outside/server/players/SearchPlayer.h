#pragma once
// The searching player. At each decision it deals the cards it cannot see at random among the
// other seats, consistent with everything public (the cards played, how many each seat holds,
// and what the passes suggest), plays each candidate out on every such deal with the rule
// player in all four seats, and takes the candidate with the best mean result for its side:
// levels gained or given, plus a little for the score.
//
// It gets only what a seated player knows (Engine::SeatView), never the hidden hands. Its
// budget is work, not time: playout turns weighted by the cards in play, so a decision depends
// on the seed alone and a match or a table with a fixed seed plays the same every time; a
// wall-clock cap can be added for a table that must never keep a person waiting.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/Round.h"
#include "rules/CardTypes.h"

namespace Players {

// The unit of work: a playout turn costs 1 + (cards held at the table) / 40 units. The rule
// player takes longer over big hands, and charging for it keeps a decision's time about the
// same from the first turn to the last.
inline constexpr double HeldCardsPerUnit = 40.0;
// Units of work one core of the development machine does in a millisecond: a budget is given
// as milliseconds of that machine and counted in units.
inline constexpr double WorkUnitsPerMs = 3900;
constexpr double WorkOfMs(int ms) { return ms * WorkUnitsPerMs; }

struct SearchBudget {
    double work = WorkOfMs(50);  // units; 0 plays the rule player's choice
    int capMs = 0;               // a wall-clock stop as well; 0: none
    bool readPasses = true;      // weigh deals by what the other seats' passes suggest
    // Set by someone else when the answer is no longer wanted: the search stops at its next
    // sample and answers with what it has.
    const std::atomic<bool>* cancel = nullptr;
};

struct SearchStats {
    int candidates = 0;  // distinct plays considered (1: nothing to decide)
    int samples = 0;     // deals of the unseen cards the chosen play was tried on
    int64_t turns = 0;   // playout turns spent
    double work = 0;     // in units of the budget
    bool capped = false; // the wall-clock cap stopped it
    bool fellBack = false;  // the view did not add up; the rule player chose
};

// The cards to play, in hand order; empty means pass. Legal for the view and never empty when
// leading. A view that does not add up gets the rule player's choice against the last play
// made; whoever asks must check that one, as the table checks every play.
std::vector<CardValue> ChooseSearchPlay(const Engine::SeatView& view, const SearchBudget& budget, uint64_t seed,
                                        SearchStats* stats = nullptr);

// A level is worth this many stakes of score when results are weighed.
inline constexpr double StakesPerLevel = 10.0;

}  // namespace Players
