// Finding the faces through fontconfig, in a configuration of the test's own that lists only a
// folder of its fonts, and the fixed paths behind it.
#include "engine/platform/system_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace engine;
using namespace engine::platform;
namespace fs = std::filesystem;

namespace {

const FontFiles kSystem;  // Debian's paths, which the test suite's setup installs
const FontFiles kNowhere{"/nonexistent/a.ttf", "/nonexistent/b.ttf", "/nonexistent/c.ttf"};

class SystemFonts : public ::testing::Test {
  protected:
    fs::path root, fonts;
    std::optional<std::string> savedConfig;

    void SetUp() override {
        for (const std::string* f : {&kSystem.regular, &kSystem.bold, &kSystem.icons})
            if (!fs::exists(*f)) GTEST_SKIP() << *f << " is not installed";
        root = fs::temp_directory_path() / ("zentrel-fonts-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fonts = root / "fonts";
        fs::create_directories(fonts);
        fs::create_directories(root / "cache");
        std::ofstream(root / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
               "\"urn:fontconfig:fonts.dtd\">\n"
            << "<fontconfig><dir>" << fonts.string() << "</dir><cachedir>"
            << (root / "cache").string() << "</cachedir></fontconfig>\n";
        if (const char* c = std::getenv("FONTCONFIG_FILE")) savedConfig = c;
        setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
    }
    void TearDown() override {
        if (savedConfig)
            setenv("FONTCONFIG_FILE", savedConfig->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    // Puts a copy of a system font into the configuration's folder under a name of its own, so
    // a found path shows where it came from.
    std::string add(const std::string& from, const std::string& as) {
        fs::copy_file(from, fonts / as);
        return (fonts / as).string();
    }
};

TEST_F(SystemFonts, FontconfigGivesEachFaceFromItsOwnFolderBeforeTheFixedPaths) {
    const auto regular = add(kSystem.regular, "r.ttf");
    const auto bold = add(kSystem.bold, "b.ttf");
    const auto icons = add(kSystem.icons, "i.ttf");
    const FontSearch s = findSystemFonts(kSystem);
    EXPECT_TRUE(s.missing.empty());
    EXPECT_EQ(s.files.regular, regular);
    EXPECT_EQ(s.files.bold, bold);
    EXPECT_EQ(s.files.icons, icons);
}

TEST_F(SystemFonts, AStandInServesForTextButNeverForTheIcons) {
    // Another family only: fontconfig's best match for every face, including the icons'.
    const auto serif = add("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "serif.ttf");
    const FontSearch s = findSystemFonts(kNowhere);
    EXPECT_EQ(s.files.regular, serif);
    EXPECT_EQ(s.files.bold, serif);  // drawn from the regular face rather than not at all
    EXPECT_EQ(s.missing, std::vector<std::string>{"icons"});
    EXPECT_EQ(s.files.icons, kNowhere.icons);
}

TEST_F(SystemFonts, AWebFontIsNotTakenThoughFontconfigListsIt) {
    // Material Icons as WOFF, which fontconfig reads and stb_truetype can't.
    const char* woff =
        "/usr/share/fonts/woff/material-design-icons-iconfont/MaterialIcons-Regular.woff";
    if (!fs::exists(woff)) GTEST_SKIP() << woff << " is not installed";
    add(woff, "i.woff");
    const FontSearch s = findSystemFonts(kNowhere);
    EXPECT_FALSE(s.found("icons"));
    EXPECT_FALSE(s.found("text"));
}

TEST_F(SystemFonts, TheFixedPathsStandInWhenFontconfigKnowsNothing) {
    struct Case {
        const char* what;
        FontFiles fallback;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"fixed paths there", kSystem, {}},
        {"nothing anywhere", kNowhere, {"text", "bold text", "icons"}},
        {"only the icons", {kNowhere.regular, kNowhere.bold, kSystem.icons}, {"text", "bold text"}},
        {"no bold face", {kSystem.regular, kNowhere.bold, kSystem.icons}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FontSearch s = findSystemFonts(c.fallback);
        EXPECT_EQ(s.missing, c.missing);
        if (s.found("text")) {
            EXPECT_EQ(s.files.regular, kSystem.regular);
        }
        if (s.found("bold text")) {
            EXPECT_EQ(s.files.bold,
                      c.fallback.bold == kSystem.bold ? kSystem.bold : kSystem.regular);
        }
    }
}

}  // namespace
