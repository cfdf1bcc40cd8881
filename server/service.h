// What each endpoint answers, apart from HTTP: the server's main hands these a body and an address
// and sends back the status and JSON they return, so the rules are tested without a socket.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/rate_limit.h"
#include "server/storage.h"

namespace server {

// What replaying a record gives; error names the first illegal move or the mismatch.
struct Replayed {
    std::optional<std::string> error;
    int64_t score = 0;
    int64_t lines = 0;
};

struct ServiceDeps {
    GameStore* store = nullptr;
    // Replays a record on the model; says so when it uses a power-up.
    std::function<Replayed(const nlohmann::json& record)> replay;
    std::function<uint64_t(const std::string& day)> dailySeed;
    std::function<int64_t()> nowMs;  // the wall clock, UTC
};

struct Limits {
    // High enough that a load of 2,000 games from one address in a few seconds passes: the
    // limits are there against floods, not against busy players.
    int gamesPerPlayerMinute = 6000;
    int requestsPerAddressMinute = 20000;
};

struct Reply {
    int status = 200;
    nlohmann::json body;
    int retryAfter = 0;   // seconds, for a 429
    double replayMs = 0;  // what proving the score took, for the log
};

class Service {
  public:
    Service(ServiceDeps deps, Limits limits);

    // Every request passes here first: nullopt to go on, or the 429 to send.
    std::optional<Reply> admit(const std::string& address);

    Reply health() const;
    Reply daily() const;
    Reply submit(const std::string& body, const std::string& address);
    Reply leaderboard(const std::optional<std::string>& day, const std::optional<std::string>& mode,
                      const std::optional<std::string>& limit);
    Reply game(const std::string& id);

  private:
    std::string today() const;

    ServiceDeps deps_;
    RateLimit perPlayer_;
    RateLimit perAddress_;
};

// "YYYY-MM-DD" of a real calendar day.
bool isDay(const std::string& s);
std::string dayOf(int64_t unixMs);
// 1-20 characters of valid UTF-8, none a control character, not all spaces.
bool isName(const std::string& s);

inline constexpr size_t kMaxBody = 256 * 1024;
inline constexpr int kMaxBoard = 100;

}  // namespace server
