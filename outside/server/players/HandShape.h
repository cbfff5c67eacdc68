#pragma once
// What the computer players read off a hand: where each rank sits, which ranks make a bomb,
// and the cards at chosen slots.
#include <array>
#include <span>
#include <vector>

#include "rules/CardTypes.h"
#include "rules/Cards.h"

namespace Players {

// The slots of each rank in a hand in hand order; the lowest suit is the last slot.
struct RankSlots {
    std::array<std::vector<int>, Rules::HighestRank + 1> slots;

    explicit RankSlots(std::span<const CardValue> hand);
    int Count(int rank) const
    {
        return rank >= 0 && rank <= Rules::HighestRank ? static_cast<int>(slots[static_cast<size_t>(rank)].size()) : 0;
    }
    bool JokerPair() const { return Count(Rules::RankSmallJoker) > 0 && Count(Rules::RankBigJoker) > 0; }
    // Four of a kind or more, or one of the two jokers held together.
    bool InBomb(int rank) const;
    // Adds the last `take` slots of a rank: its lowest suits, leaving the higher ones in hand.
    void Take(int rank, int take, std::vector<int>& out) const;
    // Ranks held, lowest first in the order of play.
    std::vector<int> LowFirst(int levelRank) const;
};

// The cards at the slots (each once, out of range ignored), in hand order.
std::vector<CardValue> CardsAt(std::span<const CardValue> hand, std::vector<int> slots);

// A rank that may stand in a run: the 3 to the ace, not the level rank.
bool RunRank(int rank, int levelRank);

}  // namespace Players
