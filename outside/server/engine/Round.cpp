/*
 * Runs one round of a four-seat card game as free functions on a Round value. DealHands or
 * StartRound set up the hands and the first lead. CheckTurn judges a proposed turn, and ApplyTurn
 * then commits it. Once ApplyTurn marks the round over, OutcomeOf turns the places into levels and
 * a bomb multiplier. Settle prices the outcome for one seat, and GameLevels::Record carries the
 * levels into the next round.
 */
#include "engine/Round.h"

#include <algorithm>

namespace Engine {

using Rules::PlayType;

void PutInHandOrder(std::vector<CardValue>& cards, int levelRank)
{
    // Highest compare rank for this level comes first; equal ranks put the larger suit bit first.
    std::sort(cards.begin(), cards.end(), [levelRank](CardValue a, CardValue b) {
        const int ra = Rules::CardCompareRank(a, levelRank), rb = Rules::CardCompareRank(b, levelRank);
        if (ra != rb)
            return ra > rb;
        return Rules::CardSuitBit(a) > Rules::CardSuitBit(b);
    });
}

std::vector<CardValue> NewDeck(std::span<const int> ids)
{
    std::vector<CardValue> deck;
    deck.reserve(DeckSize);
    // The card about to be made is the deck.size()-th, so it takes that identifier, or 0 once ids
    // runs out.
    auto id = [&] { return deck.size() < ids.size() ? ids[deck.size()] : 0; };
    for (int suit : {Rules::SuitDiamonds, Rules::SuitClubs, Rules::SuitHearts, Rules::SuitSpades})
        for (int rank = Rules::LowestRank; rank <= Rules::RankTwo; ++rank)
            deck.push_back(Rules::MakeCard(rank, suit, id()));
    deck.push_back(Rules::MakeCard(Rules::RankSmallJoker, Rules::SuitDiamonds, id()));
    deck.push_back(Rules::MakeCard(Rules::RankBigJoker, Rules::SuitDiamonds, id()));
    return deck;
}

std::array<std::vector<CardValue>, Seats> DealHands(std::span<const CardValue> deck, int starter, int levelRank)
{
    std::array<std::vector<CardValue>, Seats> hands;
    size_t next = 0;
    for (int seat = 0; seat < Seats; ++seat) {
        // Seats take consecutive slices of the deck from seat 0. With starter 2, seats 0 and 1 get
        // 13 cards and seats 2 and 3 get 14: deck[0,13), [13,26), [26,40), [40,54). A short deck
        // clamps the count instead of reading past its end.
        const size_t count = std::min(static_cast<size_t>(DealtCount(seat, starter)), deck.size() - next);
        auto& hand = hands[static_cast<size_t>(seat)];
        hand.assign(deck.begin() + static_cast<std::ptrdiff_t>(next),
                    deck.begin() + static_cast<std::ptrdiff_t>(next + count));
        next += count;
        PutInHandOrder(hand, levelRank);
    }
    return hands;
}

Round StartRound(std::array<std::vector<CardValue>, Seats> hands, int levelRank, int starter)
{
    Round r;
    r.hands = std::move(hands);
    r.levelRank = levelRank;
    for (auto& h : r.hands)
        PutInHandOrder(h, levelRank);
    r.starter = starter & 3;
    r.turn = r.starter;
    return r;
}

int NextActive(const Round& round, int seat)
{
    // Tries the three seats after `seat`, then `seat` itself at k = 4, so a seat left alone with
    // cards gets its own number; -1 comes only when no seat is active.
    for (int k = 1; k <= Seats; ++k)
        if (round.Active((seat + k) & 3))
            return (seat + k) & 3;
    return -1;
}

std::optional<PlayType> CheckTurn(const Round& round, std::span<const CardValue> cards)
{
    if (round.over || round.turn < 0)
        return std::nullopt;
    if (cards.empty()) {
        if (round.Leading())
            return std::nullopt;
        return PlayType::Illegal;
    }
    const auto& hand = round.hands[static_cast<size_t>(round.turn)];
    // Every card must be in the turn's hand and must not appear earlier in `cards`: find over the
    // first k cards returns their end only when cards[k] is new there.
    for (size_t k = 0; k < cards.size(); ++k)
        if (std::find(hand.begin(), hand.end(), cards[k]) == hand.end()
            || std::find(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(k), cards[k])
                   != cards.begin() + static_cast<std::ptrdiff_t>(k))
            return std::nullopt;
    if (!Rules::InHandOrder(cards, round.levelRank))
        return std::nullopt;
    const PlayType type = Rules::ClassifyPlay(cards, round.levelRank);
    if (type == PlayType::Illegal)
        return std::nullopt;
    if (!round.Leading() && !Rules::BeatsPlay(cards, type, round.current, round.levelRank))
        return std::nullopt;
    return type;
}

TurnTaken ApplyTurn(Round& round, std::span<const CardValue> cards, PlayType type)
{
    TurnTaken taken;
    const int seat = round.turn;
    if (cards.empty()) {
        ++round.passes;
        const bool lastActive = round.lastPlayer >= 0 && round.Active(round.lastPlayer);
        int active = 0;
        for (int i = 0; i < Seats; ++i)
            active += round.Active(i) ? 1 : 0;
        // The trick ends once every other active seat has passed. With four active and the last
        // player among them, that takes three passes. If that player went out on its play, all
        // three remaining seats must pass.
        if (round.passes >= active - (lastActive ? 1 : 0)) {
            // Everyone passed: the last player leads, or for one who has run out, the partner.
            int leader = round.lastPlayer;
            if (!lastActive)
                leader = round.Active(Partner(round.lastPlayer)) ? Partner(round.lastPlayer)
                                                                 : NextActive(round, round.lastPlayer);
            round.current = {};
            round.lastPlayer = -1;
            round.passes = 0;
            round.turn = leader;
            taken.newTrick = true;
            return taken;
        }
        round.turn = NextActive(round, seat);
        return taken;
    }

    auto& hand = round.hands[static_cast<size_t>(seat)];
    for (CardValue c : cards) {
        const auto at = std::find(hand.begin(), hand.end(), c);
        if (at != hand.end())
            hand.erase(at);
    }
    if (type == PlayType::Bomb)
        ++round.bombs;
    Rules::SetCurrentPlay(round.current, type, cards);
    round.lastPlayer = seat;
    round.passes = 0;
    if (hand.empty()) {
        round.place[static_cast<size_t>(seat)] = ++round.finished;
        round.finishOrder.push_back(seat);
        taken.out = true;
    }
    // The round ends as soon as both players of one side are out.
    const bool sideOut = (round.place[0] && round.place[2]) || (round.place[1] && round.place[3]);
    if (sideOut) {
        round.over = true;
        round.turn = -1;
        return taken;
    }
    round.turn = NextActive(round, seat);
    return taken;
}

RoundOutcome OutcomeOf(const Round& round)
{
    RoundOutcome o;
    o.place = round.place;
    int next = round.finished;
    std::vector<int> rest;
    for (int seat = 0; seat < Seats; ++seat)
        if (o.place[static_cast<size_t>(seat)] == 0)
            rest.push_back(seat);
    // Stable, so ties keep seat order. Suppose seats 0 and 2 are out, seat 1 holds 5 cards and
    // seat 3 holds 2. Then seat 3 gets place 3 and seat 1 gets place 4.
    std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) {
        return round.hands[static_cast<size_t>(a)].size() < round.hands[static_cast<size_t>(b)].size();
    });
    for (int seat : rest)
        o.place[static_cast<size_t>(seat)] = ++next;
    for (int seat = 0; seat < Seats; ++seat)
        if (o.place[static_cast<size_t>(seat)] == 1)
            o.first = seat;
    o.winners = SideOf(o.first);
    const int partnerPlace = o.place[static_cast<size_t>(Partner(o.first))];
    // The first-out seat's partner sets the levels: second gives 3, third gives 2, last gives 1.
    // Bombs multiply by twice their count, so 3 bombs give 6.
    o.levels = partnerPlace == 2 ? 3 : partnerPlace == 3 ? 2 : 1;
    o.multiplier = round.bombs == 0 ? 1 : 2 * round.bombs;
    return o;
}

Settlement Settle(const RoundOutcome& outcome, int seat, uint64_t total, uint64_t coins, uint64_t points)
{
    Settlement s;
    s.win = outcome.Won(seat);
    const auto levels = static_cast<uint64_t>(outcome.levels);
    if (s.win) {
        s.levelsGained = outcome.levels;
        s.coins = total;
        s.coinsAfter = coins + total;
        s.pointsAfter = points + 10 * levels;
    } else {
        // A loser pays at most the coins it holds and loses at most the points it has. For
        // example, 8 points losing 2 levels (10) leaves 0, so neither unsigned value wraps below
        // zero.
        s.coins = std::min(total, coins);
        s.coinsAfter = coins - s.coins;
        s.pointsAfter = points - std::min<uint64_t>(points, 5 * levels);
    }
    return s;
}

bool GameLevels::Record(const RoundOutcome& outcome)
{
    int& level = side[static_cast<size_t>(outcome.winners)];
    level += outcome.levels;
    // Climbing past HighestLevel wins the game and sets both sides back to LowestLevel, so the
    // next round is played there; otherwise it is played at the winners' new level.
    const bool gameWon = level > HighestLevel;
    if (gameWon)
        side = {LowestLevel, LowestLevel};
    levelRank = side[static_cast<size_t>(outcome.winners)];
    nextStarter = outcome.first;
    return gameWon;
}

std::vector<CardValue> TimeoutPlay(std::span<const CardValue> hand, bool leading)
{
    if (leading && !hand.empty())
        return {hand.back()};
    return {};
}

SeatView ViewOf(const Round& round, int seat, std::vector<SeenPlay> plays)
{
    SeatView view;
    view.seat = seat & 3;
    view.hand = round.hands[static_cast<size_t>(seat & 3)];
    view.levelRank = round.levelRank;
    view.starter = round.starter;
    view.plays = std::move(plays);
    return view;
}

}  // namespace Engine
