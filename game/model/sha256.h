// SHA-256, for the daily seed: every build (desktop, browser, server) must derive the same
// number from the same day, so the digest is written here rather than taken from a library.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace model {

using Digest = std::array<uint8_t, 32>;

Digest sha256(std::string_view bytes);

}  // namespace model
