// Starting the daily puzzle: the day (UTC, on the game's calendar), whether this try is the
// day's scored one, and the player's id, made once.
#pragma once

#include <optional>
#include <string>

#include "game/core/game_record_keeper.h"

namespace game {

// Today, UTC, by the game's calendar (a script's clock moves it).
model::Day today();

// The player's id: 32 random hex digits, made on first use and kept in the profile.
std::string playerId();

// The next game is the daily puzzle of `day` (today when none): the first try of the day is
// marked at once as its scored one; later ones are practice.
DailyGame prepareDaily(std::optional<model::Day> day = std::nullopt);

}  // namespace game
