/*
 * Holds the player's values in an array indexed by ProfileKey, beside two sets of bits: stored_
 * for keys the store has, pending_ for keys it must still be told of. The table of rules drives it
 * all: load and set pass values through fitToRule, which checks type and range. Loading sets no
 * pending bit, while set and erase do, and takeWrites turns those bits into a list of writes and
 * clears them.
 */
#include "game/model/profile.h"

#include <algorithm>
#include <cmath>

namespace model {

namespace {
using K = ProfileKey;
using R = OutOfRange;
}  // namespace

// A row's place must equal its key's enum value, since ruleOf finds it by index. The type of the
// default literal fixes the key's type, so 0 and 0.0f are not interchangeable. A key added without
// a row would leave a blank last row whose name is null, and load makes a string of each name.
const std::array<ProfileKeyRule, kProfileKeys>& profileKeys() {
    // Stored ids are append-only: a name here never changes, a new key goes at the end of its
    // group and of ProfileKey.
    static const std::array<ProfileKeyRule, kProfileKeys> table = {{
        {K::SoundVolume, "soundVolume", 1.0f, R::Clamp, 0, 1},
        {K::EffectsVolume, "effectsVolume", 1.0f, R::Clamp, 0, 1},
        {K::FullScreen, "fullScreen", 0},
        {K::Vsync, "vsync", 1},
        {K::LandingPreview, "landingPreview", 1},
        {K::FitMap, "fitMap", 1},
        {K::ColourHelp, "colourHelp", 0},
        {K::ColourHelpOffered, "colourHelpOffered", 0},
        {K::ReducedMotion, "reducedMotion", 0},
        {K::LeftHanded, "leftHanded", 0},
        {K::TextSize, "textSize", 100, R::Default, 100, 150, 25},
        {K::SoundMute, "soundMute", 0},
        {K::Acceler, "Acceler", 0},
        {K::DayOrNight, "dayornight", 0},
        {K::AnalyticsOptOut, "analyticsOptOut", 0},
        {K::Haptics, "haptics", 1},
        {K::MusicVolume, "musicVolume", 1.0f, R::Clamp, 0, 1},
        {K::SelectedTheme, "selectedTheme", 0},
        {K::HammerUse, "hammerUse", 0, R::Clamp, 0, kMaxPowerupCount},
        {K::ChangeUse, "changeUse", 0, R::Clamp, 0, kMaxPowerupCount},
        {K::DoubleUse, "doubleUse", 0, R::Clamp, 0, kMaxPowerupCount},
        {K::HighScore, "highScore", 0.0f},
        {K::HighscoreRubic, "highscoreRubic", 0.0f},
        {K::LeaderboardNormal, "leaderboard", std::string()},
        {K::LeaderboardColour, "leaderboardRubic", std::string()},
        {K::RateUs, "rateus", 0},
        {K::FirstTime, "firstTime", 0},
        {K::FirstTime2, "firstTime2", 0},
        {K::FirstTime3, "firstTime3", 0},
        {K::FirstDaily, "firstDaily", 0},
        {K::FirstSave, "firstSave", 0},
        {K::RestartButton, "restartButton", 0},
        {K::StartVornMode, "startVornMode", 0},
        {K::DailyTimer, "dailyTimer", 0.0f},
        {K::DailyOpenRoll, "dailyOpenRoll", std::string()},
        {K::NextGiftAt, "nextGiftAt", std::string()},
        {K::DailyPuzzleDay, "dailyPuzzleDay", std::string()},
        {K::DailyPuzzleScore, "dailyPuzzleScore", 0, R::Clamp, 0, 1e9},
        {K::DailyPuzzleBest, "dailyPuzzleBest", 0, R::Clamp, 0, 1e9},
        {K::DailyPuzzleBestDay, "dailyPuzzleBestDay", std::string()},
        {K::DailyPuzzleStreak, "dailyPuzzleStreak", 0, R::Clamp, 0, 1e7},
        {K::PlayerId, "playerId", std::string()},
        {K::PlayerName, "playerName", std::string()},
        {K::DailyPuzzleHistory, "dailyPuzzleHistory", std::string()},
        {K::LeaderboardServer, "leaderboardServer", std::string()},
        {K::LeaderboardConsent, "leaderboardConsent", 0, R::Default, 0, 2, 1},
        {K::LeaderboardOutbox, "leaderboardOutbox", std::string()},
        {K::Language, "language", std::string()},
    }};
    return table;
}

// ProfileKey::Count is no key: it would index one past the end of the table.
const ProfileKeyRule& ruleOf(ProfileKey k) {
    return profileKeys()[static_cast<size_t>(k)];
}

const char* keyName(ProfileKey k) {
    return ruleOf(k).name;
}

// Used by both load and set, so a stored value and a new one obey the same rule.
std::optional<ProfileValue> fitToRule(const ProfileKeyRule& rule, const ProfileValue& v) {
    // Types are compared, not converted: an int offered for a float key is turned away even if the
    // number would fit.
    if (v.index() != rule.byDefault.index()) return std::nullopt;
    if (rule.range == OutOfRange::Keep) return v;
    double x = 0;
    if (const int* i = std::get_if<int>(&v))
        x = *i;
    else if (const float* f = std::get_if<float>(&v))
        x = *f;
    else
        return v;
    // Infinity becomes the default too, not the nearest end, and NaN must stop here because the
    // comparisons below would let it through.
    if (!std::isfinite(x)) return rule.byDefault;
    // Clamp turns a volume of 1.4 into 1. Default, with TextSize's 100 to 150 by 25, keeps 125,
    // but 130 leaves a remainder of 5 and becomes 100.
    if (rule.range == OutOfRange::Clamp)
        x = std::clamp(x, rule.lo, rule.hi);
    else if (x < rule.lo || x > rule.hi ||
             (rule.step > 0 && std::fmod(x - rule.lo, rule.step) != 0))
        return rule.byDefault;
    // The sum was done in double; the result goes back to the type it came in, so that the variant
    // still matches the key.
    if (std::holds_alternative<int>(v)) return ProfileValue(static_cast<int>(x));
    return ProfileValue(static_cast<float>(x));
}

// Sets neither stored nor pending bits, so a fresh profile has nothing to write.
Profile::Profile() {
    for (const ProfileKeyRule& s : profileKeys()) values_[index(s.key)] = s.byDefault;
}

// A value of the wrong type is passed over like a missing one: the default stays and stored() is
// false for that key.
Profile Profile::load(const Lookup& stored) {
    Profile p;
    for (const ProfileKeyRule& s : profileKeys()) {
        const std::optional<ProfileValue> v = stored(s.name);
        if (!v) continue;
        if (std::optional<ProfileValue> fit = fitToRule(s, *v)) {
            p.values_[index(s.key)] = std::move(*fit);
            p.stored_.set(index(s.key));
        }
    }
    return p;
}

// No conversion takes place: asking for a float or string key here gives 0.
int Profile::getInt(ProfileKey k) const {
    const int* v = std::get_if<int>(&values_[index(k)]);
    return v ? *v : 0;
}
float Profile::getFloat(ProfileKey k) const {
    const float* v = std::get_if<float>(&values_[index(k)]);
    return v ? *v : 0.0f;
}
// The reference is into the profile, so a later set or erase of that key changes what it shows.
// For a key of another type it refers to a shared empty string.
const std::string& Profile::getString(ProfileKey k) const {
    static const std::string none;
    const std::string* v = std::get_if<std::string>(&values_[index(k)]);
    return v ? *v : none;
}

ProfileChanges Profile::set(ProfileKey k, ProfileValue v) {
    ProfileChanges changed;
    std::optional<ProfileValue> fit = fitToRule(ruleOf(k), v);
    if (!fit) return changed;  // a value of another type is no value of this key
    const size_t i = index(k);
    // Compared after fitting: with a volume of 1 stored, setting 1.5 becomes 1 and counts as no
    // change.
    if (stored_.test(i) && values_[i] == *fit) return changed;
    values_[i] = std::move(*fit);
    stored_.set(i);
    pending_.set(i);
    changed.set(i);
    return changed;
}

// Clearing the stored bit while setting the pending one is what takeWrites reads as a deletion.
ProfileChanges Profile::erase(ProfileKey k) {
    ProfileChanges changed;
    const size_t i = index(k);
    if (!stored_.test(i)) return changed;
    values_[i] = ruleOf(k).byDefault;
    stored_.reset(i);
    pending_.set(i);
    changed.set(i);
    return changed;
}

ProfileChanges Profile::offerBest(bool colour, float score) {
    // Written as a negation so that NaN is refused as well; an equal score changes nothing.
    if (!(score > best(colour))) return {};
    return set(colour ? K::HighscoreRubic : K::HighScore, score);
}

ProfileChanges Profile::countGameOver(int& before) {
    before = getInt(K::RateUs);
    return set(K::RateUs, before + 1);
}

// Several changes to one key since the last call make a single write with its final state: 3 and
// then 5 writes 5. The bits are cleared here, so a caller that loses the list loses those writes.
std::vector<Profile::Write> Profile::takeWrites() {
    std::vector<Write> out;
    for (const ProfileKeyRule& s : profileKeys()) {
        const size_t i = index(s.key);
        if (!pending_.test(i)) continue;
        out.push_back({s.name, stored_.test(i) ? std::optional(values_[i]) : std::nullopt});
    }
    pending_.reset();
    return out;
}

}  // namespace model
