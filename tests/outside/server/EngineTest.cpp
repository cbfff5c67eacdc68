// The round engine on its own: positions and turns, and what they must come to.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <random>
#include <set>

#include "engine/Round.h"
#include "rules/Cards.h"
#include "rules/Classify.h"

namespace {

using Rules::PlayType;

constexpr int S = Rules::SuitSpades, H = Rules::SuitHearts, C = Rules::SuitClubs, D = Rules::SuitDiamonds;

// The identifier is the rank times four plus the suit's bit index, so a test can build the very
// card a hand holds from its face alone.
CardValue Card(int rank, int suit) { return Rules::MakeCard(rank, suit, rank * 4 + Rules::BitIndex(suit)); }

// A turn of a scripted round: the seat expected to play, and its cards (none: a pass).
struct Step {
    int seat;
    std::vector<CardValue> cards;
};

// One scripted round: the hands, who starts, the turns in order and the state the round must be in
// after the last of them.
struct TurnCase {
    const char* name;
    std::array<std::vector<CardValue>, 4> hands;
    int starter;
    std::vector<Step> steps;
    int turnAfter;       // whose turn it is after the steps; -1: the round is over
    bool newTrick;       // the last step began a new trick
    // The seats in the order they went out; left empty when a case does not check it.
    std::vector<int> finishOrder;
};

TEST(RoundEngine, TurnsPassesAndTheLead)
{
    const int level = 2;  // no card of these hands is the level rank
    // In the third case seat 0 plays its only card and is out; after three passes the lead goes to
    // seat 2, its partner two seats on. In the last case seats 0 and 2 are both out, so one side
    // is done and the turn becomes -1.
    const std::vector<TurnCase> cases = {
        {"three passes give the lead back to the player",
         {{{Card(5, S), Card(9, S)}, {Card(6, S), Card(10, S)}, {Card(7, S), Card(11, S)}, {Card(8, S), Card(12, S)}}},
         0,
         {{0, {Card(9, S)}}, {1, {}}, {2, {}}, {3, {}}},
         0, true, {}},
        {"each beats the last and the turn goes round",
         {{{Card(5, S), Card(9, S)}, {Card(6, S), Card(10, S)}, {Card(7, S), Card(11, S)}, {Card(8, S), Card(12, S)}}},
         2,
         {{2, {Card(7, S)}}, {3, {Card(8, S)}}, {0, {Card(9, S)}}, {1, {Card(10, S)}}},
         2, false, {}},
        {"a player who goes out and is passed hands the lead to the partner",
         {{{Card(9, S)}, {Card(6, S), Card(10, S)}, {Card(7, S), Card(11, S)}, {Card(8, S), Card(12, S)}}},
         0,
         {{0, {Card(9, S)}}, {1, {}}, {2, {}}, {3, {}}},
         2, true, {0}},
        {"with the player out, two passes of the others end the trick",
         {{{Card(13, S)}, {Card(6, S), Card(10, S)}, {Card(7, S), Card(11, S)}, {Card(8, S), Card(12, S)}}},
         3,
         {{3, {Card(12, S)}}, {0, {Card(13, S)}}, {1, {}}, {2, {}}, {3, {}}},
         2, true, {0}},
        {"out seats are skipped in the turn order",
         {{{Card(13, S)}, {Card(6, S), Card(10, S)}, {Card(7, S), Card(11, S)}, {Card(8, S), Card(12, S)}}},
         0,
         {{0, {Card(13, S)}}, {1, {}}, {2, {}}, {3, {}}, {2, {Card(7, S)}}, {3, {Card(8, S)}}},
         1, false, {0}},
        {"the round ends when both of one side are out",
         {{{Card(9, S)}, {Card(6, S), Card(10, S)}, {Card(7, S)}, {Card(8, S), Card(12, S)}}},
         0,
         {{0, {Card(9, S)}}, {1, {Card(10, S)}}, {2, {}}, {3, {}}, {1, {Card(6, S)}}, {2, {Card(7, S)}}},
         -1, false, {0, 1, 2}},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Round r = Engine::StartRound(c.hands, level, c.starter);
        ASSERT_EQ(r.turn, c.starter);
        // Only the last step's result is kept; newTrick is checked against that one.
        Engine::TurnTaken taken;
        for (const Step& step : c.steps) {
            ASSERT_EQ(r.turn, step.seat) << "before a turn of seat " << step.seat;
            // A refused turn gives no type; an accepted one gives the type that ApplyTurn needs
            // alongside the cards.
            const auto type = Engine::CheckTurn(r, step.cards);
            ASSERT_TRUE(type.has_value()) << "refused: a turn of seat " << step.seat;
            taken = Engine::ApplyTurn(r, step.cards, *type);
        }
        if (c.turnAfter < 0) {
            EXPECT_TRUE(r.over);
        } else {
            EXPECT_FALSE(r.over);
        }
        // For a finished round this expects -1, so the engine must clear the turn when it ends the
        // round.
        EXPECT_EQ(r.turn, c.turnAfter);
        EXPECT_EQ(taken.newTrick, c.newTrick);
        if (!c.finishOrder.empty()) {
            EXPECT_EQ(r.finishOrder, c.finishOrder);
        }
    }
}

// Places, levels and the multiplier from the order the seats went out and the bombs.
TEST(RoundEngine, OutcomeOfARoundThatIsOver)
{
    struct Case {
        std::vector<int> finishOrder;
        std::array<int, 4> cardsLeft;  // of the seats still holding cards
        int bombs;
        int first, winners, levels, multiplier;
        std::array<int, 4> place;
    };
    // In the first case seats 0 and 2 go out first and second, which gives 3 levels. Seat 3, with
    // 3 cards left, comes third, and seat 1, with 5, comes fourth. A partner third gives 2 levels
    // and last gives 1. Zero to three bombs give multipliers of 1, 2, 4 and 6 here.
    const std::vector<Case> cases = {
        {{0, 2}, {0, 5, 0, 3}, 0, 0, 0, 3, 1, {1, 4, 2, 3}},
        {{1, 3}, {7, 0, 7, 0}, 1, 1, 1, 3, 2, {3, 1, 4, 2}},  // equal cards left: seat order
        {{0, 1, 2}, {0, 0, 0, 9}, 2, 0, 0, 2, 4, {1, 2, 3, 4}},
        {{3, 0, 1}, {0, 0, 4, 0}, 0, 3, 1, 2, 1, {2, 3, 4, 1}},
        {{2, 1, 3}, {6, 0, 0, 0}, 3, 2, 0, 1, 6, {4, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("first out " + std::to_string(c.finishOrder.front()));
        // The round is built by hand and never played: the seats still holding cards get distinct
        // spades from rank 3 up, as many as cardsLeft says.
        Engine::Round r;
        for (int seat = 0; seat < 4; ++seat)
            for (int k = 0; k < c.cardsLeft[static_cast<size_t>(seat)]; ++k)
                r.hands[static_cast<size_t>(seat)].push_back(Card(3 + k, S));
        // Seats that went out are numbered 1, 2, 3 in finishing order; the places of the rest are
        // left for OutcomeOf to rank by cards left.
        for (int seat : c.finishOrder)
            r.place[static_cast<size_t>(seat)] = ++r.finished;
        r.finishOrder = c.finishOrder;
        r.bombs = c.bombs;
        r.over = true;
        const Engine::RoundOutcome o = Engine::OutcomeOf(r);
        EXPECT_EQ(o.first, c.first);
        EXPECT_EQ(o.winners, c.winners);
        EXPECT_EQ(o.levels, c.levels);
        EXPECT_EQ(o.multiplier, c.multiplier);
        EXPECT_EQ(o.place, c.place);
        // For example, in the second case the total is 100 × 3 levels × 2 = 600.
        EXPECT_EQ(o.Total(100), 100u * static_cast<uint64_t>(c.levels * c.multiplier));
        EXPECT_EQ(o.SignedLevels(c.first), c.levels);
        // The seat one past the first has the other parity, so its expected score is the negative
        // of levels times multiplier.
        EXPECT_EQ(o.SignedScore(c.first + 1), -c.levels * c.multiplier);
    }
}

TEST(RoundEngine, CoinsAndPointsOfASeat)
{
    // With winners 1, the odd seats win. Settle also gets the round's total, and each seat's coins
    // and points.
    Engine::RoundOutcome o;
    o.winners = 1;
    o.levels = 2;
    struct Case {
        int seat;
        uint64_t total, coins, points;
        bool win;
        uint64_t paid, coinsAfter, pointsAfter;
    };
    // The winner gains the full 400 and goes from 50 points to 70. The loser pays 400 and drops
    // from 50 to 40. The poor loser pays only its 150 and ends at 0 coins and 0 points.
    const std::vector<Case> cases = {
        {1, 400, 1000, 50, true, 400, 1400, 70},
        {0, 400, 1000, 50, false, 400, 600, 40},
        {2, 400, 150, 5, false, 150, 0, 0},  // a loser pays what it has, and points stop at none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seat " + std::to_string(c.seat));
        const Engine::Settlement s = Engine::Settle(o, c.seat, c.total, c.coins, c.points);
        EXPECT_EQ(s.win, c.win);
        EXPECT_EQ(s.levelsGained, c.win ? 2 : 0);
        EXPECT_EQ(s.coins, c.paid);
        EXPECT_EQ(s.coinsAfter, c.coinsAfter);
        EXPECT_EQ(s.pointsAfter, c.pointsAfter);
    }
}

TEST(RoundEngine, LevelsOfAGameClimbToTheAceAndStartAgain)
{
    Engine::GameLevels g;
    // The winning side is the parity of the first seat out, as in OutcomeOf.
    auto won = [](int first, int levels) {
        Engine::RoundOutcome o;
        o.first = first;
        o.winners = first & 1;
        o.levels = levels;
        return o;
    };
    // Both sides start at 3, and side 1 climbs 3 to 6. Record returns true only when a game is
    // won.
    EXPECT_FALSE(g.Record(won(1, 3)));
    EXPECT_EQ(g.side, (std::array<int, 2>{3, 6}));
    EXPECT_EQ(g.levelRank, 6);
    EXPECT_EQ(g.nextStarter, 1);
    EXPECT_EQ(g.Of(3), 6);
    EXPECT_FALSE(g.Record(won(2, 2)));
    EXPECT_EQ(g.levelRank, 5);  // the winners' own level is played next
    // Side 1 climbs twice by 3, from 6 to 12.
    for (int k = 0; k < 2; ++k)
        EXPECT_FALSE(g.Record(won(3, 3)));
    EXPECT_EQ(g.side[1], 12);
    EXPECT_FALSE(g.Record(won(1, 2)));  // at the ace, not past it
    EXPECT_EQ(g.levelRank, Rules::RankAce);
    // From the ace, one more win ends the game: both sides return to 3, and the last first seat
    // out starts next.
    EXPECT_TRUE(g.Record(won(3, 1)));  // past the ace: the game is won
    EXPECT_EQ(g.side, (std::array<int, 2>{3, 3}));
    EXPECT_EQ(g.levelRank, 3);
    EXPECT_EQ(g.nextStarter, 3);
}

TEST(RoundEngine, TheDeckDealtInHandOrder)
{
    // NewDeck gets 128 shuffled numbers and must still give 54 cards with no identifier or face
    // twice.
    std::vector<int> ids(128);
    std::iota(ids.begin(), ids.end(), 0);
    std::mt19937 rng(5);
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<CardValue> deck = Engine::NewDeck(ids);
    ASSERT_EQ(deck.size(), 54u);
    std::set<int> identifiers;
    std::set<std::pair<int, int>> faces;
    for (CardValue c : deck) {
        identifiers.insert(Rules::CardIdentifier(c));
        faces.insert({Rules::CardRank(c), Rules::CardSuitBit(c)});
    }
    EXPECT_EQ(identifiers.size(), 54u);
    EXPECT_EQ(faces.size(), 54u);
    for (int starter = 0; starter < 4; ++starter) {
        std::shuffle(deck.begin(), deck.end(), rng);
        // Each of the four deals uses a different starter and level rank: 3, 6, 9, 12.
        const int level = 3 + starter * 3;
        const auto hands = Engine::DealHands(deck, starter, level);
        for (int seat = 0; seat < 4; ++seat) {
            const auto& hand = hands[static_cast<size_t>(seat)];
            // The starter and the seat after it get 14 cards and the other two 13, which adds up
            // to 54.
            const bool long14 = seat == starter || seat == ((starter + 1) & 3);
            EXPECT_EQ(hand.size(), long14 ? 14u : 13u) << "starter " << starter << " seat " << seat;
            EXPECT_TRUE(Rules::InHandOrder(hand, level));
            // The client sorts a hand its own way; both must agree card for card.
            std::vector<HandEntry> entries;
            // The entries go in reversed, with their positions, so SortHand has to do real work to
            // reach the engine's order.
            for (size_t i = 0; i < hand.size(); ++i)
                entries.push_back(HandEntry{hand[hand.size() - 1 - i], static_cast<int16_t>(i)});
            Rules::SortHand(entries, static_cast<int>(entries.size()), level);
            for (size_t i = 0; i < hand.size(); ++i)
                EXPECT_EQ(entries[i].value, hand[i]);
        }
    }
}

// Takes the cards by value so a test can pass a braced list straight in.
std::optional<PlayType> Check(const Engine::Round& r, std::vector<CardValue> cards)
{
    return Engine::CheckTurn(r, cards);
}

TEST(RoundEngine, TurnsTheRulesRefuse)
{
    const int level = 2;
    Engine::Round r = Engine::StartRound(
        {{{Card(9, S), Card(9, H), Card(5, C)}, {Card(10, S), Card(4, D)}, {Card(11, S)}, {Card(12, S)}}}, level, 0);
    // A pass is refused only when there is nothing to follow. After a play, a pass is accepted and
    // typed as PlayType::Illegal, the same value ApplyTurn is given for a pass.
    EXPECT_FALSE(Check(r, {})) << "a pass on a lead";
    EXPECT_FALSE(Check(r, {Card(10, S)})) << "a card of another hand";
    EXPECT_FALSE(Check(r, {Card(9, S), Card(9, S)})) << "one card twice";
    // Cards must come in the hand's own order, not merely be held.
    EXPECT_FALSE(Check(r, {Card(9, H), Card(9, S)})) << "out of hand order";
    EXPECT_FALSE(Check(r, {Card(9, S), Card(5, C)})) << "not a play";
    EXPECT_EQ(Check(r, {Card(9, S), Card(9, H)}), PlayType::Pair);
    Engine::ApplyTurn(r, std::vector<CardValue>{Card(9, S), Card(9, H)}, PlayType::Pair);
    EXPECT_FALSE(Check(r, {Card(10, S)})) << "a single on a pair";
    EXPECT_EQ(Check(r, {}), PlayType::Illegal) << "a pass on a play";
    // The three passes after seat 0's pair bring the turn back to it with a fresh lead.
    Engine::ApplyTurn(r, {}, PlayType::Illegal);
    Engine::ApplyTurn(r, {}, PlayType::Illegal);
    Engine::ApplyTurn(r, {}, PlayType::Illegal);
    ASSERT_EQ(r.turn, 0);
    EXPECT_EQ(Check(r, {Card(5, C)}), PlayType::Single) << "the lead again";
}

TEST(RoundEngine, ASeatSeesItsOwnHandOnly)
{
    Engine::Round r = Engine::StartRound(
        {{{Card(9, S)}, {Card(10, S), Card(4, D)}, {Card(11, S)}, {Card(12, S)}}}, 7, 1);
    // The map gives seat 1 one play of its 4 of diamonds. The view keeps the seat's hand as dealt,
    // with that card still in it.
    const Engine::SeatView v = Engine::ViewOf(r, 1, {{1, {Card(4, D)}}});
    EXPECT_EQ(v.seat, 1);
    EXPECT_EQ(v.hand, (std::vector<CardValue>{Card(10, S), Card(4, D)}));
    EXPECT_EQ(v.levelRank, 7);
    EXPECT_EQ(v.starter, 1);
    ASSERT_EQ(v.plays.size(), 1u);
}

}  // namespace
