// The server's proof of a score: the record replayed on the game's own rules.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "server/service.h"

namespace server {

// Refuses a record that uses a power-up: what a player owned is not the server's to know.
Replayed replayRecord(const nlohmann::json& record);
uint64_t seedOfDay(const std::string& day);

}  // namespace server
