// Where the server keeps accepted games. One interface, two backends: SQLite for one machine
// (nothing to set up) and PostgreSQL for several servers sharing one database. Every statement is
// prepared with bound parameters; a game is committed before add() returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct NewGame {
    std::string player;
    std::string name;
    std::string mode;                // "normal" | "colour"
    std::optional<std::string> day;  // "YYYY-MM-DD" for a daily game
    int64_t seed = 0;                // the seed's 64 bits, as stored
    int64_t score = 0;
    int64_t lines = 0;
    std::string record;  // the record's JSON text, kept to replay it again later
    std::string address;
    int64_t receivedMs = 0;
};

struct AddResult {
    bool stored = false;  // false: the player already has a game of that day
    int64_t id = 0;
    // On the day's board for a daily game, on the all-time board of the mode otherwise.
    int64_t rank = 0;
};

struct BoardEntry {
    int64_t rank = 0;
    int64_t id = 0;
    std::string name;
    int64_t score = 0;
};

struct StoredGame {
    int64_t id = 0;
    std::string player, name, mode;
    std::optional<std::string> day;
    int64_t score = 0;
};

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class GameStore {
  public:
    virtual ~GameStore() = default;
    // Safe to call from many request threads at once.
    virtual AddResult add(const NewGame& game) = 0;
    // Best first; an equal score goes after the one submitted earlier. No day: every game.
    virtual std::vector<BoardEntry> board(const std::optional<std::string>& day,
                                          const std::string& mode, int limit) = 0;
    virtual std::optional<StoredGame> find(int64_t id) = 0;
    virtual std::string describe() const = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Creates or migrates the schema;
// throws StoreError with a line for the log when it cannot.
std::unique_ptr<GameStore> openStore(const std::string& url, int connections);

std::unique_ptr<GameStore> openSqliteStore(const std::string& path);
std::unique_ptr<GameStore> openPostgresStore(const std::string& url, int connections);

}  // namespace server
