/*
 * Index helpers over a hand of cards. RankSlots groups the positions of the hand's cards by rank,
 * and its methods count, order or pick positions from those groups. CardsAt turns a set of
 * positions back into cards, and RunRank tells which ranks may take part in a run.
 */
#include "players/HandShape.h"

#include <algorithm>

namespace Players {

RankSlots::RankSlots(std::span<const CardValue> hand)
{
    // Positions are the cards' indexes in the hand; cards whose rank falls outside LowestRank to
    // HighestRank are left out of every slot.
    for (int i = 0; i < static_cast<int>(hand.size()); ++i) {
        const int rank = Rules::CardRank(hand[static_cast<size_t>(i)]);
        if (rank >= Rules::LowestRank && rank <= Rules::HighestRank)
            slots[static_cast<size_t>(rank)].push_back(i);
    }
}

bool RankSlots::InBomb(int rank) const
{
    if (Count(rank) >= 4)
        return true;
    // Four or more of a rank make a bomb; a joker also counts whenever JokerPair holds.
    return (rank == Rules::RankSmallJoker || rank == Rules::RankBigJoker) && JokerPair();
}

void RankSlots::Take(int rank, int take, std::vector<int>& out) const
{
    if (rank < 0 || rank > Rules::HighestRank)
        return;
    const auto& s = slots[static_cast<size_t>(rank)];
    // Positions are taken from the back of the rank's list: with slots [1, 4, 7] and take 2 the
    // result gets 7, then 4. A rank holding fewer cards gives fewer positions.
    for (int k = 0; k < take && k < static_cast<int>(s.size()); ++k)
        out.push_back(s[s.size() - 1 - static_cast<size_t>(k)]);
}

std::vector<int> RankSlots::LowFirst(int levelRank) const
{
    std::vector<int> ranks;
    for (int r = Rules::LowestRank; r <= Rules::HighestRank; ++r)
        if (Count(r) > 0)
            ranks.push_back(r);
    // Ranks held are ordered by CompareRank against the level; stable_sort keeps ranks that
    // compare equal in rank-number order.
    std::stable_sort(ranks.begin(), ranks.end(), [levelRank](int a, int b) {
        return Rules::CompareRank(a, levelRank) < Rules::CompareRank(b, levelRank);
    });
    return ranks;
}

std::vector<CardValue> CardsAt(std::span<const CardValue> hand, std::vector<int> slots)
{
    // Duplicate and out-of-range positions are dropped and the rest follow hand order: {5, 2, 5,
    // 9} with a six-card hand gives the cards at 2 and 5.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::vector<CardValue> cards;
    cards.reserve(slots.size());
    for (int s : slots)
        if (s >= 0 && s < static_cast<int>(hand.size()))
            cards.push_back(hand[static_cast<size_t>(s)]);
    return cards;
}

bool RunRank(int rank, int levelRank)
{
    // Runs take ranks from LowestRank through the ace, never the level rank.
    return rank >= Rules::LowestRank && rank <= Rules::RankAce && rank != levelRank;
}

}  // namespace Players
