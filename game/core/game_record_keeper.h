// The record of the game in progress: its seed and deal, each move as it is made, kept with the
// saved game so a resumed game goes on being recorded, and handed at its end to whoever writes
// records down (the app, which knows the data folder).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/model/game_record.h"
#include "game/model/saved_game.h"
#include "game/model/session.h"

namespace game {

// The deal of the game in progress: every offer comes from it, and nothing else draws from it.
model::DealStream& deal();

// The seed of the next game that begins, used once (the run's --seed gives the first game its
// own); later games draw theirs from the run's random source.
void setNextGameSeed(uint64_t seed);
// A daily game: its day, and whether it is that day's scored try (or practice).
struct DailyGame {
    model::Day day;
    bool scored = false;
};
// The next game that begins is this daily one: a new normal game of the day's seed, beside
// (never instead of) the saved normal game.
void setNextDaily(std::optional<DailyGame> daily);
const std::optional<DailyGame>& nextDaily();
// The game in progress is a daily one.
const std::optional<DailyGame>& dailyGame();
// A new scene: the game that was in progress is over for good (the next daily stays).
void forgetDailyGame();
// Its line to share, once it is over; empty before.
std::string& dailyResultLine();

// The game begins: a new one is dealt from its seed; a resumed one takes its record and deal
// back from the saved game when they lead to it, and is otherwise not recorded.
void beginRecord(model::Session& s, bool resumed, bool offersRestored, model::Owned owned,
                 model::KeyValues& keys);
// The game in progress, none when it is not recorded.
const std::optional<model::GameRecord>& gameRecord();
void recordMove(model::Move m);
void recordLines(int n);
// Written beside the saved game, in the same commit.
void storeRecord(model::Mode mode, model::KeyValues& keys);

// The game ended: its record is finished and handed to the sink, once.
void finishRecord(model::GameEnd end, float score);
using RecordSink = std::function<void(const model::GameRecord&)>;
void setRecordSink(RecordSink sink);

}  // namespace game
