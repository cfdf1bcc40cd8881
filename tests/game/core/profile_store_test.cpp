#include "game/core/profile_store.h"

#include <gtest/gtest.h>

#include "engine/harness.h"
#include "engine/store.h"
#include "game/core/game_state.h"

namespace {

using model::ProfileKey;

const char* const kTheme = model::keyName(ProfileKey::SelectedTheme);

int storedTheme() {
    const auto v = engine::prefs().get(kTheme);
    return v ? std::get<int>(*v) : -1;
}

class ProfileStoreTest : public ::testing::Test {
  protected:
    engine::Harness h;
    game::ProfileStore& profile = game::context().profile;
};

// What a component changes through its context is what the rest of the game reads, and is in
// the store at once; it is durable only after the flush.
TEST_F(ProfileStoreTest, ChangesThroughTheContextReachTheStoreAndEveryReader) {
    profile.set(ProfileKey::SelectedTheme, 5);
    EXPECT_EQ(storedTheme(), 5);
    EXPECT_EQ(game::profile().selectedTheme(), 5);
    EXPECT_TRUE(engine::prefs().hasPendingChanges());
    EXPECT_TRUE(profile.flush());
    EXPECT_FALSE(engine::prefs().hasPendingChanges());

    game::setProfile(ProfileKey::SelectedTheme, 6);
    EXPECT_EQ(profile.get().selectedTheme(), 6);
}

// A write around the profile (the saved game's keys, a script, another store) is read at the
// next look, without anyone asking for a reload.
TEST_F(ProfileStoreTest, AWriteAroundItIsReadAtTheNextLook) {
    profile.set(ProfileKey::SelectedTheme, 5);
    engine::prefs().setInt(kTheme, 7);
    EXPECT_EQ(profile.get().selectedTheme(), 7);

    // A change made after it keeps the store's value of every other key.
    engine::prefs().setInt(model::keyName(ProfileKey::RateUs), 7);
    profile.set(ProfileKey::SelectedTheme, 8);
    EXPECT_EQ(profile.get().getInt(ProfileKey::RateUs), 7);

    engine::setPrefs(engine::openMemoryStore());
    EXPECT_EQ(profile.get().selectedTheme(),
              std::get<int>(model::ruleOf(ProfileKey::SelectedTheme).byDefault))
        << "a new store starts from the defaults";
    EXPECT_EQ(storedTheme(), -1) << "reading wrote nothing";
}

// A hand-edited key is saved at once and read as the profile reads any stored key.
TEST_F(ProfileStoreTest, AStoredKeyIsSavedAndReadAtOnce) {
    const model::Profile& before = profile.get();
    game::writeStoredKey(kTheme, engine::StoreValue(9));
    EXPECT_FALSE(engine::prefs().hasPendingChanges());
    EXPECT_EQ(profile.get().selectedTheme(), 9);
    EXPECT_EQ(&before, &profile.get()) << "one profile, read again in place";
}

}  // namespace
