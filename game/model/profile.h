// The player's profile: every stored fact of the player that is not the saved game (settings,
// theme, power-up counts, best scores, the one-time marks). One table names its store keys and
// says how each loads and saves; a change reports what it changed, so that only that is written.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace model {

using ProfileValue = std::variant<int, float, std::string>;

enum class ProfileKey {
    // settings
    SoundVolume,
    EffectsVolume,
    FullScreen,
    Vsync,
    LandingPreview,
    FitMap,
    ColourHelp,
    ColourHelpOffered,
    ReducedMotion,
    LeftHanded,
    TextSize,
    SoundMute,
    Acceler,
    DayOrNight,
    AnalyticsOptOut,
    Haptics,
    MusicVolume,
    // theme, power-ups, scores
    SelectedTheme,
    HammerUse,
    ChangeUse,
    DoubleUse,
    HighScore,
    HighscoreRubic,
    LeaderboardNormal,
    LeaderboardColour,
    // marks and prompts
    RateUs,
    FirstTime,
    FirstTime2,
    FirstTime3,
    FirstDaily,
    FirstSave,
    RestartButton,
    StartVornMode,
    DailyTimer,
    DailyOpenRoll,
    NextGiftAt,
    // the daily puzzle and the player
    DailyPuzzleDay,
    DailyPuzzleScore,
    DailyPuzzleBest,
    DailyPuzzleBestDay,
    DailyPuzzleStreak,
    PlayerId,
    PlayerName,
    DailyPuzzleHistory,  // the scored days, "day score lines" joined by ';', oldest first
    // the leaderboard server
    LeaderboardServer,   // its address; empty: everything stays on this device
    LeaderboardConsent,  // 0 not asked yet, 1 games are sent, 2 they are not
    LeaderboardOutbox,   // games not sent yet, one body a line
    // the player's language: a catalog's code, empty for the system's
    Language,
    Count
};
inline constexpr size_t kProfileKeys = static_cast<size_t>(ProfileKey::Count);

// Which keys a change touched.
using ProfileChanges = std::bitset<kProfileKeys>;

// How a loaded or written value outside [lo, hi] is brought back.
enum class OutOfRange {
    Keep,     // any value stands
    Clamp,    // to the nearest end; a float that is no number reads as the default
    Default,  // anything but lo, lo + step, ... hi reads as the default
};

struct ProfileKeyRule {
    ProfileKey key;
    const char* name;        // the store's key, as stored since it was first written
    ProfileValue byDefault;  // its type is the key's type; a missing key reads as this
    OutOfRange range = OutOfRange::Keep;
    double lo = 0, hi = 0, step = 0;
};

constexpr int kMaxPowerupCount = 999;

// In ProfileKey order.
const std::array<ProfileKeyRule, kProfileKeys>& profileKeys();
const ProfileKeyRule& ruleOf(ProfileKey k);
const char* keyName(ProfileKey k);

class Profile {
  public:
    // A key that is missing, or stored with another type, reads as its default; one out of range
    // as the table says. Nothing read so is marked as changed.
    using Lookup = std::function<std::optional<ProfileValue>(const std::string& name)>;
    static Profile load(const Lookup& stored);
    Profile();

    int getInt(ProfileKey k) const;
    float getFloat(ProfileKey k) const;
    const std::string& getString(ProfileKey k) const;
    // Held in the store with its own type (not only the default).
    bool stored(ProfileKey k) const { return stored_.test(index(k)); }

    // A write of a key not stored yet counts as a change even with the default value: as a write
    // always did, it puts the key in the store.
    ProfileChanges set(ProfileKey k, ProfileValue v);
    ProfileChanges erase(ProfileKey k);

    // The names the game knows them by.
    bool soundMuted() const { return getInt(ProfileKey::SoundMute) == 1; }
    int selectedTheme() const { return getInt(ProfileKey::SelectedTheme); }
    float highScore() const { return getFloat(ProfileKey::HighScore); }
    float highscoreRubic() const { return getFloat(ProfileKey::HighscoreRubic); }
    float best(bool colour) const { return colour ? highscoreRubic() : highScore(); }
    bool mark(ProfileKey k) const { return getInt(k) == 1; }
    int powerups(ProfileKey count) const { return getInt(count); }

    ProfileChanges setMark(ProfileKey k) { return set(k, 1); }
    // Adds n (negative: spends), within 0 .. kMaxPowerupCount.
    ProfileChanges grant(ProfileKey count, int n) { return set(count, getInt(count) + n); }
    // The best of the mode, if this score beats it.
    ProfileChanges offerBest(bool colour, float score);
    // One more game over; the count before it is returned through `before`.
    ProfileChanges countGameOver(int& before);

    // What the store is to be told: a value per changed key, nullopt to delete it; and forgets
    // them, so that the next save writes only what changes after.
    struct Write {
        std::string name;
        std::optional<ProfileValue> value;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> takeWrites();
    const ProfileChanges& pending() const { return pending_; }

  private:
    static size_t index(ProfileKey k) { return static_cast<size_t>(k); }
    std::array<ProfileValue, kProfileKeys> values_;
    ProfileChanges stored_;
    ProfileChanges pending_;
};

// What a value becomes under its key's type and range: nullopt for a wrong type.
std::optional<ProfileValue> fitToRule(const ProfileKeyRule& rule, const ProfileValue& v);

}  // namespace model
