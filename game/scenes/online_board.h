// The leaderboard server's part of the game-over screen: the question asked once, then the
// game's rank and the top ten of its board (the day's for a daily game).
#pragma once

#include "engine/object.h"

namespace online_board {
// Builds it on the game-over screen `over`, hidden while there is nothing to show.
void build(engine::GameObject& over);
}  // namespace online_board
