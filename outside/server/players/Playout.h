#pragma once
// A round played out to its end from any position with the rule player in every seat: what
// the searching player runs thousands of times a decision.
#include "engine/Round.h"

namespace Players {

// Plays the round to its end; returns the turns taken (at most maxTurns).
int PlayOutWithRules(Engine::Round& round, int maxTurns = 400);

}  // namespace Players
