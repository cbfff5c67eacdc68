#include "players/RulePlayer.h"

#include <algorithm>
#include <array>

#include "players/HandShape.h"
#include "rules/Cards.h"
#include "rules/Classify.h"
#include "rules/Hints.h"

namespace Players {

namespace {

using Rules::PlayType;

std::vector<CardValue> Lead(const RuleView& v)
{
    const auto hand = v.hand;
    if (Rules::ClassifyPlay(hand, v.levelRank) != PlayType::Illegal)
        return {hand.begin(), hand.end()};

    const RankSlots held(hand);
    const std::vector<int> ranks = held.LowFirst(v.levelRank);
    std::vector<int> plain;  // ranks not kept for a bomb, lowest first
    for (int r : ranks)
        if (!held.InBomb(r))
            plain.push_back(r);

    std::vector<int> slots;
    if (plain.empty()) {
        // Only bombs left: the lowest four of a kind, the jokers last.
        for (int r : ranks)
            if (held.Count(r) >= 4) {
                held.Take(r, 4, slots);
                return CardsAt(hand, slots);
            }
        held.Take(Rules::RankBigJoker, 1, slots);
        held.Take(Rules::RankSmallJoker, 1, slots);
        return CardsAt(hand, slots);
    }

    const int low = plain.front();
    const int lowCount = held.Count(low);

    // A run starting from the lowest rank sheds many cards at once; triples and bombs are
    // not broken up for it.
    if (RunRank(low, v.levelRank) && lowCount <= 2) {
        const int width = lowCount;
        int length = 0;
        while (RunRank(low + length, v.levelRank) && !held.InBomb(low + length)
               && held.Count(low + length) >= width && held.Count(low + length) <= 2)
            ++length;
        if ((width == 1 && length >= 5) || (width == 2 && length >= 3)) {
            for (int r = low; r < low + length; ++r)
                held.Take(r, width, slots);
            return CardsAt(hand, slots);
        }
    }

    // An opponent about to go out is not given a single to follow.
    if (v.fewestOpponentCards == 1 && lowCount == 1) {
        for (int r : plain)
            if (held.Count(r) >= 2) {
                held.Take(r, held.Count(r), slots);
                return CardsAt(hand, slots);
            }
        held.Take(plain.back(), 1, slots);
        return CardsAt(hand, slots);
    }

    held.Take(low, lowCount, slots);
    if (lowCount == 3) {
        // A low card of another rank rides along with the triple; nothing from a 2 up.
        auto cheap = [&](int r) { return r != low && Rules::CompareRank(r, v.levelRank) < Rules::RankTwo; };
        for (int want : {1, 2}) {
            const auto kicker = std::find_if(plain.begin(), plain.end(),
                                             [&](int r) { return cheap(r) && held.Count(r) == want; });
            if (kicker != plain.end()) {
                held.Take(*kicker, want, slots);
                break;
            }
        }
    }
    return CardsAt(hand, slots);
}

using Option = CandidatePlay;

// Whether a play takes some but not all cards of a bomb in hand.
bool BreaksBomb(const Option& o, const RankSlots& held)
{
    std::array<int, Rules::HighestRank + 1> used{};
    for (CardValue c : o.cards) {
        const int r = Rules::CardRank(c);
        if (r >= 0 && r <= Rules::HighestRank)
            ++used[static_cast<size_t>(r)];
    }
    for (int r = Rules::LowestRank; r <= Rules::HighestRank; ++r) {
        const int u = used[static_cast<size_t>(r)];
        if (u == 0)
            continue;
        if (held.Count(r) >= 4 && u < held.Count(r))
            return true;
    }
    const int jokers = used[Rules::RankSmallJoker] + used[Rules::RankBigJoker];
    return held.JokerPair() && jokers == 1;
}

// Whether a play of singles, pairs or triples takes part of a rank and leaves the rest.
bool SplitsGroup(const Option& o, const RankSlots& held)
{
    if (o.type != PlayType::Single && o.type != PlayType::Pair && o.type != PlayType::Triple)
        return false;
    const int rank = Rules::CardRank(o.cards.front());
    return held.Count(rank) > static_cast<int>(o.cards.size());
}

int TopRank(std::span<const CardValue> cards, int levelRank)
{
    int top = 0;
    for (CardValue c : cards)
        top = std::max<int>(top, Rules::CardCompareRank(c, levelRank));
    return top;
}

std::vector<CardValue> Follow(const RuleView& v)
{
    const auto hand = v.hand;
    const int n = static_cast<int>(hand.size());
    const std::vector<Option> options = BeatingPlays(hand, *v.current, v.levelRank);

    for (const Option& o : options)
        if (static_cast<int>(o.cards.size()) == n)
            return o.cards;  // goes out
    if (v.currentByPartner)
        return {};

    const RankSlots held(hand);
    const int currentTop = TopRank(Rules::CurrentPlayCards(*v.current), v.levelRank);
    const bool opponentFar = v.currentPlayerCards > 8;
    // The lowest play that beats, taking whole groups before splitting a pair or a triple.
    for (const bool allowSplit : {false, true})
        for (const Option& o : options) {
            if (o.type == PlayType::Bomb || BreaksBomb(o, held))
                continue;
            if (!allowSplit && SplitsGroup(o, held))
                continue;
            // The level cards and the jokers are not spent on a low play while there is time.
            const bool costly = TopRank(o.cards, v.levelRank) >= 16 && currentTop < Rules::RankAce;
            if (costly && opponentFar && n > 6)
                continue;
            return o.cards;
        }

    const bool bombWorthIt = v.currentPlayerCards <= 6 || v.fewestOpponentCards <= 4;
    const Option* best = nullptr;
    for (const Option& o : options) {
        if (o.type != PlayType::Bomb)
            continue;
        if (!bombWorthIt && n - static_cast<int>(o.cards.size()) > 4)
            continue;
        // Four of a kind before the jokers, lower before higher.
        auto strength = [&](const Option& b) {
            return b.cards.size() == 2 ? 1000 : Rules::CardCompareRank(b.cards.front(), v.levelRank);
        };
        if (!best || strength(o) < strength(*best))
            best = &o;
    }
    if (best)
        return best->cards;
    return {};
}

}  // namespace

RuleView RuleViewOf(const Engine::Round& round, int seat)
{
    RuleView view;
    view.hand = round.hands[static_cast<size_t>(seat & 3)];
    view.current = &round.current;
    view.levelRank = round.levelRank;
    view.currentByPartner = !round.Leading() && round.lastPlayer == Engine::Partner(seat);
    view.currentPlayerCards =
        round.lastPlayer >= 0 ? static_cast<int>(round.hands[static_cast<size_t>(round.lastPlayer)].size()) : 0;
    for (int other : {(seat + 1) & 3, (seat + 3) & 3})
        if (round.Active(other)) {
            const int n = static_cast<int>(round.hands[static_cast<size_t>(other)].size());
            view.fewestOpponentCards = view.fewestOpponentCards == 0 ? n : std::min(view.fewestOpponentCards, n);
        }
    return view;
}

std::vector<CandidatePlay> BeatingPlays(std::span<const CardValue> hand, const Rules::CurrentPlayRecord& current,
                                        int levelRank)
{
    const int n = static_cast<int>(hand.size());
    std::vector<HandEntry> entries(hand.size());
    for (int i = 0; i < n; ++i)
        entries[static_cast<size_t>(i)] = HandEntry{hand[static_cast<size_t>(i)], static_cast<int16_t>(i)};
    Rules::FollowHintStore store;
    Rules::ComputeHintCandidates(entries, n, current, levelRank, store);

    std::vector<CandidatePlay> options;
    for (int c = 0; c < store.HintCount; ++c) {
        std::vector<int> slots;
        for (int16_t pos : store.HintCandidates[static_cast<size_t>(c)]) {
            if (pos <= 0)
                break;
            slots.push_back(Rules::HandSlotOfPosition(n, pos));
        }
        CandidatePlay o{CardsAt(hand, slots), PlayType::Illegal};
        o.type = Rules::ClassifyPlay(o.cards, levelRank);
        if (o.type != PlayType::Illegal && Rules::BeatsPlay(o.cards, o.type, current, levelRank))
            options.push_back(std::move(o));
    }
    return options;
}

std::vector<CardValue> ChooseRulePlay(const RuleView& view)
{
    if (view.hand.empty())
        return {};
    const bool leading = !view.current || view.current->type == PlayType::Illegal;
    std::vector<CardValue> cards = leading ? Lead(view) : Follow(view);

    // Whatever the strategy says, only a legal play leaves the bot.
    const PlayType type = Rules::ClassifyPlay(cards, view.levelRank);
    const bool legal = !cards.empty() && type != PlayType::Illegal
                       && (leading || Rules::BeatsPlay(cards, type, *view.current, view.levelRank));
    if (!legal)
        return Engine::TimeoutPlay(view.hand, leading);
    return cards;
}

}  // namespace Players
