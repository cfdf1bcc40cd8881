#include "engine/time.h"

namespace engine {
Time& time() {
    static Time t;
    return t;
}
}  // namespace engine
