#pragma once

namespace zentrel {
const char* version();
}  // namespace zentrel
