/*
 * Drives a round forward, letting the rule player choose for each seat in turn, until the round
 * ends, no seat has the turn, or maxTurns is reached.
 */
#include "players/Playout.h"

#include "players/RulePlayer.h"
#include "rules/Classify.h"

namespace Players {

int PlayOutWithRules(Engine::Round& round, int maxTurns)
{
    int turns = 0;
    while (!round.over && round.turn >= 0 && turns < maxTurns) {
        const std::vector<CardValue> cards = ChooseRulePlay(RuleViewOf(round, round.turn));
        // An empty choice is a pass, applied with type Illegal.
        const Rules::PlayType type =
            cards.empty() ? Rules::PlayType::Illegal : Rules::ClassifyPlay(cards, round.levelRank);
        Engine::ApplyTurn(round, cards, type);
        ++turns;
    }
    return turns;
}

}  // namespace Players
