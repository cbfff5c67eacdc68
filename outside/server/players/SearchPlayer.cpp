#include "players/SearchPlayer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <random>

#include "players/HandShape.h"
#include "players/Playout.h"
#include "players/RulePlayer.h"
#include "rules/Cards.h"
#include "rules/Classify.h"

namespace Players {

namespace {

using Rules::PlayType;

// Cards the search makes up for the hands it cannot see carry this in byte 2 (never read by
// the rules), so that they never equal a real card word.
constexpr int MadeUpMark = 0x5A;
constexpr int FillerMark = 0x5B;

// Plays worth trying on a lead: every rank as a single, pair, triple and bomb; each triple
// with the cheapest single and the cheapest pair beside it; runs from every rank (the shortest,
// the longest and a middle length), the joker bomb.
std::vector<CandidatePlay> LeadPlays(std::span<const CardValue> hand, int levelRank)
{
    const RankSlots held(hand);
    std::vector<std::vector<int>> sets;
    std::vector<int> lowFirst;
    for (int r = Rules::LowestRank; r <= Rules::HighestRank; ++r)
        if (held.Count(r) > 0)
            lowFirst.push_back(r);
    std::stable_sort(lowFirst.begin(), lowFirst.end(), [levelRank](int a, int b) {
        return Rules::CompareRank(a, levelRank) < Rules::CompareRank(b, levelRank);
    });

    for (int r : lowFirst)
        for (int n = 1; n <= std::min(held.Count(r), 4); ++n) {
            std::vector<int> s;
            held.Take(r, n, s);
            sets.push_back(std::move(s));
        }
    for (int t : lowFirst) {
        if (held.Count(t) != 3)
            continue;
        for (int want : {1, 2}) {
            // The cheapest other rank that gives the extra without breaking a triple or a bomb.
            for (int k : lowFirst)
                if (k != t && held.Count(k) >= want && held.Count(k) <= 2) {
                    std::vector<int> s;
                    held.Take(t, 3, s);
                    held.Take(k, want, s);
                    sets.push_back(std::move(s));
                    break;
                }
        }
    }
    for (int width = 1; width <= 3; ++width) {
        const int minLength = width == 1 ? 3 : width == 2 ? 2 : 3;
        for (int start = Rules::LowestRank; start <= Rules::RankAce; ++start) {
            int longest = 0;
            while (RunRank(start + longest, levelRank) && held.Count(start + longest) >= width)
                ++longest;
            for (int length : {minLength, minLength + 2, longest}) {
                if (length < minLength || length > longest)
                    continue;
                std::vector<int> s;
                for (int r = start; r < start + length; ++r)
                    held.Take(r, width, s);
                sets.push_back(std::move(s));
            }
        }
    }
    if (held.Count(Rules::RankSmallJoker) > 0 && held.Count(Rules::RankBigJoker) > 0) {
        std::vector<int> s;
        held.Take(Rules::RankBigJoker, 1, s);
        held.Take(Rules::RankSmallJoker, 1, s);
        sets.push_back(std::move(s));
    }

    std::vector<CandidatePlay> plays;
    for (auto& s : sets) {
        CandidatePlay p{CardsAt(hand, std::move(s)), PlayType::Illegal};
        p.type = Rules::ClassifyPlay(p.cards, levelRank);
        if (p.type != PlayType::Illegal)
            plays.push_back(std::move(p));
    }
    return plays;
}

// Suits never decide, so plays of the same ranks are the same play.
bool SameRanks(const std::vector<CardValue>& a, const std::vector<CardValue>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (Rules::CardRank(a[k]) != Rules::CardRank(b[k]))
            return false;
    return true;
}

void AddDistinct(std::vector<CandidatePlay>& to, CandidatePlay p)
{
    for (const CandidatePlay& q : to)
        if (SameRanks(q.cards, p.cards))
            return;
    to.push_back(std::move(p));
}

// A pass on an opponent's single or pair: a player seldom lets such a trick go while holding
// a plain card to beat it, so a deal that gives it one is less likely.
struct PassClue {
    int seat = 0;
    int width = 1;        // 1 single, 2 pair
    int beatAbove = 0;    // compare rank of the play passed on
    size_t at = 0;        // index of the pass among the plays
    std::array<int, Rules::HighestRank + 1> laterRanks{};  // cards of each rank it played since
};

struct Seen {
    Engine::Round state;             // at the seat's turn; other hands hold fillers of the right count
    std::vector<CardValue> unseen;  // made-up cards for every rank and suit nobody has shown
    std::vector<PassClue> clues;
};

// Whether the hand the seat held at the pass had a plain beat: a single or a pair of a rank
// above the play, not the level rank or a joker, not taken from a bomb.
bool HadPlainBeat(const PassClue& clue, std::span<const CardValue> handNow, int levelRank)
{
    std::array<int, Rules::HighestRank + 1> count = clue.laterRanks;
    for (CardValue c : handNow) {
        const int r = Rules::CardRank(c);
        if (r >= 0 && r <= Rules::HighestRank)
            ++count[static_cast<size_t>(r)];
    }
    for (int r = Rules::LowestRank; r <= Rules::RankTwo; ++r) {
        const int n = count[static_cast<size_t>(r)];
        const int cr = Rules::CompareRank(r, levelRank);
        if (n >= clue.width && n < 4 && cr > clue.beatAbove && cr <= Rules::RankTwo)
            return true;
    }
    return false;
}

CardValue MadeUp(int rank, int suit) { return Rules::MakeCard(rank, suit, 0, MadeUpMark); }

// Replays the public round onto hands whose hidden part is filler; nullopt when the view does
// not add up (a play out of turn or not a play, more cards played than dealt).
std::optional<Seen> Replay(const Engine::SeatView& view)
{
    const int me = view.seat & 3;
    std::array<std::vector<CardValue>, 4> played;
    for (const Engine::SeenPlay& p : view.plays) {
        if (p.seat < 0 || p.seat > 3)
            return std::nullopt;
        auto& to = played[static_cast<size_t>(p.seat)];
        to.insert(to.end(), p.cards.begin(), p.cards.end());
    }
    Seen seen;
    Engine::Round& s = seen.state;
    s.levelRank = view.levelRank;
    s.starter = view.starter & 3;
    s.turn = s.starter;
    for (int seat = 0; seat < 4; ++seat) {
        auto& hand = s.hands[static_cast<size_t>(seat)];
        const auto& gone = played[static_cast<size_t>(seat)];
        if (seat == me) {
            hand = view.hand;
        } else {
            const int dealt = (seat == s.turn || seat == ((s.turn + 1) & 3)) ? 14 : 13;
            if (static_cast<int>(gone.size()) > dealt)
                return std::nullopt;
            for (int k = 0; k < dealt - static_cast<int>(gone.size()); ++k)
                hand.push_back(Rules::MakeCard(0, 0, k, FillerMark));
        }
        hand.insert(hand.end(), gone.begin(), gone.end());
    }
    for (const Engine::SeenPlay& p : view.plays) {
        if (s.over || p.seat != s.turn)
            return std::nullopt;
        const PlayType type = p.cards.empty() ? PlayType::Illegal : Rules::ClassifyPlay(p.cards, s.levelRank);
        if (!p.cards.empty() && type == PlayType::Illegal)
            return std::nullopt;
        if (p.cards.empty() && s.Leading())
            return std::nullopt;
        const Rules::PlayType passedOn = s.current.type;
        if (p.cards.empty() && p.seat != me && ((s.lastPlayer ^ p.seat) & 1) == 1
            && (passedOn == PlayType::Single || passedOn == PlayType::Pair)) {
            PassClue clue;
            clue.seat = p.seat;
            clue.width = passedOn == PlayType::Single ? 1 : 2;
            clue.beatAbove = Rules::CompareRank(Rules::CardRank(Rules::CurrentPlayCards(s.current)[0]), s.levelRank);
            clue.at = static_cast<size_t>(&p - view.plays.data());
            seen.clues.push_back(clue);
        }
        Engine::ApplyTurn(s, p.cards, type);
    }
    if (s.over || s.turn != me)
        return std::nullopt;
    for (PassClue& clue : seen.clues)
        for (size_t k = clue.at + 1; k < view.plays.size(); ++k)
            if (view.plays[k].seat == clue.seat)
                for (CardValue c : view.plays[k].cards)
                    ++clue.laterRanks[static_cast<size_t>(std::clamp(Rules::CardRank(c), 0, Rules::HighestRank))];

    // Every card of the deck by rank and suit, less the seat's own and every card played.
    std::array<std::array<bool, 16>, Rules::HighestRank + 1> shown{};
    auto show = [&](CardValue c) {
        const int r = Rules::CardRank(c);
        if (r >= 0 && r <= Rules::HighestRank)
            shown[static_cast<size_t>(r)][static_cast<size_t>(Rules::CardSuitBit(c))] = true;
    };
    for (CardValue c : view.hand)
        show(c);
    for (const auto& gone : played)
        for (CardValue c : gone)
            show(c);
    for (int suit : {Rules::SuitDiamonds, Rules::SuitClubs, Rules::SuitHearts, Rules::SuitSpades})
        for (int r = Rules::LowestRank; r <= Rules::RankTwo; ++r)
            if (!shown[static_cast<size_t>(r)][static_cast<size_t>(suit)])
                seen.unseen.push_back(MadeUp(r, suit));
    for (int r : {Rules::RankSmallJoker, Rules::RankBigJoker})
        if (!shown[static_cast<size_t>(r)][Rules::SuitDiamonds])
            seen.unseen.push_back(MadeUp(r, Rules::SuitDiamonds));
    size_t hidden = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (seat != me)
            hidden += s.hands[static_cast<size_t>(seat)].size();
    if (hidden != seen.unseen.size())
        return std::nullopt;
    return seen;
}

struct Tally {
    CandidatePlay play;
    double sum = 0;
    int samples = 0;
    double Mean() const { return samples ? sum / samples : 0; }
};

}  // namespace

std::vector<CardValue> ChooseSearchPlay(const Engine::SeatView& view, const SearchBudget& budget, uint64_t seed,
                                        SearchStats* stats)
{
    SearchStats local;
    SearchStats& st = stats ? *stats : local;
    st = {};
    const int me = view.seat & 3;
    std::vector<CardValue> hand = view.hand;
    Engine::PutInHandOrder(hand, view.levelRank);
    Engine::SeatView sorted = view;
    sorted.hand = hand;

    const std::optional<Seen> seen = Replay(sorted);
    if (!seen) {
        // What cannot be replayed is still played legally, as the rule player would.
        st.fellBack = true;
        st.candidates = 1;
        // The play to beat is taken to be the last one made, unless three passes followed it.
        Engine::Round s;
        s.hands[static_cast<size_t>(me)] = hand;
        s.levelRank = view.levelRank;
        int passes = 0;
        for (auto p = view.plays.rbegin(); p != view.plays.rend() && passes < 3; ++p) {
            if (p->cards.empty()) {
                ++passes;
                continue;
            }
            const PlayType type = Rules::ClassifyPlay(p->cards, view.levelRank);
            if (type != PlayType::Illegal) {
                Rules::SetCurrentPlay(s.current, type, p->cards);
                s.lastPlayer = p->seat & 3;
            }
            break;
        }
        return ChooseRulePlay(RuleViewOf(s, me));
    }
    const Engine::Round& now = seen->state;

    std::vector<Tally> tallies;
    {
        std::vector<CandidatePlay> plays;
        std::vector<CardValue> rule = ChooseRulePlay(RuleViewOf(now, me));
        AddDistinct(plays, CandidatePlay{rule, rule.empty() ? PlayType::Illegal : Rules::ClassifyPlay(rule, now.levelRank)});
        if (now.Leading()) {
            for (CandidatePlay& p : LeadPlays(hand, now.levelRank))
                AddDistinct(plays, std::move(p));
            // With an opponent down to one card, a single it can beat hands it the round. The
            // playouts see that only dimly (their rule players let it out soon anyway), and a
            // person at the table sees it at once.
            const std::array<int, 2> opponents = {(me + 1) & 3, (me + 3) & 3};
            const bool oneCardOpponent = std::any_of(opponents.begin(), opponents.end(), [&](int o) {
                return now.Active(o) && now.hands[static_cast<size_t>(o)].size() == 1;
            });
            if (oneCardOpponent) {
                int topUnseen = 0;
                for (CardValue c : seen->unseen)
                    topUnseen = std::max<int>(topUnseen, Rules::CardCompareRank(c, now.levelRank));
                auto beatable = [&](const CandidatePlay& p) {
                    return p.type == PlayType::Single && Rules::CardCompareRank(p.cards.front(), now.levelRank) < topUnseen;
                };
                if (!std::all_of(plays.begin(), plays.end(), beatable))
                    plays.erase(std::remove_if(plays.begin(), plays.end(), beatable), plays.end());
            }
        } else {
            AddDistinct(plays, CandidatePlay{});  // pass
            // A bomb on the partner's play wastes the bomb and the partner's trick alike. A
            // partner on one or two cards whose play stands is about to go out: a person at the
            // table takes its trick for a blunder, and the search with and without this rule came
            // out even in duplicate matches.
            const bool partners = now.lastPlayer == Engine::Partner(me);
            const size_t partnerHolds = now.hands[static_cast<size_t>(Engine::Partner(me))].size();
            const bool partnerGoingOut = partners && partnerHolds >= 1 && partnerHolds <= 2;
            for (CandidatePlay& p : BeatingPlays(hand, now.current, now.levelRank))
                if (!partners || p.cards.size() == hand.size() || (p.type != PlayType::Bomb && !partnerGoingOut))
                    AddDistinct(plays, std::move(p));
        }
        for (CandidatePlay& p : plays) {
            // Going out ends the question.
            if (p.cards.size() == hand.size()) {
                st.candidates = 1;
                return p.cards;
            }
            tallies.push_back(Tally{std::move(p)});
        }
    }
    st.candidates = static_cast<int>(tallies.size());
    if (tallies.size() == 1 || budget.work <= 0)
        return tallies.front().play.cards;

    const double workBudget = budget.work;
    size_t held = 0;
    for (const auto& h : now.hands)
        held += h.size();
    const double turnCost = 1.0 + static_cast<double>(held) / HeldCardsPerUnit;
    const auto started = std::chrono::steady_clock::now();
    const auto capAt = started + std::chrono::milliseconds(budget.capMs);
    std::mt19937_64 rng(seed);
    std::vector<size_t> alive(tallies.size());
    for (size_t k = 0; k < alive.size(); ++k)
        alive[k] = k;
    // Halving: the weaker half is dropped each time the survivors have this many samples.
    int nextCut = 6;
    std::vector<CardValue> unseen = seen->unseen;
    Engine::Round sample = now;
    while (st.work < workBudget) {
        // A deal against a clue is drawn again three times in four, a few times at most: the
        // clues make deals likelier, they never rule one out.
        for (int draw = 0; draw < 16; ++draw) {
            std::shuffle(unseen.begin(), unseen.end(), rng);
            size_t next = 0;
            for (int seat = 0; seat < 4; ++seat) {
                if (seat == me)
                    continue;
                auto& h = sample.hands[static_cast<size_t>(seat)];
                const size_t n = now.hands[static_cast<size_t>(seat)].size();
                h.assign(unseen.begin() + static_cast<std::ptrdiff_t>(next),
                         unseen.begin() + static_cast<std::ptrdiff_t>(next + n));
                next += n;
            }
            if (!budget.readPasses)
                break;
            const bool against = std::any_of(seen->clues.begin(), seen->clues.end(), [&](const PassClue& c) {
                return HadPlainBeat(c, sample.hands[static_cast<size_t>(c.seat)], now.levelRank);
            });
            if (!against || rng() % 4 == 0)
                break;
        }
        for (int seat = 0; seat < 4; ++seat)
            if (seat != me)
                Engine::PutInHandOrder(sample.hands[static_cast<size_t>(seat)], now.levelRank);
        for (size_t k : alive) {
            Tally& t = tallies[k];
            Engine::Round s = sample;
            Engine::ApplyTurn(s, t.play.cards, t.play.type);
            const int turns = 1 + PlayOutWithRules(s);
            st.turns += turns;
            st.work += turns * turnCost;
            const Engine::RoundOutcome o = Engine::OutcomeOf(s);
            t.sum += o.SignedLevels(me) + o.SignedScore(me) / StakesPerLevel;
            ++t.samples;
        }
        ++st.samples;
        if (budget.cancel && budget.cancel->load(std::memory_order_relaxed)) {
            st.capped = true;
            break;
        }
        if (budget.capMs > 0 && std::chrono::steady_clock::now() >= capAt) {
            st.capped = true;
            break;
        }
        if (st.samples >= nextCut && alive.size() > 2) {
            std::stable_sort(alive.begin(), alive.end(),
                             [&](size_t a, size_t b) { return tallies[a].Mean() > tallies[b].Mean(); });
            alive.resize(std::max<size_t>(2, alive.size() / 2));
            std::sort(alive.begin(), alive.end());
            nextCut *= 2;
        }
    }
    size_t best = alive.front();
    for (size_t k : alive)
        if (tallies[k].Mean() > tallies[best].Mean())
            best = k;
    return tallies[best].play.cards;
}

}  // namespace Players
