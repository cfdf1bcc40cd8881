// The server's tables and statements, one text for both backends where SQL allows: parameters are
// $1, $2, ... in the order they first appear, which SQLite reads as named parameters of that order.
#pragma once

#include <string>
#include <vector>

namespace server {

enum class Dialect { Sqlite, Postgres };

// Step v takes the schema from version v to v + 1. Steps are append-only: a shipped one never
// changes, a new column or index is a new step.
const std::vector<std::string>& migrations(Dialect d);

inline constexpr const char* kInsertGame =
    "INSERT INTO games (player, name, mode, day, seed, score, lines, record, address, received_ms)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT DO NOTHING RETURNING id";

// Ranks count what is ahead: a better score, or the same one submitted earlier.
inline constexpr const char* kRankOnDay =
    "SELECT count(*) FROM games WHERE day = $1 AND mode = $2"
    " AND (score > $3 OR (score = $4 AND id < $5))";
inline constexpr const char* kRankAllTime =
    "SELECT count(*) FROM games WHERE mode = $1 AND (score > $2 OR (score = $3 AND id < $4))";

inline constexpr const char* kBoardOfDay =
    "SELECT id, name, score FROM games WHERE day = $1 AND mode = $2"
    " ORDER BY score DESC, id ASC LIMIT $3";
inline constexpr const char* kBoardAllTime =
    "SELECT id, name, score FROM games WHERE mode = $1 ORDER BY score DESC, id ASC LIMIT $2";

inline constexpr const char* kFindGame =
    "SELECT id, player, name, mode, day, score FROM games WHERE id = $1";

}  // namespace server
