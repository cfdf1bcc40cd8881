/*
 * Checks that compiled GL programs kept on disk come back whole or are refused, from the byte
 * format up to a window that starts again. Encoding, decoding and the making of keys are tested on
 * bytes alone, then a cache stores and loads real files in a scratch folder. The last fixture
 * opens one window several times over the same scene and the same folder. Its order matters: the
 * first opening fills the folder, the second must reuse the files, and the third must replace
 * those that were damaged in between.
 */
#include "engine/platform/program_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/sprites.h"
#include "tests/platform/gl_test_support.h"
#include "tests/temp_dir.h"

using namespace engine;
using namespace engine::platform;
namespace fs = std::filesystem;

namespace {

// The tests assert that path() isn't empty before they use it: names joined to an empty path would
// be relative, and the files would land in the working directory.
struct Scratch : testing_support::TempDir {
    Scratch() : TempDir("zentrel-programs") {}
};

// A file that can't be opened reads as an empty vector, which decodeProgramBinary refuses like
// other damage, so callers need no separate check.
std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating rewrites an existing file in place and so keeps its inode. The restart test relies on
// this: damage done here leaves the inode alone, and a changed one must come from the cache.
void writeAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Thirteen bytes is not a multiple of 4 or 8, so a format that padded the program or rounded its
// length would fail the round trip.
const ProgramBinary kBinary{0x8741, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
constexpr uint64_t kKey = 0x1234'5678'9abc'def0ull;

TEST(ProgramBinaryFile, RoundTripsAndRefusesEveryDamagedFile) {
    const std::vector<uint8_t> good = encodeProgramBinary(kKey, kBinary);
    const auto back = decodeProgramBinary(kKey, good);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format, kBinary.format);
    EXPECT_EQ(back->bytes, kBinary.bytes);

    struct Damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // What is left after taking off the 13 program bytes is the header, so the two cuts that use
    // this length fall just inside it and exactly at its end.
    const size_t header = good.size() - kBinary.bytes.size();
    const Damage damages[] = {
        {"empty", [](auto& f) { f.clear(); }},
        {"cut inside the header", [&](auto& f) { f.resize(header - 1); }},
        {"header alone", [&](auto& f) { f.resize(header); }},
        {"cut inside the program", [](auto& f) { f.pop_back(); }},
        {"longer than it says", [](auto& f) { f.push_back(0); }},
        {"another file's magic", [](auto& f) { f[0] = 'X'; }},
        {"another layout", [](auto& f) { f[4] ^= 1; }},
        {"another key", [](auto& f) { f[8] ^= 1; }},
        {"a changed program byte", [](auto& f) { f.back() ^= 0x40; }},
        {"a changed checksum", [](auto& f) { f[24] ^= 1; }},
    };
    // Each case damages a new copy of the good bytes, so a refusal is due to that one change and
    // not to an earlier one.
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> f = good;
        d.apply(f);
        EXPECT_FALSE(decodeProgramBinary(kKey, f));
    }
    // Here the bytes are intact and only the key asked for differs, the reverse of the case above
    // that flips a key byte in the file.
    EXPECT_FALSE(decodeProgramBinary(kKey + 1, good)) << "read under another program's key";
    EXPECT_FALSE(decodeProgramBinary(kKey, encodeProgramBinary(kKey, {kBinary.format, {}})))
        << "an empty program";
}

TEST(ProgramBinaryFile, KeyTellsDriversAndSourcesApart) {
    const uint64_t k = programKey("Mesa\nllvmpipe\n4.5", "void main(){}");
    EXPECT_EQ(k, programKey("Mesa\nllvmpipe\n4.5", "void main(){}"));
    EXPECT_NE(k, programKey("Mesa\nllvmpipe\n4.6", "void main(){}")) << "a driver update";
    EXPECT_NE(k, programKey("Mesa\nllvmpipe\n4.5", "void main(){ }"));
    // Both pairs join to "abc". The key must therefore take in where the first text ends, or
    // different pairs of driver and source could share one build.
    EXPECT_NE(programKey("ab", "c"), programKey("a", "bc"));
}

TEST(ProgramCache, KeepsWhatItStoresWholeAndLogsAFolderItCannotUseOnce) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    // A cache made without a folder is switched off: storing and loading report failure and do
    // nothing worse.
    ProgramCache off;
    EXPECT_FALSE(off.store(kKey, kBinary));
    EXPECT_FALSE(off.load(kKey));

    // Neither "deep" nor "shaders" exists yet. Loading must treat that as nothing found, and
    // storing must create both levels.
    ProgramCache cache(scratch.path() / "deep" / "shaders");
    EXPECT_FALSE(cache.load(kKey)) << "nothing kept yet";
    ASSERT_TRUE(cache.store(kKey, kBinary));
    const auto back = cache.load(kKey);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytes, kBinary.bytes);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch.path() / "deep" / "shaders"))
        names.push_back(e.path().filename().string());
    // Comparing the whole list, not just looking for the file, catches a temporary file left
    // behind by store.
    EXPECT_EQ(names, std::vector<std::string>{cache.fileFor(kKey).filename().string()})
        << "no part-written file is left beside it";

    // These four bytes end before the place where the key is kept, so load has to check the length
    // before it reads any field.
    writeAll(cache.fileFor(kKey), {'n', 'o', 'p', 'e'});
    EXPECT_FALSE(cache.load(kKey)) << "a file someone else wrote there";

    // A folder that can't be made: under a plain file.
    writeAll(scratch.path() / "file", {1});
    // A folder can't be made below a plain file whoever runs the test, while one blocked by
    // permissions would still open for a superuser.
    ProgramCache blocked(scratch.path() / "file" / "shaders");
    clearLog();
    EXPECT_FALSE(blocked.store(kKey, kBinary));
    // The second failure is for another key, so the single log line counts per cache and not per
    // program.
    EXPECT_FALSE(blocked.store(kKey + 1, kBinary));
    int logged = 0;
    // rfind with position 0 can match only at the start of the line, and the comparison adds 1 or
    // 0 to the count.
    for (const auto& l : logLines()) logged += l.rfind("RENDER: can't keep shader builds", 0) == 0;
    EXPECT_EQ(logged, 1);
}

// A window whose renderer keeps its programs in a scratch folder, opened again at will.
class KeptShaderBuilds : public ::testing::TestWithParam<bool> {
  protected:
    // A failed ASSERT leaves only this helper and not the test that called it, so callers wrap it
    // in ASSERT_NO_FATAL_FAILURE. Each opening uses the same folder, which is how the next one
    // finds the kept builds.
    void open() {
        zentrel_test::useHeadlessDevices();
        WindowOptions o;
        o.vsync = false;
        o.gles = GetParam();
        o.programCache = scratch.path() / "shaders";
        ASSERT_TRUE(platform.open(o)) << "no offscreen GL context";
    }

    // Every kind of program: sprites, text, solid UI, opaque and see-through cubes.
    void buildScene() {
        GameObject& camObject = createObject("Main Camera");
        camObject.tag = "MainCamera";
        camObject.transform().setPosition({0, 0, -10});
        camObject.addComponent<Camera>().backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
        for (int i = 0; i < 2; ++i) {
            GameObject& cube = createObject("cube" + std::to_string(i));
            cube.transform().setPosition({i * 2.5f - 1.25f, 0, 0});
            auto& mr = cube.addComponent<MeshRenderer>();
            // Cube 0 stands at x = -1.25 with alpha 1.0 and cube 1 at x = 1.25 with alpha 0.4.
            // Only the second is marked translucent, so both kinds of cube get drawn.
            mr.material().color = {0.9f, 0.3f * i, 0.2f, i ? 0.4f : 1.0f};
            mr.translucent = i == 1;
        }
        GameObject& label = createObject("label");
        label.layer = kUiLayer;
        label.transform().setPosition({0, 600, 0});
        auto& l = label.addComponent<Label>();
        l.text = "Zentrel 42";
        l.fontSize = 90;
        l.width = 600;
        l.height = 150;
        registerSprite("test.tile", Image(8, 8, {0.5f, 1.0f, 0.8f, 1.0f}));
        GameObject& sprite = createObject("sprite");
        sprite.layer = kUiLayer;
        sprite.transform().setPosition({0, -600, 0});
        auto& s = sprite.addComponent<Sprite>();
        s.spriteName = "test.tile";
        s.width = s.height = 200;
    }

    Image frame() {
        h.frames(1);
        platform.present();
        return platform.renderer()->capture();
    }

    // Maps each file name to its inode, which stays the same while a file is left alone or
    // rewritten in place and differs once another file takes its name. With the error code passed
    // in, a folder that doesn't exist gives an empty map instead of an exception.
    std::map<std::string, ino_t> files() const {
        std::map<std::string, ino_t> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(scratch.path() / "shaders", ec)) {
            struct stat st {};
            if (stat(e.path().c_str(), &st) == 0) out[e.path().filename().string()] = st.st_ino;
        }
        return out;
    }

    // Members are destroyed in reverse order, so the window goes first, then the engine, and the
    // folder last, after its users.
    Scratch scratch;
    engine::Harness h;
    SdlPlatform platform;
};

// A later start takes the kept builds as they are (the files stay untouched) and draws the same
// picture; builds damaged since, or for another driver, are compiled again and kept anew.
TEST_P(KeptShaderBuilds, ALaterStartTakesThemAndRebuildsDamagedOnes) {
    ASSERT_FALSE(scratch.path().empty());
    // The scene belongs to the engine and not to the window, so it is built once and outlives each
    // close. All three openings draw the same objects and their pictures can be compared byte for
    // byte.
    buildScene();
    ASSERT_NO_FATAL_FAILURE(open());
    const Image first = frame();
    platform.close();
    const auto kept = files();
    ASSERT_GE(kept.size(), 3u) << "each program drawn is kept";

    ASSERT_NO_FATAL_FAILURE(open());
    const Image again = frame();
    platform.close();
    EXPECT_EQ(again.rgba, first.rgba);
    EXPECT_EQ(files(), kept) << "taken as kept, not compiled and written again";

    for (const auto& [name, inode] : kept) {
        const fs::path p = scratch.path() / "shaders" / name;
        std::vector<uint8_t> bytes = readAll(p);
        // The header comes first, so the last byte belongs to the program itself. XOR with a
        // nonzero value is sure to change it, and the stored checksum no longer fits.
        bytes.back() ^= 0x5a;
        writeAll(p, bytes);
    }
    ASSERT_NO_FATAL_FAILURE(open());
    const Image rebuilt = frame();
    platform.close();
    EXPECT_EQ(rebuilt.rgba, first.rgba);
    const auto now = files();
    ASSERT_EQ(now.size(), kept.size());
    for (const auto& [name, inode] : now) {
        SCOPED_TRACE(name);
        EXPECT_NE(inode, kept.at(name)) << "written again";
        // A 64-bit key takes 16 hex digits, and the file name starts with them, so the key can be
        // read back from the name to decode the new file.
        const uint64_t key = std::stoull(name.substr(0, 16), nullptr, 16);
        EXPECT_TRUE(decodeProgramBinary(key, readAll(scratch.path() / "shaders" / name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, KeptShaderBuilds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GlEs300" : "GlCore33"; });

}  // namespace
