/*
 * Sets up a daily game: settles the day, makes sure a player id is stored, records the try in the
 * profile, flushes the store and passes the game on as the next daily.
 */
#include "game/core/daily_puzzle.h"

#include <random>

#include "engine/clock.h"
#include "engine/engine.h"
#include "game/core/profile_store.h"
#include "game/model/daily.h"

namespace game {

model::Day today() {
    return model::dayOf(engine::Engine::current().clock().calendar());
}

std::string playerId() {
    const std::string& id = profile().getString(model::ProfileKey::PlayerId);
    // An id of any other length, empty included, is replaced by a new one.
    if (id.size() == 32) return id;
    // Apart from the game's seeded streams: two players must never share an id.
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string made;
    while (made.size() < 32) {
        const uint32_t v = rd();
        // Lowest four bits first: 0x1234abcd adds "dcba4321", so four draws fill 32 characters.
        for (int i = 0; i < 8; ++i) made += kHex[(v >> (4 * i)) & 15];
    }
    setProfile(model::ProfileKey::PlayerId, made);
    return made;
}

DailyGame prepareDaily(std::optional<model::Day> day) {
    const model::Day d = day ? *day : today();
    playerId();
    // Read before the try is recorded below, which takes this result as input.
    DailyGame g{d, model::dailyScoredTryLeft(profile(), d)};
    changeProfile([&](model::Profile& p) { return model::beginDailyTry(p, d, g.scored); });
    flushStore();
    setNextDaily(g);
    return g;
}

}  // namespace game
