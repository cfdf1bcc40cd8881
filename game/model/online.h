// The game's side of the leaderboard server, as plain values: the body a finished game is sent
// as, the games waiting to go, and what the server's answers say. The requests themselves are
// the engine's; this knows nothing of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/model/game_record.h"

namespace model {

// "host:port" or a URL, as a player types it, made a URL with no '/' at its end: http:// when it
// names no scheme. Empty for an address that is blank.
std::string serverUrl(std::string_view address);
std::string gamesUrl(const std::string& server);
std::string boardUrl(const std::string& server, const std::optional<Day>& day, Mode mode,
                     int limit);

// The body of POST /v1/games for a finished game.
std::string submissionBody(const GameRecord& r, const std::string& player, const std::string& name);

// Games waiting to be sent, oldest first, as the profile keeps them: one body a line (a JSON
// text holds no raw newline). The oldest go first when there are too many.
class Outbox {
  public:
    static constexpr size_t kKept = 20;
    static Outbox parse(const std::string& text);
    std::string format() const;
    void push(std::string body);
    void dropFirst();
    bool empty() const { return bodies_.empty(); }
    const std::string& first() const { return bodies_.front(); }
    size_t size() const { return bodies_.size(); }

  private:
    std::vector<std::string> bodies_;
};

enum class SendOutcome {
    Accepted,  // 201: ranked
    Refused,   // the server will never take it (400, 413, 422): sending again would not help
    Later,     // no answer, too many requests, the server's own fault: it waits and goes again
};
SendOutcome outcomeOf(int status);

struct Ranked {
    int64_t id = 0;
    int64_t score = 0;
    int64_t rank = 0;
};
std::optional<Ranked> readRanked(std::string_view body);

struct BoardRow {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    bool operator==(const BoardRow&) const = default;
};
std::optional<std::vector<BoardRow>> readBoard(std::string_view body);
// The reason a refusal gives ({"error": ...}); empty when it gives none.
std::string readError(std::string_view body);

}  // namespace model
