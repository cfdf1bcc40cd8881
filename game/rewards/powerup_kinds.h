// The three power-ups as data: their names, profile keys, labels, pictures and events.
#pragma once

#include <array>
#include <string>

#include "game/model/profile.h"

namespace powerups {

// Counts are kept within this, whatever the store holds.
constexpr int kMaxCount = model::kMaxPowerupCount;

struct Kind {
    const char* name;            // as MainSingleton::currentPow names it
    model::ProfileKey countKey;  // its count in the profile
    const char* countLabel;      // the label with the count on its button
    const char* icon;            // sprite
    const char* offerText;       // on the offer screen
    int themeEntry;              // its colour in the theme
    const char* usedEvent;       // raised after a use
    const char* rewardEvent;     // raised when a video grants one
};
const std::array<Kind, 3>& kinds();
// nullptr for a name that is no power-up.
const Kind* byName(const std::string& name);

// The stored count, clamped to 0..kMaxCount; written back clamped. Neither flushes.
int storedCount(const Kind& k);
void storeCount(const Kind& k, int count);

// A best score as the main menu shows it: whole points as a plain integer.
std::string scoreText(float v);

}  // namespace powerups
