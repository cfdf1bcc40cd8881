// Reading a game's record back from its JSON, for whoever receives records from outside (the
// leaderboard server, the tests): every field is checked, every size bounded, and a record
// that does not hold says which field is wrong. Writing is the model's (recordToJson).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "game/model/game_record.h"

namespace record_json {

// Far beyond any real game (a game of 150 drops is long), small enough to replay at once.
constexpr size_t kMaxMoves = 20000;
constexpr size_t kMaxCellsPerDrop = 25;
constexpr int kMaxOwned = 1000000;
constexpr int kMaxScore = 1000000000;

struct Parsed {
    std::optional<model::GameRecord> record;
    std::string error;  // names the field at fault; empty when record is set
};

// From the text of one JSON object.
Parsed parseRecord(std::string_view text);
// From a value already parsed (a record inside a larger body).
Parsed recordFromJson(const nlohmann::json& value);

}  // namespace record_json
