#include "Playout.h"

#include <algorithm>

#include "rules/Cards.h"
#include "rules/Classify.h"

namespace Server {

namespace {

void PutInHandOrder(std::vector<CardValue>& cards, int levelRank)
{
    std::vector<HandEntry> entries(cards.size());
    for (size_t i = 0; i < cards.size(); ++i)
        entries[i] = HandEntry{cards[i], static_cast<int16_t>(i)};
    Rules::SortHand(entries, static_cast<int>(entries.size()), levelRank);
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i] = entries[i].value;
}

}  // namespace

PlayState StartPlay(std::array<std::vector<CardValue>, 4> hands, int levelRank, int starter)
{
    PlayState s;
    s.hands = std::move(hands);
    s.levelRank = levelRank;
    for (auto& h : s.hands)
        PutInHandOrder(h, levelRank);
    s.turn = starter & 3;
    return s;
}

int NextActive(const PlayState& s, int seat)
{
    for (int k = 1; k <= 4; ++k)
        if (s.Active((seat + k) & 3))
            return (seat + k) & 3;
    return -1;
}

void ApplyTurn(PlayState& s, std::span<const CardValue> cards, Rules::PlayType type)
{
    const int seat = s.turn;
    if (cards.empty()) {
        ++s.passes;
        const bool lastActive = s.lastPlayer >= 0 && s.Active(s.lastPlayer);
        int active = 0;
        for (int i = 0; i < 4; ++i)
            active += s.Active(i) ? 1 : 0;
        if (s.passes >= active - (lastActive ? 1 : 0)) {
            // Everyone passed: the last player leads, or for one who has run out, the partner.
            int leader = s.lastPlayer;
            if (!lastActive)
                leader = s.Active(PartnerOf(s.lastPlayer)) ? PartnerOf(s.lastPlayer) : NextActive(s, s.lastPlayer);
            s.current = {};
            s.lastPlayer = -1;
            s.passes = 0;
            s.turn = leader;
            return;
        }
        s.turn = NextActive(s, seat);
        return;
    }

    auto& hand = s.hands[static_cast<size_t>(seat)];
    for (CardValue c : cards) {
        const auto at = std::find(hand.begin(), hand.end(), c);
        if (at != hand.end())
            hand.erase(at);
    }
    if (type == Rules::PlayType::Bomb)
        ++s.bombs;
    Rules::SetCurrentPlay(s.current, type, cards);
    s.lastPlayer = seat;
    s.passes = 0;
    if (hand.empty()) {
        s.place[static_cast<size_t>(seat)] = ++s.finished;
        s.finishOrder.push_back(seat);
    }
    const bool teamOut = (s.place[0] && s.place[2]) || (s.place[1] && s.place[3]);
    if (teamOut) {
        s.over = true;
        s.turn = -1;
        return;
    }
    s.turn = NextActive(s, seat);
}

RoundOutcome Outcome(const PlayState& s)
{
    RoundOutcome o;
    o.place = s.place;
    int next = s.finished;
    std::vector<int> rest;
    for (int seat = 0; seat < 4; ++seat)
        if (o.place[static_cast<size_t>(seat)] == 0)
            rest.push_back(seat);
    std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) {
        return s.hands[static_cast<size_t>(a)].size() < s.hands[static_cast<size_t>(b)].size();
    });
    for (int seat : rest)
        o.place[static_cast<size_t>(seat)] = ++next;
    int first = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (o.place[static_cast<size_t>(seat)] == 1)
            first = seat;
    o.winners = first & 1;
    const int partnerPlace = o.place[static_cast<size_t>(PartnerOf(first))];
    o.levels = partnerPlace == 2 ? 3 : partnerPlace == 3 ? 2 : 1;
    o.multiplier = s.bombs == 0 ? 1 : 2 * s.bombs;
    return o;
}

BotView RuleView(const PlayState& s, int seat)
{
    BotView view;
    view.hand = s.hands[static_cast<size_t>(seat)];
    view.current = &s.current;
    view.levelRank = s.levelRank;
    view.currentByPartner = !s.Leading() && s.lastPlayer == PartnerOf(seat);
    view.currentPlayerCards = s.lastPlayer >= 0 ? static_cast<int>(s.hands[static_cast<size_t>(s.lastPlayer)].size()) : 0;
    for (int other : {(seat + 1) & 3, (seat + 3) & 3})
        if (s.Active(other)) {
            const int n = static_cast<int>(s.hands[static_cast<size_t>(other)].size());
            view.fewestOpponentCards = view.fewestOpponentCards == 0 ? n : std::min(view.fewestOpponentCards, n);
        }
    return view;
}

int PlayOutWithRules(PlayState& s, int maxTurns)
{
    int turns = 0;
    while (!s.over && s.turn >= 0 && turns < maxTurns) {
        const std::vector<CardValue> cards = ChooseBotPlay(RuleView(s, s.turn));
        const Rules::PlayType type = cards.empty() ? Rules::PlayType::Illegal : Rules::ClassifyPlay(cards, s.levelRank);
        ApplyTurn(s, cards, type);
        ++turns;
    }
    return turns;
}

}  // namespace Server
