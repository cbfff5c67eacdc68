#pragma once
// The rule player: lead the lowest group (a run or a triple with a low card beside it where it
// can), follow with the lowest play that beats, keep bombs for when they matter, leave a
// partner's play alone, and give no single to an opponent on its last card. It is the level-1
// computer player and the player in every seat of the searching player's playouts.
#include <span>
#include <vector>

#include "engine/Round.h"
#include "rules/CardTypes.h"
#include "rules/Compare.h"

namespace Players {

// What the rule player looks at.
struct RuleView {
    std::span<const CardValue> hand;            // in hand order (highest first)
    const Rules::CurrentPlayRecord* current{};  // type Illegal: it leads
    int levelRank = 3;
    bool currentByPartner = false;  // the play to beat is the partner's
    int currentPlayerCards = 0;     // cards still held by whoever made the play to beat
    int fewestOpponentCards = 0;    // fewest cards among opponents still playing; 0 if none
};

// The view of the round's seat `seat`. The round must outlive it.
RuleView RuleViewOf(const Engine::Round& round, int seat);

struct CandidatePlay {
    std::vector<CardValue> cards;  // in hand order
    Rules::PlayType type = Rules::PlayType::Illegal;
};

// Every play of the hand the follow hint proposes that beats the current one: each shape's
// own plays from the lowest, then the bombs.
std::vector<CandidatePlay> BeatingPlays(std::span<const CardValue> hand, const Rules::CurrentPlayRecord& current,
                                        int levelRank);

// The cards to play, in hand order; empty means pass. Never empty when leading.
std::vector<CardValue> ChooseRulePlay(const RuleView& view);

}  // namespace Players
