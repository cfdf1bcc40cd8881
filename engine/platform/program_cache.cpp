/*
 * Keeps linked shader programs in checksummed files named by a 64-bit key, and gives one back when
 * it still matches that key. The key comes from programKey, which hashes the driver and the
 * sources together. ProgramCache::store wraps a binary with encodeProgramBinary and moves it into
 * place, while load reads the file whole and lets decodeProgramBinary judge it, so the two
 * functions have to agree on the header's byte offsets. An empty directory turns load and store
 * into refusals that touch no disk.
 */
#include "engine/platform/program_cache.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/log.h"

namespace engine::platform {

namespace {

constexpr std::array<uint8_t, 4> kMagic = {'Z', 'P', 'R', 'G'};
// Raise this with any change to the header's order or widths: decodeProgramBinary refuses other
// numbers, so older files count as missing instead of being misread.
constexpr uint32_t kLayout = 1;
// magic, layout, key, format, length, checksum
constexpr size_t kHeader = 4 + 4 + 8 + 4 + 4 + 8;
// Real programs take a few kB; a longer file is not one of ours.
constexpr size_t kLargest = size_t{16} << 20;

// FNV-1a in 64 bits. Passing an earlier result as h continues that hash, which lets programKey run
// over several pieces without joining them. With n of 0 it returns h and reads nothing.
uint64_t fnv1a(const uint8_t* p, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Writes the low byte first whatever the machine's own order, so a uint32_t of 1 becomes 01 00 00
// 00.
template <class T>
void put(std::vector<uint8_t>& out, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

template <class T>
T get(const uint8_t* p) {
    T v = 0;
    // The byte is widened to T before the shift; as a plain int it could not move the 56 bits a
    // uint64_t's top byte needs.
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(p[i]) << (8 * i);
    return v;
}

}  // namespace

uint64_t programKey(const std::string& driver, const std::string& sources) {
    const auto* d = reinterpret_cast<const uint8_t*>(driver.data());
    const auto* s = reinterpret_cast<const uint8_t*>(sources.data());
    const uint8_t gap = 0;  // "ab"+"c" and "a"+"bc" stay apart
    // Reads from the inside out: driver, zero byte, sources, with each result seeding the next
    // hash.
    return fnv1a(s, sources.size(), fnv1a(&gap, 1, fnv1a(d, driver.size())));
}

std::vector<uint8_t> encodeProgramBinary(uint64_t key, const ProgramBinary& binary) {
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    out.reserve(kHeader + binary.bytes.size());
    put(out, kLayout);
    put(out, key);
    put(out, binary.format);
    // The length fits 32 bits for store, which refuses more than kLargest (16 MiB); other callers
    // must keep to that range themselves.
    put(out, static_cast<uint32_t>(binary.bytes.size()));
    put(out, fnv1a(binary.bytes.data(), binary.bytes.size()));
    out.insert(out.end(), binary.bytes.begin(), binary.bytes.end());
    return out;
}

std::optional<ProgramBinary> decodeProgramBinary(uint64_t key, const std::vector<uint8_t>& file) {
    // The lower bound is tested first, because the unsigned subtraction would wrap for a file
    // shorter than the header.
    if (file.size() < kHeader || file.size() - kHeader > kLargest) return std::nullopt;
    // Offsets: magic 0, layout 4, key 8, format 16, length 20, checksum 24, and the binary from 32
    // on.
    const uint8_t* p = file.data();
    if (std::memcmp(p, kMagic.data(), kMagic.size()) != 0) return std::nullopt;
    if (get<uint32_t>(p + 4) != kLayout || get<uint64_t>(p + 8) != key) return std::nullopt;
    const uint32_t length = get<uint32_t>(p + 20);
    // The length must account for the whole file: one of 1032 bytes has to say 1000.
    if (length == 0 || length != file.size() - kHeader) return std::nullopt;
    if (get<uint64_t>(p + 24) != fnv1a(p + kHeader, length)) return std::nullopt;
    ProgramBinary b;
    b.format = get<uint32_t>(p + 16);
    b.bytes.assign(p + kHeader, p + kHeader + length);
    return b;
}

std::filesystem::path ProgramCache::fileFor(uint64_t key) const {
    char name[32];
    // Padded to sixteen hex digits, so key 255 gives 00000000000000ff.bin.
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(key));
    return dir_ / name;
}

std::optional<ProgramBinary> ProgramCache::load(uint64_t key) const {
    if (!enabled()) return std::nullopt;
    // Opened at its end so that tellg gives the size, which is checked before memory is taken for
    // it.
    std::ifstream in(fileFor(key), std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<size_t>(size) > kHeader + kLargest) return std::nullopt;
    std::vector<uint8_t> file(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), size)) return std::nullopt;
    return decodeProgramBinary(key, file);
}

bool ProgramCache::store(uint64_t key, const ProgramBinary& binary) {
    // An empty binary is refused here because decodeProgramBinary would reject its zero length
    // anyway.
    if (!enabled() || binary.bytes.empty() || binary.bytes.size() > kLargest) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const std::filesystem::path to = fileFor(key);
    // Named for this process: two games starting at once each write their own.
    std::filesystem::path part = to;
    part += "." + std::to_string(::getpid()) + ".part";
    bool ok = !ec;
    if (ok) {
        const std::vector<uint8_t> bytes = encodeProgramBinary(key, binary);
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        ok = out && out.write(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a disk that fills up at the last moment shows
        // in fail() before the rename.
        out.close();
        ok = ok && !out.fail();
    }
    if (ok) std::filesystem::rename(part, to, ec);
    if (!ok || ec) {
        // This overwrites the first error in ec, which no longer matters: the result is false from
        // here on.
        std::filesystem::remove(part, ec);
        if (!loggedFailure_) {
            loggedFailure_ = true;
            log("RENDER: can't keep shader builds in " + dir_.string() +
                "; they are compiled at each start");
        }
        return false;
    }
    return true;
}

std::filesystem::path defaultProgramCacheDirectory() {
    // Relative XDG paths are invalid and must be ignored.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // An unset, empty or relative value falls through to HOME, and failing that to an empty path,
    // which leaves a ProgramCache disabled.
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "zentrel/shaders";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".cache/zentrel/shaders";
    return {};
}

}  // namespace engine::platform
