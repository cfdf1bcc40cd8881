// A folder of this fuzzing process's own, emptied before every run. On /dev/shm where there is
// one: the store syncs every commit, and a disk would make that the whole cost of a run.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::filesystem::path& fuzzDir() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "zentrel-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        const fs::path made = pattern;
        // Gone again when the process ends the ordinary way.
        static struct Remover {
            fs::path p;
            ~Remover() {
                std::error_code ec;
                fs::remove_all(p, ec);
            }
        } remover{made};
        return made;
    }();
    return dir;
}

inline void emptyFuzzDir() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fuzzDir(), ec))
        std::filesystem::remove_all(e.path(), ec);
}
