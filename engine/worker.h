// Work that runs beside the main thread where there are threads, and inline where there are none
// (the web build, so that a page needs no cross-origin isolation to load).
#pragma once

#include <future>

namespace engine {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

// std::launch::async with threads; otherwise the work runs when its result is first asked for.
inline constexpr std::launch kBeside = kHasThreads ? std::launch::async : std::launch::deferred;

}  // namespace engine
