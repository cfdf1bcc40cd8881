/*
 * Runs the player's profile against a map in memory in place of the real store. A profile is
 * loaded through a lookup by name, which settles each value by its type and range. Changes then go
 * through set, grant, offerBest, erase or countGameOver, which report the keys they touched, and
 * takeWrites hands over the pending writes once. The tables of cases pin down what is read for
 * missing, mistyped or out-of-range values, and what is written after a change.
 */
#include "game/model/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using model::Profile;
using model::ProfileKey;
using model::ProfileValue;
using Stored = std::map<std::string, ProfileValue>;

Profile loadFrom(const Stored& stored) {
    // The lookup borrows the map and does not copy it, so it is good only while the caller's map
    // lives.
    return Profile::load([&stored](const std::string& name) -> std::optional<ProfileValue> {
        auto it = stored.find(name);
        // Nothing at all means missing, which differs from a stored 0 and lets the default apply.
        if (it == stored.end()) return std::nullopt;
        return it->second;
    });
}

TEST(ProfileTable, NamesAreUniqueAndInKeyOrder) {
    std::set<std::string> names;
    for (size_t i = 0; i < model::kProfileKeys; ++i) {
        const model::ProfileKeyRule& s = model::profileKeys()[i];
        // Row i must describe the key whose number is i, so a key added to one list and not at the
        // same place in the other fails here.
        EXPECT_EQ(static_cast<size_t>(s.key), i) << s.name;
        // Insert reports false for a name already seen. Two keys under one name would overwrite
        // each other in the store.
        EXPECT_TRUE(names.insert(s.name).second) << s.name << " twice";
    }
}

struct LoadCase {
    const char* what;
    Stored stored;
    ProfileKey key;
    ProfileValue want;
    // Whether the profile counts the key as stored. A value out of range does: 5000 reads as 999
    // and is stored. One of the wrong type does not: 2.0 for a count reads as 0, not stored.
    bool stored_;
};

TEST(Profile, LoadsDefaultsWrongTypesAndRanges) {
    // Not-a-number compares false with everything, so a plain clamp would let it through. The
    // volume must fall back to 1.
    const float nan = std::nanf("");
    const LoadCase cases[] = {
        {"missing volume", {}, ProfileKey::SoundVolume, 1.0f, false},
        {"missing vsync is on", {}, ProfileKey::Vsync, 1, false},
        {"missing count", {}, ProfileKey::HammerUse, 0, false},
        {"stored count", {{"hammerUse", 4}}, ProfileKey::HammerUse, 4, true},
        {"count too high", {{"changeUse", 5000}}, ProfileKey::ChangeUse, 999, true},
        {"count below 0", {{"doubleUse", -3}}, ProfileKey::DoubleUse, 0, true},
        {"count as float", {{"hammerUse", 2.0f}}, ProfileKey::HammerUse, 0, false},
        {"volume too loud", {{"soundVolume", 3.0f}}, ProfileKey::SoundVolume, 1.0f, true},
        {"volume below 0", {{"effectsVolume", -1.0f}}, ProfileKey::EffectsVolume, 0.0f, true},
        {"volume no number", {{"soundVolume", nan}}, ProfileKey::SoundVolume, 1.0f, true},
        {"volume as int", {{"soundVolume", 0}}, ProfileKey::SoundVolume, 1.0f, false},
        {"text size offered", {{"textSize", 125}}, ProfileKey::TextSize, 125, true},
        {"text size between", {{"textSize", 110}}, ProfileKey::TextSize, 100, true},
        {"text size too big", {{"textSize", 175}}, ProfileKey::TextSize, 100, true},
        {"best as string", {{"highScore", std::string("9")}}, ProfileKey::HighScore, 0.0f, false},
        {"theme", {{"selectedTheme", 7}}, ProfileKey::SelectedTheme, 7, true},
        {"gift time",
         {{"nextGiftAt", std::string("123")}},
         ProfileKey::NextGiftAt,
         std::string("123"),
         true},
    };
    for (const LoadCase& c : cases) {
        Profile p = loadFrom(c.stored);
        const model::ProfileKeyRule& s = model::ruleOf(c.key);
        // The type of the rule's default decides which getter applies. Comparing variants checks
        // the type as well as the value, so an int 0 does not equal a float 0.
        ProfileValue got = std::holds_alternative<int>(s.byDefault) ? ProfileValue(p.getInt(c.key))
                           : std::holds_alternative<float>(s.byDefault)
                               ? ProfileValue(p.getFloat(c.key))
                               : ProfileValue(p.getString(c.key));
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(p.stored(c.key), c.stored_) << c.what;
        // This holds for corrected values too: the 999 read for 5000 is not written back by
        // loading.
        EXPECT_TRUE(p.takeWrites().empty()) << c.what << ": loading writes nothing";
    }
}

struct ChangeCase {
    const char* what;
    Stored stored;
    std::function<model::ProfileChanges(Profile&)> change;
    // A write without a value tells the store to erase the name.
    std::vector<Profile::Write> writes;  // what the store is then told
};

// A write depends on what is stored, not just on the value read: setting a default that was never
// stored is written, setting an equal stored value is not. Grants stay in range, so 998 plus 5
// gives 999, and a colour best has its own key beside the normal one.
TEST(Profile, ChangesReportWhatTheyChangedAndSaveWritesOnlyThat) {
    const ChangeCase cases[] = {
        {"same value stored: nothing",
         {{"soundMute", 1}},
         [](Profile& p) { return p.set(ProfileKey::SoundMute, 1); },
         {}},
        {"default never stored: written",
         {},
         [](Profile& p) { return p.set(ProfileKey::RestartButton, 0); },
         {{"restartButton", 0}}},
        {"wrong type stored: overwritten",
         {{"rateus", 2.0f}},
         [](Profile& p) { return p.set(ProfileKey::RateUs, 0); },
         {{"rateus", 0}}},
        {"a value of another type is refused",
         {},
         [](Profile& p) { return p.set(ProfileKey::HammerUse, 1.0f); },
         {}},
        {"grant within range",
         {{"hammerUse", 998}},
         [](Profile& p) { return p.grant(ProfileKey::HammerUse, 5); },
         {{"hammerUse", 999}}},
        {"spend at 0 keeps 0",
         {{"changeUse", 0}},
         [](Profile& p) { return p.grant(ProfileKey::ChangeUse, -1); },
         {}},
        {"spend",
         {{"doubleUse", 2}},
         [](Profile& p) { return p.grant(ProfileKey::DoubleUse, -1); },
         {{"doubleUse", 1}}},
        {"a lower score is no best",
         {{"highScore", 50.0f}},
         [](Profile& p) { return p.offerBest(false, 40.0f); },
         {}},
        {"a higher colour score",
         {{"highScore", 50.0f}},
         [](Profile& p) { return p.offerBest(true, 40.0f); },
         {{"highscoreRubic", 40.0f}}},
        {"volume clamped on write",
         {},
         [](Profile& p) { return p.set(ProfileKey::EffectsVolume, 2.0f); },
         {{"effectsVolume", 1.0f}}},
        {"erase a stored string",
         {{"dailyOpenRoll", std::string("1 2 - -")}},
         [](Profile& p) { return p.erase(ProfileKey::DailyOpenRoll); },
         {{"dailyOpenRoll", std::nullopt}}},
        {"erase a missing one: nothing",
         {},
         [](Profile& p) { return p.erase(ProfileKey::DailyOpenRoll); },
         {}},
        {"two changes, in table order",
         {},
         [](Profile& p) {
             // The single bar joins both reports and, unlike a double one, runs both calls. Sound
             // mute is set last in the text but written first, since writes follow the table.
             return p.set(ProfileKey::StartVornMode, 1) | p.set(ProfileKey::SoundMute, 1);
         },
         {{"soundMute", 1}, {"startVornMode", 1}}},
    };
    for (const ChangeCase& c : cases) {
        Profile p = loadFrom(c.stored);
        const model::ProfileChanges changed = c.change(p);
        // The reported keys and the writes must agree in number, so a refused or empty change
        // reports nothing.
        EXPECT_EQ(changed.count(), c.writes.size()) << c.what;
        EXPECT_EQ(p.takeWrites(), c.writes) << c.what;
        EXPECT_TRUE(p.takeWrites().empty()) << c.what << ": written once";
    }
}

TEST(Profile, GameOverCountsFromTheStoredValue) {
    Profile p = loadFrom({{"rateus", 4}});
    // Starts at a value the stored count does not have, so reading 4 afterwards proves it was
    // filled in with the count before this game.
    int before = -1;
    EXPECT_TRUE(p.countGameOver(before).test(static_cast<size_t>(ProfileKey::RateUs)));
    EXPECT_EQ(before, 4);
    EXPECT_EQ(p.getInt(ProfileKey::RateUs), 5);
}

}  // namespace
