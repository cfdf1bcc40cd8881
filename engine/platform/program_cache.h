// Linked shader programs kept between runs. A program made from its binary never wakes the GLSL
// compiler, which on Mesa's software driver holds about 6 MB for the rest of the run once used,
// and it is ready sooner. A kept file is only a hint: whatever is wrong with it, the program is
// compiled from its sources again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::platform {

struct ProgramBinary {
    uint32_t format = 0;  // the driver's name for its binary layout
    std::vector<uint8_t> bytes;
};

// A program's sources under one driver (its vendor, renderer and version strings), hashed.
uint64_t programKey(const std::string& driver, const std::string& sources);

// A file's contents for the binary under `key`, and back: nullopt when the file is not one, is
// cut short or too long, was written for another key, or its bytes changed.
std::vector<uint8_t> encodeProgramBinary(uint64_t key, const ProgramBinary& binary);
std::optional<ProgramBinary> decodeProgramBinary(uint64_t key, const std::vector<uint8_t>& file);

// One file a program, in a folder of its own; no folder keeps nothing.
class ProgramCache {
  public:
    explicit ProgramCache(std::filesystem::path dir = {}) : dir_(std::move(dir)) {}
    bool enabled() const { return !dir_.empty(); }
    std::filesystem::path fileFor(uint64_t key) const;
    std::optional<ProgramBinary> load(uint64_t key) const;
    // Written beside its place and renamed into it, so that a run killed meanwhile leaves no
    // torn file under the key. False, logged once, when the folder can't take it.
    bool store(uint64_t key, const ProgramBinary& binary);

  private:
    std::filesystem::path dir_;
    bool loggedFailure_ = false;
};

// $XDG_CACHE_HOME/zentrel/shaders, else ~/.cache/zentrel/shaders; empty when neither is known.
std::filesystem::path defaultProgramCacheDirectory();

}  // namespace engine::platform
