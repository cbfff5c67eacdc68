#pragma once
// One round as the rules run it, with nothing else: four hands, the play to beat, passes,
// finishing places and bombs. The sampled-deal search plays thousands of these per decision,
// and the duplicate match plays whole rounds with it, so it holds no log, packet or clock.
// The turn rules are the table's own (GameTable): the tests check that both agree.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Bot.h"
#include "rules/CardTypes.h"
#include "rules/Compare.h"

namespace Server {

inline constexpr int PartnerOf(int seat) { return (seat + 2) & 3; }

// A round's outcome for the side of seats 0 and 2 (`forEven`) or 1 and 3.
struct RoundOutcome {
    int winners = 0;      // 0: seats 0 and 2; 1: seats 1 and 3
    int levels = 0;       // levels the winners go up: 3, 2 or 1
    int multiplier = 1;   // 1 without bombs, else twice the bombs
    std::array<int, 4> place{};
    // Levels for the side of `seat`: gained (positive) or given (negative).
    int SignedLevels(int seat) const { return (seat & 1) == winners ? levels : -levels; }
    // The score in stakes for the side of `seat`, signed the same way.
    int SignedScore(int seat) const { return SignedLevels(seat) * multiplier; }
};

struct PlayState {
    std::array<std::vector<CardValue>, 4> hands;  // each in hand order
    int levelRank = 3;
    Rules::CurrentPlayRecord current{};  // type Illegal: the turn leads
    int lastPlayer = -1;                 // who made the play to beat
    int passes = 0;                      // passes since that play
    int turn = 0;
    int finished = 0;
    std::array<int, 4> place{};  // finishing place, 0 while playing
    std::vector<int> finishOrder;
    int bombs = 0;
    bool over = false;

    bool Active(int seat) const { return place[static_cast<size_t>(seat & 3)] == 0 && !hands[static_cast<size_t>(seat & 3)].empty(); }
    bool Leading() const { return current.type == Rules::PlayType::Illegal; }
};

// A fresh round: hands as dealt (any order; they are put in hand order), the starter to lead.
PlayState StartPlay(std::array<std::vector<CardValue>, 4> hands, int levelRank, int starter);

// The seat whose turn follows `seat`, or -1 when nobody else holds cards.
int NextActive(const PlayState& s, int seat);

// The turn's player plays cards of its hand (in hand order, of the given type) or passes
// (empty cards). The caller has checked the play; a pass on a lead is not allowed.
void ApplyTurn(PlayState& s, std::span<const CardValue> cards, Rules::PlayType type);

// Places for the seats still holding cards (fewer cards first, then seat order) and who won.
// Only for a round that is over.
RoundOutcome Outcome(const PlayState& s);

// What the rule player sees of the state at the turn's seat.
BotView RuleView(const PlayState& s, int seat);

// Plays the round to its end with the rule player in every seat; returns the turns taken.
int PlayOutWithRules(PlayState& s, int maxTurns = 400);

}  // namespace Server
