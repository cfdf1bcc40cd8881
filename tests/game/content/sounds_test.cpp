// The synthesised clips and the start-up job that makes them.
#include "game/content/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/content/music.h"

namespace {

std::weak_ptr<const engine::AudioClip> g_made[6];

// Runs after every static destructor of objects made after it was registered.
void checkClipsAtExit() {
    for (const auto& w : g_made)
        if (w.expired()) std::_Exit(3);
    std::_Exit(0);
}

// An exit in the first moments of start-up runs the static destructors while the start-up job
// may still be copying clips: a clip destroyed there is freed under the job. Registered before
// the clips exist, the check runs after any destructor of theirs would have.
TEST(SoundsDeathTest, ClipsOutliveTheExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no clip made yet
    EXPECT_EXIT(
        {
            std::atexit(checkClipsAtExit);
            sounds::prepare();
            g_made[0] = sounds::spawn();
            g_made[1] = sounds::place();
            g_made[2] = sounds::throwAway();
            g_made[3] = sounds::lineCleared();
            g_made[4] = sounds::cup(0);
            g_made[5] = sounds::cup(1);
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

using sounds::Cue;

float peakOf(const engine::AudioClip& c) {
    float m = 0.0f;
    for (float s : c.samples) m = std::max(m, std::abs(s));
    return m;
}
float biggestStep(const std::vector<float>& s, size_t stride = 1) {
    float m = 0.0f;
    for (size_t i = stride; i < s.size(); i += 1) m = std::max(m, std::abs(s[i] - s[i - stride]));
    return m;
}
// Sign changes a second over the clip's first `seconds`: higher notes change sign more often.
float crossingsPerSecond(const engine::AudioClip& c, float seconds) {
    const size_t n = std::min(c.samples.size(), static_cast<size_t>(seconds * c.sampleRate));
    int k = 0;
    for (size_t i = 1; i < n; ++i) k += (c.samples[i - 1] < 0.0f) != (c.samples[i] < 0.0f);
    return static_cast<float>(k) / seconds;
}

TEST(Cues, EachIsShortDistinctAndStartsAndEndsInSilence) {
    std::set<std::string> names;
    std::vector<engine::ClipRef> all;
    for (int i = 0; i < static_cast<int>(Cue::Count); ++i) {
        const engine::ClipRef c = sounds::cue(static_cast<Cue>(i));
        ASSERT_TRUE(c) << "cue " << i;
        SCOPED_TRACE(c->name);
        EXPECT_TRUE(names.insert(c->name).second) << "its name is its own";
        EXPECT_GT(c->length(), 0.03f);
        EXPECT_LT(c->length(), 2.0f);
        EXPECT_GT(peakOf(*c), 0.1f);
        EXPECT_LT(peakOf(*c), 0.7f) << "room for the others in the mix";
        EXPECT_LT(biggestStep(c->samples), 0.25f) << "a step that large is a click";
        EXPECT_LT(std::abs(c->samples.front()), 0.01f);
        EXPECT_LT(std::abs(c->samples.back()), 0.01f);
        for (const auto& other : all) EXPECT_NE(other->samples, c->samples);
        all.push_back(c);
    }
}

TEST(Cues, ClearsRiseWithTheLinesOfThePass) {
    EXPECT_EQ(sounds::clear(0), nullptr);
    EXPECT_EQ(sounds::clear(1), sounds::cue(Cue::Clear1));
    EXPECT_EQ(sounds::clear(2), sounds::cue(Cue::Clear2));
    EXPECT_EQ(sounds::clear(3), sounds::cue(Cue::Clear3));
    EXPECT_EQ(sounds::clear(9), sounds::cue(Cue::Clear3));
    const float one = crossingsPerSecond(*sounds::clear(1), 0.3f);
    const float two = crossingsPerSecond(*sounds::clear(2), 0.3f);
    const float three = crossingsPerSecond(*sounds::clear(3), 0.3f);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
}

TEST(Cues, PrizesAndPowerUpsHaveTheirOwn) {
    const struct {
        const char* prize;
        Cue cue;
    } prizes[] = {{"hammer", Cue::PrizeHammer},     {"shape", Cue::PrizeChange},
                  {"doubleCoin", Cue::PrizeDouble}, {"theme", Cue::PrizeTheme},
                  {"allPowerups", Cue::PrizeAll},   {"empty", Cue::PrizeNothing}};
    for (const auto& p : prizes) EXPECT_EQ(sounds::prize(p.prize), p.cue) << p.prize;
    EXPECT_EQ(sounds::powerup(0), Cue::Hammer);
    EXPECT_EQ(sounds::powerup(1), Cue::Change);
    EXPECT_EQ(sounds::powerup(2), Cue::Double);
}

// Stereo frames of a track, rendered in device-sized blocks.
std::vector<float> renderTrack(music::Mood mood, uint64_t seed, double seconds) {
    const engine::MusicRef t = music::make(mood, seed);
    const int rate = 44100, block = 512;
    std::vector<float> out(static_cast<size_t>(seconds * rate) / block * block * 2, 0.0f);
    for (size_t at = 0; at < out.size(); at += 2 * block) t->render(out.data() + at, block, rate);
    return out;
}

TEST(Music, PlaysEverySecondUnderFullScaleWithoutClicks) {
    for (music::Mood mood : {music::Mood::Menu, music::Mood::Play}) {
        const auto s = renderTrack(mood, 7, 60.0);
        EXPECT_LT(biggestStep(s, 2), 0.05f);
        float peak = 0.0f;
        for (float x : s) peak = std::max(peak, std::abs(x));
        EXPECT_LT(peak, 0.8f);
        for (size_t second = 0; second + 1 < s.size() / 88200; ++second) {
            double sum = 0;
            for (size_t i = second * 88200; i < (second + 1) * 88200; ++i) sum += s[i] * s[i];
            EXPECT_GT(std::sqrt(sum / 88200), 0.02) << "second " << second;
        }
    }
}

TEST(Music, ASeedGivesTheSameMusicAndPhrasesDoNotComeBack) {
    EXPECT_EQ(renderTrack(music::Mood::Menu, 5, 3.0), renderTrack(music::Mood::Menu, 5, 3.0));
    EXPECT_NE(renderTrack(music::Mood::Menu, 5, 3.0), renderTrack(music::Mood::Menu, 6, 3.0));
    EXPECT_NE(renderTrack(music::Mood::Menu, 5, 3.0), renderTrack(music::Mood::Play, 5, 3.0));

    // A minute and a half of each, cut into bars: no bar's loudness contour comes back whole, as it
    // would in a loop of a few phrases.
    const struct {
        music::Mood mood;
        double bpm;
    } moods[] = {{music::Mood::Menu, 66.0}, {music::Mood::Play, 80.0}};
    for (const auto& m : moods) {
        const auto s = renderTrack(m.mood, 5, 90.0);
        const size_t bar = static_cast<size_t>(4 * 60.0 / m.bpm * 44100), slice = bar / 32;
        std::vector<std::vector<float>> contours;
        for (size_t at = 0; (at + bar) * 2 <= s.size(); at += bar) {
            std::vector<float> c;
            for (size_t k = 0; k < 32; ++k) {
                float e = 0;
                for (size_t i = at + k * slice; i < at + (k + 1) * slice; ++i)
                    e += std::abs(s[2 * i]);
                c.push_back(e / static_cast<float>(slice));
            }
            contours.push_back(c);
        }
        ASSERT_GT(contours.size(), 20u);
        for (size_t a = 0; a < contours.size(); ++a)
            for (size_t b = a + 1; b < contours.size(); ++b) {
                float d = 0;
                for (size_t k = 0; k < 32; ++k)
                    d = std::max(d, std::abs(contours[a][k] - contours[b][k]));
                EXPECT_GT(d, 1e-3f) << "bars " << a << " and " << b << " are the same";
            }
    }
}

}  // namespace
