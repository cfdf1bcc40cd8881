/*
 * Picks a font file each for text, bold text and icons. Fontconfig's match is tried first where it
 * is compiled in and loads, then the caller's fallback path, and bold may finally borrow the text
 * face. A candidate counts only if its first bytes name an accepted format; a fontconfig match
 * must also cover the needed characters and, for icons, belong to the named family. Whatever gets
 * no face is listed in `missing`.
 */
#include "engine/platform/system_fonts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>

#include "engine/log.h"

#ifdef ZENTREL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace engine::platform {

namespace {

// A file stb_truetype can draw from: one TrueType or OpenType (CFF) face, not a collection nor
// a compressed web font, which fontconfig lists as well.
bool readable(const std::string& path) {
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    char tag[4] = {};
    // Fails for a file that can't be opened as well as for one shorter than four bytes.
    if (!in.read(tag, 4)) return false;
    const std::string t(tag, 4);
    // The length is spelled out because this tag starts with a zero byte: built from the bare
    // literal, the string would be empty and never match.
    return t == std::string("\0\1\0\0", 4) || t == "true" || t == "OTTO";
}

struct Wanted {
    const char* name;     // as FontSearch::missing says it
    const char* pattern;  // fontconfig's
    // The family the face must have, when a stand-in won't do; empty: any.
    std::string family;
    std::vector<char32_t> covers;
};

#ifdef ZENTREL_FONTCONFIG
std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char can give for the non-ASCII
    // bytes of a family name.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<std::string> ask(FcConfig* config, const Wanted& w) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(w.pattern));
    if (!pattern) return std::nullopt;
    // Both substitutions must come before the match: they bring in the configuration's aliases and
    // fill in what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<std::string> path;
    FcChar8 *file = nullptr, *family = nullptr;
    FcCharSet* chars = nullptr;
    // FcFontMatch gives the nearest font rather than failing when the wanted one isn't installed,
    // so a match alone proves nothing about its characters or family.
    const bool usable = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                        std::all_of(w.covers.begin(), w.covers.end(),
                                    [&](char32_t c) { return FcCharSetHasChar(chars, c); });
    bool familyOk = w.family.empty();
    // A face can carry several family names, such as translated ones; the loop stops at the first
    // that fits or when the list runs out.
    for (int i = 0; !familyOk && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch;
         ++i)
        familyOk = lower(reinterpret_cast<char*>(family)) == lower(w.family);
    // `file` points into `match`, so the path has to be copied before the pattern is destroyed.
    if (usable && familyOk && readable(reinterpret_cast<char*>(file)))
        path = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
    return path;
}
#endif

}  // namespace

bool FontSearch::found(const std::string& face) const {
    // Any name not in the list counts as found, including one that was never searched for.
    return std::find(missing.begin(), missing.end(), face) == missing.end();
}

FontSearch findSystemFonts(const FontFiles& fallback) {
    std::vector<char32_t> printable;
    for (char32_t c = 32; c < 127; ++c) printable.push_back(c);
    const Wanted wanted[3] = {
        {"text", "DejaVu Sans:weight=regular", "", printable},
        {"bold text", "DejaVu Sans:weight=bold", "", printable},
        {"icons",
         "Material Icons",
         "Material Icons",
         {icons::kHome, icons::kPause, icons::kPlay, icons::kSettings}},
    };
    // Runs parallel to `wanted`, index for index. Text must stay ahead of bold: the bold step asks
    // found("text"), which is true until the text step has recorded a failure.
    std::string FontFiles::*const slot[3] = {&FontFiles::regular, &FontFiles::bold,
                                             &FontFiles::icons};
    FontSearch out;
    out.files = fallback;
#ifdef ZENTREL_FONTCONFIG
    FcConfig* config = FcInitLoadConfigAndFonts();
#endif
    for (int i = 0; i < 3; ++i) {
        std::optional<std::string> path;
#ifdef ZENTREL_FONTCONFIG
        if (config) path = ask(config, wanted[i]);
#endif
        if (!path && readable(fallback.*slot[i])) path = fallback.*slot[i];
        // Bold drawn with the regular face reads better than no label at all.
        if (!path && i == 1 && out.found("text")) path = out.files.regular;
        if (path) {
            out.files.*slot[i] = *path;
            log(std::string("FONT: ") + wanted[i].name + " from " + *path);
        } else {
            out.missing.push_back(wanted[i].name);
            log(std::string("FONT: no face for the ") + wanted[i].name);
        }
    }
#ifdef ZENTREL_FONTCONFIG
    if (config) FcConfigDestroy(config);
#endif
    return out;
}

}  // namespace engine::platform
