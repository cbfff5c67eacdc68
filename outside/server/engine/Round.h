#pragma once
// One round of the game as its rules run it, and nothing else: the deck and the deal, whose
// turn it is, passes and the lead after them, who is out and in what place, the round's end,
// the levels the winners go up and the score, the levels of a game across rounds, and what one
// seat may see. No log, packet, clock or person: the table drives it for people, and the
// searching player plays thousands of rounds a decision on it, so a Round is a small value
// that copies cheaply.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rules/CardTypes.h"
#include "rules/Cards.h"
#include "rules/Classify.h"
#include "rules/Compare.h"

namespace Engine {

inline constexpr int Seats = 4;
inline constexpr int DeckSize = 54;
// Levels run from the 3 to the ace; a side that climbs past the ace has won the game.
inline constexpr int LowestLevel = Rules::LowestRank;
inline constexpr int HighestLevel = Rules::RankAce;

// Seats 0 and 2 play against seats 1 and 3.
constexpr int Partner(int seat) { return (seat + 2) & 3; }
constexpr int SideOf(int seat) { return seat & 1; }
constexpr bool Opponents(int a, int b) { return ((a ^ b) & 1) == 1; }
// The starter and the seat after it, one of each side, are dealt 14 cards; the others 13.
constexpr int DealtCount(int seat, int starter)
{
    return ((seat - starter) & 3) <= 1 ? 14 : 13;
}

// Hand order: highest first by rank order (the level rank above the 2, the jokers on top),
// equal ranks spades, hearts, clubs, diamonds.
void PutInHandOrder(std::vector<CardValue>& cards, int levelRank);

// The 54 cards, suit by suit from diamonds and rank by rank from the 3, then the small and the
// big joker; the k-th card made carries the identifier ids[k]. `ids` holds at least 54.
std::vector<CardValue> NewDeck(std::span<const int> ids);

// A shuffled deck dealt seat by seat from seat 0, each hand in hand order.
std::array<std::vector<CardValue>, Seats> DealHands(std::span<const CardValue> deck, int starter, int levelRank);

struct Round {
    std::array<std::vector<CardValue>, Seats> hands;  // each in hand order
    int levelRank = LowestLevel;
    int starter = 0;
    Rules::CurrentPlayRecord current{};  // type Illegal: the turn leads
    int lastPlayer = -1;                 // who made the play to beat
    int passes = 0;                      // passes since that play
    int turn = -1;                       // -1 once the round is over
    int finished = 0;                    // seats out of cards so far
    std::array<int, Seats> place{};      // finishing place, 0 while playing
    std::vector<int> finishOrder;
    int bombs = 0;
    bool over = false;

    bool Active(int seat) const
    {
        return place[static_cast<size_t>(seat & 3)] == 0 && !hands[static_cast<size_t>(seat & 3)].empty();
    }
    bool Leading() const { return current.type == Rules::PlayType::Illegal; }
};

// A round as dealt: hands in any order (they are put in hand order), the starter to lead.
Round StartRound(std::array<std::vector<CardValue>, Seats> hands, int levelRank, int starter);

// The seat whose turn follows `seat`, or -1 when nobody else holds cards.
int NextActive(const Round& round, int seat);

// Whether the seat whose turn it is may take this turn: a pass (no cards) where something is
// on the table to pass on, or cards it holds, in hand order, that lead or beat the play on the
// table. The play's type (Illegal for a pass), or nothing when the rules refuse it.
std::optional<Rules::PlayType> CheckTurn(const Round& round, std::span<const CardValue> cards);

// What a turn did besides moving the turn on.
struct TurnTaken {
    bool newTrick = false;  // everyone passed: round.turn leads afresh
    bool out = false;       // the player ran out of cards (round.place says which place)
};

// The turn's player plays cards of its hand (in hand order, of the given type) or passes
// (no cards). The caller has checked the turn.
TurnTaken ApplyTurn(Round& round, std::span<const CardValue> cards, Rules::PlayType type);

// What a round that is over comes to.
struct RoundOutcome {
    int first = 0;        // the seat that went out first
    int winners = 0;      // its side: 0 for seats 0 and 2, 1 for seats 1 and 3
    int levels = 0;       // levels the winners go up: 3, 2 or 1 by the partner's place
    int multiplier = 1;   // 1 without bombs, else twice the bombs
    std::array<int, Seats> place{};  // every seat's, those left with cards placed by fewer cards
    bool Won(int seat) const { return SideOf(seat) == winners; }
    // Levels for the side of `seat`: gained (positive) or given (negative).
    int SignedLevels(int seat) const { return Won(seat) ? levels : -levels; }
    // The score in stakes for the side of `seat`, signed the same way.
    int SignedScore(int seat) const { return SignedLevels(seat) * multiplier; }
    // The coins at stake: the room's stake for each level, times the bombs' multiplier.
    uint64_t Total(uint32_t stake) const
    {
        return uint64_t{stake} * static_cast<uint64_t>(levels) * static_cast<uint64_t>(multiplier);
    }
};

// Places for the seats still holding cards (fewer cards first, then seat order) and who won.
// Only for a round that is over.
RoundOutcome OutcomeOf(const Round& round);

// What a seat's round brings it: the winners gain the total and ten points a level, the
// losers pay the total (never more than they hold) and lose five points a level.
struct Settlement {
    bool win = false;
    int levelsGained = 0;
    uint64_t coins = 0;      // won or paid
    uint64_t coinsAfter = 0;
    uint64_t pointsAfter = 0;
};
Settlement Settle(const RoundOutcome& outcome, int seat, uint64_t total, uint64_t coins, uint64_t points);

// The levels of the two sides over the rounds of a game.
struct GameLevels {
    std::array<int, 2> side{LowestLevel, LowestLevel};
    int levelRank = LowestLevel;  // of the next round: the level of the last winners
    int nextStarter = -1;         // who went out first last round; -1 before the first

    // The winners go up; past the ace they have won the game and both sides start again.
    // True when the game was won.
    bool Record(const RoundOutcome& outcome);
    int Of(int seat) const { return side[static_cast<size_t>(SideOf(seat))]; }
};

// What the table plays for a player whose clock ran out: the lowest card on a lead,
// otherwise a pass.
std::vector<CardValue> TimeoutPlay(std::span<const CardValue> hand, bool leading);

// One turn as every seat saw it; no cards is a pass.
struct SeenPlay {
    int seat = 0;
    std::vector<CardValue> cards;  // in hand order
};

// All that one seat may know of a round: its own hand and every turn taken in the open.
struct SeatView {
    int seat = 0;
    std::vector<CardValue> hand;  // in hand order
    int levelRank = LowestLevel;
    int starter = 0;              // led first; it and the seat after it were dealt 14 cards
    std::vector<SeenPlay> plays;  // the round so far, in order
};

SeatView ViewOf(const Round& round, int seat, std::vector<SeenPlay> plays);

}  // namespace Engine
