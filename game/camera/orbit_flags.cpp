/*
 * Plain shared values where the last write stands, plus a frame stamp that expires by itself when
 * the frame count moves on.
 */
#include "game/camera/orbit_flags.h"

#include <cstdint>

#include "engine/class_wide.h"
#include "engine/time.h"

namespace camera_link {

namespace {
engine::ClassWide<bool> flipped{false};
engine::ClassWide<bool> steered{false};
// Starting at -1 keeps frame 0 from matching before anything is noted.
engine::ClassWide<int64_t> backTakenAt{-1};
}  // namespace

void setPieceSteered(bool on) {
    steered = on;
}
bool pieceSteered() {
    return steered;
}
void noteBackTaken() {
    backTakenAt = engine::time().frameCount;
}
bool backTakenThisFrame() {
    return backTakenAt.get() == engine::time().frameCount;
}

bool upsideDown() {
    return flipped;
}
void setUpsideDown(bool f) {
    flipped = f;
}

}  // namespace camera_link
