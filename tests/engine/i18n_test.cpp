/*
 * Builds message catalogs in memory and checks how the i18n functions read them, pick among them
 * and evaluate their plural rules, then how labels are fitted to a box in the chosen language. The
 * current language is shared by the whole process: setLanguage decides what tr, plural and
 * fitLabel return afterwards, so the tests that change it finish in English. The locale variables
 * are shared in the same way and are removed after use. Layout is tested with a measure of fixed
 * character widths, so the expected sizes can be worked out by hand without a font.
 */
#include "engine/i18n.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text_layout.h"

namespace i18n = engine::i18n;

namespace {

// A .mo file as msgfmt writes it, from (msgid, msgstr) pairs sorted by msgid.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries,
                   bool bigEndian = false) {
    // A header of 28 bytes, then two tables of 8 bytes per entry, one for the msgids and one for
    // the msgstrs. The strings are appended after them, so with one entry the first string lands
    // at byte 44.
    std::string out(28 + 16 * entries.size(), '\0');
    // Reads out.data() afresh on each call, because appending strings below may move the buffer.
    // The byte swap gives big-endian output on a little-endian host.
    auto put = [&](size_t at, uint32_t v) {
        if (bigEndian) v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
        std::memcpy(out.data() + at, &v, 4);
    };
    const uint32_t n = static_cast<uint32_t>(entries.size());
    // The magic number goes through put like every other field, so its byte order tells the reader
    // how to read the rest.
    put(0, 0x950412de);
    put(4, 0);
    put(8, n);
    put(12, 28);
    // The msgstr table follows the msgid table directly: with four entries they start at 28 and
    // 60.
    put(16, 28 + 8 * n);
    for (size_t k = 0; k < entries.size(); ++k) {
        for (int side = 0; side < 2; ++side) {
            const std::string& s = side == 0 ? entries[k].first : entries[k].second;
            // Each table entry is a length, without the closing NUL, and then an offset. The
            // offset is the size of out before the string is appended, so these writes must come
            // before the append. For the single pair A, B the strings lie at 44 and 46 and the
            // file is 48 bytes long.
            put(28 + 8 * n * static_cast<uint32_t>(side) + 8 * k, static_cast<uint32_t>(s.size()));
            put(28 + 8 * n * static_cast<uint32_t>(side) + 8 * k + 4,
                static_cast<uint32_t>(out.size()));
            out += s;
            out += '\0';
        }
    }
    return out;
}

// A literal with the NULs inside it, as a .mo keeps plural forms.
template <size_t N>
std::string nul(const char (&s)[N]) {
    // N counts the literal's own closing NUL, which is dropped. Building the string from the
    // pointer alone would stop at the first NUL inside and lose the other plural forms.
    return std::string(s, N - 1);
}

// 21 gives form 0, but 11 gives 2 because of the n%100 test. 22 gives 1, while 12 gives 2, since
// 12 is neither below 10 nor at least 20.
const char* const kSlavic =
    "n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2";

}  // namespace

TEST(Catalog, ReadsMessagesPluralsAndTheHeadersRuleInEitherByteOrder) {
    // The entry with the empty msgid is the catalog's header, and its Plural-Forms line carries
    // the rule that findPlural has to apply.
    const std::string header =
        "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=3; plural=" +
        std::string(kSlavic) + ";\n";
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", header},
        {nul("%d TO GROW\0%d TO GROW"), nul("ЕЩЁ %d ЛИНИЯ\0ЕЩЁ %d ЛИНИИ\0ЕЩЁ %d ЛИНИЙ")},
        {"PLAY", "ИГРАТЬ"},
        {"UNTRANSLATED", ""}};
    for (bool big : {false, true}) {
        i18n::Catalog c;
        ASSERT_TRUE(c.load(moFile(entries, big))) << big;
        ASSERT_NE(c.find("PLAY"), nullptr);
        EXPECT_EQ(*c.find("PLAY"), "ИГРАТЬ");
        EXPECT_EQ(c.find("UNTRANSLATED"), nullptr);  // msgfmt leaves these out; read as absent
        // The start of a msgid is no match; the whole text has to agree.
        EXPECT_EQ(c.find("PLA"), nullptr);
        for (auto [n, form] : std::vector<std::pair<int, const char*>>{{1, "ЕЩЁ %d ЛИНИЯ"},
                                                                       {3, "ЕЩЁ %d ЛИНИИ"},
                                                                       {5, "ЕЩЁ %d ЛИНИЙ"},
                                                                       {11, "ЕЩЁ %d ЛИНИЙ"},
                                                                       {21, "ЕЩЁ %d ЛИНИЯ"},
                                                                       {0, "ЕЩЁ %d ЛИНИЙ"}}) {
            // Looked up by the singular alone, although the stored msgid also holds the plural
            // after a NUL.
            const std::string* f = c.findPlural("%d TO GROW", n);
            ASSERT_NE(f, nullptr) << n;
            EXPECT_EQ(*f, form) << n;
        }
    }
}

TEST(Catalog, RefusesWhatIsNoMoFile) {
    std::string good = moFile({{"A", "B"}});
    std::string badMagic = good;
    badMagic[0] = 'x';
    std::string offsetsPastEnd = good;
    const uint32_t far = 1u << 30;
    // Byte 32 is the second field of the first table entry, right after the 28-byte header and the
    // length. The new offset, 1 << 30, lies far beyond the 48 bytes of the file.
    std::memcpy(offsetsPastEnd.data() + 32, &far, 4);  // first msgid's offset
    for (const std::string& bytes : {std::string(), std::string("short"), badMagic,
                                     good.substr(0, good.size() - 3), offsetsPastEnd}) {
        i18n::Catalog c;
        // Either outcome passes: load refuses the bytes, or it accepts them and the message is not
        // found. Cutting three bytes leaves 45, which ends right after the A and loses the
        // translation.
        EXPECT_FALSE(c.load(bytes) && c.find("A")) << bytes.size();
    }
}

TEST(PluralForms, EachLanguagesRuleGivesItsForms) {
    struct Case {
        const char* rule;
        std::vector<std::pair<long long, long long>> nToForm;
    };
    // 21 tells the two three-form rules apart: kSlavic gives 0 because it ends in 1, the Polish
    // rule gives 2 because only 1 itself is singular there. 111 and 101 check that the test for 11
    // looks at the last two digits.
    const std::vector<Case> cases = {
        {"(n != 1)", {{0, 1}, {1, 0}, {2, 1}, {21, 1}}},
        {"(n > 1)", {{0, 0}, {1, 0}, {2, 1}}},  // French and Brazilian: 0 is singular
        {kSlavic,
         {{1, 0},
          {2, 1},
          {4, 1},
          {5, 2},
          {11, 2},
          {12, 2},
          {14, 2},
          {21, 0},
          {22, 1},
          {111, 2},
          {101, 0}}},
        {"(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)",  // Polish
         {{1, 0}, {2, 1}, {5, 2}, {12, 2}, {21, 2}, {22, 1}}},
        {"0", {{1, 0}, {7, 0}}},
    };
    for (const Case& c : cases)
        for (auto [n, form] : c.nToForm)
            EXPECT_EQ(i18n::evalPlural(c.rule, n), form) << c.rule << " n=" << n;
    // In turn: nothing at all, a missing operand, an open parenthesis, a choice without its else,
    // a modulo by zero, a variable other than n, and a stray closing parenthesis. Each has to give
    // -1, which no valid form index can be.
    for (const char* broken : {"", "n ==", "(n", "n ? 1", "n % 0", "m != 1", "n != 1)"})
        EXPECT_EQ(i18n::evalPlural(broken, 3), -1) << broken;
}

TEST(Languages, ALocaleOrListFindsItsCatalog) {
    // Wanted names come best first, and one without a catalog is passed over, as sv and ja are
    // here. English counts as a match of its own, so en_GB before de ends the search at en. A list
    // with no match, or an empty one, also gives en.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"de_DE.UTF-8"}, "de"},
        {{"pt_BR.UTF-8"}, "pt_BR"},
        {{"pt_PT.UTF-8"}, "pt_BR"},  // the one Portuguese there is
        {{"pt"}, "pt_BR"},
        {{"de-AT"}, "de"},
        {{"sv:fr:de"}, "fr"},  // LANGUAGE's list, best first
        {{"ja_JP.UTF-8", "uk_UA.UTF-8"}, "uk"},
        {{"C"}, "en"},
        {{"POSIX"}, "en"},
        {{"en_GB.UTF-8", "de"}, "en"},
        {{"en_XA"}, "en-XA"},
        {{"tr_TR@euro"}, "tr"},
        {{}, "en"},
    };
    for (const auto& [wanted, code] : cases) {
        std::string joined;
        for (const auto& w : wanted) joined += w + " ";
        EXPECT_EQ(i18n::bestMatch(wanted), code) << joined;
    }
}

TEST(Languages, TheSystemsVariablesAreReadInGettextsOrder) {
    struct Env {
        const char *language, *lcAll, *lcMessages, *lang;
        const char* expect;
    };
    // An empty value counts as unset. LC_ALL goes before LC_MESSAGES, and that before LANG.
    // LANGUAGE beats all three unless the locale they give is C.
    const Env cases[] = {
        {"fr:de", "", "", "de_DE.UTF-8", "fr"},
        {"", "ru_RU.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", "ru"},
        {"", "", "nl_NL.UTF-8", "it_IT.UTF-8", "nl"},
        {"", "", "", "pl_PL.UTF-8", "pl"},
        {"fr", "C", "", "de_DE.UTF-8", "en"},  // LANGUAGE is ignored under the C locale
        {"", "", "", "", "en"},
    };
    for (const Env& e : cases) {
        // Every row sets all four variables, so neither the previous row nor the machine's own
        // environment can affect the result.
        setenv("LANGUAGE", e.language, 1);
        setenv("LC_ALL", e.lcAll, 1);
        setenv("LC_MESSAGES", e.lcMessages, 1);
        setenv("LANG", e.lang, 1);
        EXPECT_EQ(i18n::bestMatch(i18n::systemLanguages()), e.expect)
            << e.language << "|" << e.lcAll << "|" << e.lcMessages << "|" << e.lang;
    }
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
}

TEST(Languages, EveryBuiltInCatalogTranslatesAndAnUnknownCodeSpeaksEnglish) {
    // A catalog added to or taken from the build changes this count. English is not in the list,
    // since its PLAY would fail the check below.
    ASSERT_EQ(i18n::builtInCatalogs().size(), 10u);
    for (const auto& b : i18n::builtInCatalogs()) {
        ASSERT_TRUE(i18n::setLanguage(b.code)) << b.code;
        EXPECT_EQ(i18n::language(), b.code);
        EXPECT_NE(i18n::tr("PLAY"), "PLAY") << b.code;
        EXPECT_EQ(i18n::tr("a text no catalog holds"), "a text no catalog holds");
        // The 2 has to be filled in and the words around it translated, so the plain English
        // result is ruled out as well.
        const std::string two = i18n::plural("%d TO GROW", "%d TO GROW", 2);
        EXPECT_NE(two.find('2'), std::string::npos) << b.code;
        EXPECT_NE(two, "2 TO GROW") << b.code;
    }
    // An unknown code is reported as false but still switches to English, and the generation has
    // to grow with that switch too.
    const uint64_t before = i18n::generation();
    EXPECT_FALSE(i18n::setLanguage("xx"));
    EXPECT_EQ(i18n::language(), "en");
    EXPECT_EQ(i18n::tr("PLAY"), "PLAY");
    EXPECT_EQ(i18n::plural("%d TO GROW", "%d TO GROW", 1), "1 TO GROW");
    EXPECT_GT(i18n::generation(), before);
}

TEST(Pseudo, LongerAccentedAndPlaceholdersKept) {
    for (const std::string en : {"PLAY", "Tap a cube to destroy it", "%d TO GROW", "ONLINE: %s",
                                 "x", "COLOUR HELP? TAP FOR SYMBOLS"}) {
        const std::string p = i18n::pseudo(en);
        // Characters, not bytes: at least 40 % more.
        size_t chars = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx; counting only the other bytes counts
        // characters.
        for (unsigned char c : p) chars += (c & 0xC0) != 0x80;
        // The factor 1.4 in whole numbers. PLAY needs at least 6 characters: 6 * 10 = 60 reaches 4
        // * 14 = 56, and 5 would not.
        EXPECT_GE(chars * 10, en.size() * 14) << en << " -> " << p;
        // These lead bytes cover U+00C0 to U+017F, where the accented Latin letters are.
        EXPECT_NE(p.find_first_of("\xC3\xC4\xC5"), std::string::npos) << p;  // some accent
        for (const char* ph : {"%d", "%s"})
            EXPECT_EQ(en.find(ph) == std::string::npos, p.find(ph) == std::string::npos) << p;
    }
    EXPECT_EQ(i18n::pseudo("100%"), "100%");  // no words, nothing to stretch
    // A capitals text stays capitals, past its placeholder.
    const std::string grow = i18n::pseudo("%d TO GROW");
    // The search starts at 3 to get past one leading character and the placeholder, whose own d is
    // lower case.
    EXPECT_EQ(grow.find_first_of("abcdefghijklmnopqrstuvwxyz", 3), std::string::npos) << grow;

    ASSERT_TRUE(i18n::setLanguage("en-XA"));
    const std::string once = i18n::tr("PLAY");
    EXPECT_EQ(i18n::tr(once), once);  // a label holding tr()'s text is not stretched twice
    EXPECT_EQ(i18n::plural("%d TO GROW", "%d TO GROW", 3).find("3"), 1u);
    i18n::setLanguage("en");
}

// Every character is 10 units wide at size 10, lines 12 apart: easy to reason about.
class FixedMeasure : public engine::TextMeasure {
  public:
    float lineWidth(std::string_view line, float size, bool) const override {
        size_t chars = 0;
        for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
        return static_cast<float>(chars) * size;
    }
    float lineHeight(float size, bool) const override { return size * 1.2f; }
};

TEST(FitLabel, WideTextIsSetSmallerThenWrappedWhereTheBoxAllowsAndOverflowIsTold) {
    // fitLabel shows translated text, so English keeps the character counts below as written.
    i18n::setLanguage("en");
    struct Case {
        const char* text;
        float width, height, textScale;
        float size;  // expected
        int lines;
        bool fits;
    };
    // A size of 0 means that the exact size is not checked. Five characters at size 10 are 50
    // wide, twelve are 120 and must shrink. The 24 characters of the third row are still 120 wide
    // at size 5, hence the overflow. In the fourth, two words a line are 90 wide at size 10. In
    // the last, eight characters at 15 would be 120 wide, so 12.5 is about the most that fits.
    const Case cases[] = {
        {"ABCDE", 100, 13, 1, 10, 1, true},                     // fits as it is
        {"ABCDEFGHIJKL", 100, 13, 1, 0, 1, true},               // smaller, one line
        {"AAAA BBBB CCCC DDDD EEEE", 100, 10, 1, 5, 1, false},  // past the floor: told
        {"AAAA BBBB CCCC DDDD EEEE", 100, 33, 1, 0, 3, true},   // a taller box takes lines
        {"ABCDE", 100, 13, 1.5f, 15, 1, true},                  // larger text while it fits
        {"ABCDEFGH", 100, 13, 1.5f, 0, 1, true},  // larger, but only as far as the box
    };
    for (const Case& c : cases) {
        engine::Label l;
        l.text = c.text;
        l.fontSize = 10;
        l.width = c.width;
        l.height = c.height;
        const engine::FittedText f = engine::fitLabel(l, FixedMeasure(), c.textScale);
        EXPECT_EQ(f.lines, c.lines) << c.text << " " << f.text;
        EXPECT_EQ(f.fits, c.fits) << c.text;
        if (c.size > 0) {
            EXPECT_FLOAT_EQ(f.size, c.size) << c.text;
        }
        if (c.fits) {
            EXPECT_LE(f.width, c.width + 0.5f) << c.text;
            // A player's larger text may stand taller than the box; the label's own size not.
            if (c.textScale == 1) {
                // A tenth of slack in height: three lines at size 10 are 36 tall and pass for a
                // box of 33.
                EXPECT_LE(f.height, c.height * 1.1f + 1e-3f) << c.text;
            }
        }
        EXPECT_GE(f.size, 10 * engine::kSmallestTextPart - 1e-4f) << c.text;
    }
    // Larger text still never goes below the label's own size.
    engine::Label l;
    l.text = "ABCDEFGHIJ";
    l.fontSize = 10;
    l.width = 100;
    l.height = 13;
    // Ten characters at size 10 fill the width of 100 exactly. At 1.5 they would be 150 wide, so
    // the enlargement is given up entirely, but no more than that.
    EXPECT_FLOAT_EQ(engine::fitLabel(l, FixedMeasure(), 1.5f).size, 10);
}

TEST(FitLabel, ShowsTheTranslation) {
    engine::Label l;
    l.text = "PLAY";
    l.fontSize = 10;
    // Wide enough that the translation's length plays no part.
    l.width = 1000;
    l.height = 13;
    ASSERT_TRUE(i18n::setLanguage("de"));
    EXPECT_EQ(engine::fitLabel(l, FixedMeasure(), 1).text, i18n::tr("PLAY"));
    EXPECT_NE(engine::fitLabel(l, FixedMeasure(), 1).text, "PLAY");
    i18n::setLanguage("en");
    // The same label follows the language back: its own text stays the msgid and is looked up at
    // each fitting.
    EXPECT_EQ(engine::fitLabel(l, FixedMeasure(), 1).text, "PLAY");
}
