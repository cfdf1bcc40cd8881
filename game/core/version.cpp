/*
 * Hands out the version text fixed at build time.
 */
#include "game/core/version.h"

namespace zentrel {
const char* version() {
    return ZENTREL_VERSION;
}
}  // namespace zentrel
