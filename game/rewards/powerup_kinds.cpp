/*
 * Holds the fixed table of power-ups, finds entries by name, passes their counts to and from the
 * profile, and turns scores into text.
 */
#include "game/rewards/powerup_kinds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/i18n.h"
#include "game/core/profile_store.h"

namespace powerups {

// The table lives until the program exits, so pointers from byName() stay valid. MainSingleton
// sends an entry's position as an event value, so reordering the entries changes what listeners
// receive.
const std::array<Kind, 3>& kinds() {
    static const std::array<Kind, 3> k = {{
        {"hammer", model::ProfileKey::HammerUse, "lblHammerLeft", "Powerup-Destroy",
         N_("Destroy a single cube"), 0, "powerup_hammer_used", "ad_rewarded_hammer"},
        {"change", model::ProfileKey::ChangeUse, "lblChangeLeft", "Powerup-Shapes",
         N_("Change current shapes"), 2, "powerup_change_used", "ad_rewarded_change"},
        // It lasts 10 cleared lines, whatever older texts said.
        {"double", model::ProfileKey::DoubleUse, "lblDoubleLeft", "Powerup-DoubleCoin",
         N_("Double points for 10 lines"), 4, "powerup_double_used", "ad_rewarded_double"},
    }};
    return k;
}

const Kind* byName(const std::string& name) {
    for (const Kind& k : kinds())
        if (name == k.name) return &k;
    return nullptr;
}

int storedCount(const Kind& k) {
    return game::profile().powerups(k.countKey);
}

void storeCount(const Kind& k, int count) {
    game::setProfile(k.countKey, count);
}

std::string scoreText(float v) {
    // Scores are whole points: "1234", never "1234.0" nor "1.234e+03".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15f)
        return std::to_string(static_cast<long long>(v));
    // Otherwise the fewest digits that read back as the same float.
    char buf[32];
    // Nine significant digits tell any two floats apart, so a finite value matches by then: 2.75
    // fails as "3" and "2.8" and stops at "2.75". NaN equals nothing and runs all nine rounds.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace powerups
