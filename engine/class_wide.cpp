/*
 * Collects reset actions in a list built on first use, so statics constructed in any file can
 * register.
 */
#include "engine/class_wide.h"

#include <vector>

namespace engine {
namespace {
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
}  // namespace

void registerClassWideReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

void resetAllClassWide() {
    for (auto& r : resets()) r();
}

}  // namespace engine
