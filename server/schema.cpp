#include "server/schema.h"

namespace server {

const std::vector<std::string>& migrations(Dialect d) {
    // A player's daily game is unique per day: the index both enforces the first try and lets two
    // servers race for it safely.
    static const std::string tail =
        "CREATE INDEX games_board ON games (day, mode, score);"
        "CREATE INDEX games_mode_score ON games (mode, score);"
        "CREATE UNIQUE INDEX games_daily_once ON games (day, player) WHERE day IS NOT NULL;";
    static const std::vector<std::string> sqlite = {
        "CREATE TABLE games (id INTEGER PRIMARY KEY AUTOINCREMENT, player TEXT NOT NULL,"
        " name TEXT NOT NULL, mode TEXT NOT NULL, day TEXT, seed INTEGER NOT NULL,"
        " score INTEGER NOT NULL, lines INTEGER NOT NULL, record TEXT NOT NULL,"
        " address TEXT NOT NULL, received_ms INTEGER NOT NULL);" +
            tail,
    };
    static const std::vector<std::string> postgres = {
        "CREATE TABLE games (id BIGSERIAL PRIMARY KEY, player TEXT NOT NULL,"
        " name TEXT NOT NULL, mode TEXT NOT NULL, day TEXT, seed BIGINT NOT NULL,"
        " score BIGINT NOT NULL, lines BIGINT NOT NULL, record TEXT NOT NULL,"
        " address TEXT NOT NULL, received_ms BIGINT NOT NULL);" +
            tail,
    };
    return d == Dialect::Sqlite ? sqlite : postgres;
}

}  // namespace server
