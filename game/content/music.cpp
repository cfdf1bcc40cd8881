#include "game/content/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "game/core/profile_store.h"

namespace music {

namespace {

constexpr float kTau = 6.2831853f;
constexpr float kCrossfadeSeconds = 2.5f;

// One period of a sine, read with linear steps: the music's voices make tens of millions of
// samples a minute, and the table's error stays far under what 16 bits can show.
constexpr int kTable = 4096;
const std::array<float, kTable + 1>& sineTable() {
    static const std::array<float, kTable + 1> t = [] {
        std::array<float, kTable + 1> a{};
        for (int i = 0; i <= kTable; ++i) a[static_cast<size_t>(i)] = std::sin(kTau * i / kTable);
        return a;
    }();
    return t;
}
inline float sine(float phase) {  // phase 0..1
    const float x = phase * kTable;
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    const auto& t = sineTable();
    return t[static_cast<size_t>(i)] +
           (t[static_cast<size_t>(i) + 1] - t[static_cast<size_t>(i)]) * f;
}

enum class Voice { Pad, Bell, Bass };

struct Note {
    double start = 0;  // samples on the track's clock
    float freq = 440;
    float held = 1;  // seconds before its release
    float gain = 0.1f;
    float left = 0.7f, right = 0.7f;
    Voice voice = Voice::Pad;
    float phase[2] = {0, 0};

    float release() const {
        return voice == Voice::Pad ? 1.2f : voice == Voice::Bass ? 0.15f : 0.08f;
    }
    float total() const { return held + release(); }
    // The note's level at t seconds from its start; every shape starts and ends at zero.
    float level(float t) const {
        float a = 0.0f;
        switch (voice) {
            case Voice::Pad: {
                const float up = std::min(1.0f, t / 0.7f);
                a = up * up * (3.0f - 2.0f * up);
                break;
            }
            case Voice::Bell:
                a = std::min(1.0f, t / 0.004f) * std::exp(-t / 0.55f);
                break;
            case Voice::Bass:
                a = std::min(1.0f, t / 0.012f) * (0.65f + 0.35f * std::exp(-t / 0.2f));
                break;
        }
        if (t > held) a *= std::max(0.0f, 1.0f - (t - held) / release());
        return a;
    }
    // The second partial's share: an octave for the pad (a little off, so it breathes), for the
    // bell and the bass a touch of their octave.
    float overtone() const {
        return voice == Voice::Pad ? 0.22f : voice == Voice::Bell ? 0.28f : 0.18f;
    }
    float overtoneRatio() const { return voice == Voice::Pad ? 2.004f : 2.0f; }
};

// How a mood plays: its key, its pace and how busy its voices are. The levels put the music
// alone near -17 LUFS, and a busy game with its cues over it near -16.
struct Style {
    const char* name;
    float bpm;
    float tonic;         // semitones from A4 of the key's keynote, in the chords' octave
    float melodyChance;  // that an eighth of a melody figure sounds
    float restPhrase;    // chance that a phrase leaves the melody out
    bool bassTwice;      // the bass on beats one and three
    bool arpeggio;       // soft chord tones on the eighths
    float padGain, bellGain, bassGain, arpGain;
};

constexpr Style kMenu{"menu", 66.0f, -16.0f, 0.45f, 0.3f, false, false, 0.09f, 0.18f, 0.18f, 0.0f};
constexpr Style kPlay{"play", 80.0f, -19.0f, 0.6f, 0.15f, true, true, 0.072f, 0.15f, 0.2f, 0.055f};

// Chord progressions, in degrees of the major scale, one chord a bar.
constexpr int kProgressions[][4] = {
    {0, 5, 3, 4}, {5, 3, 0, 4}, {0, 2, 5, 3}, {3, 0, 4, 5}, {1, 4, 0, 5},
    {0, 3, 5, 4}, {5, 4, 3, 4}, {3, 4, 2, 5}, {0, 4, 5, 3}, {3, 5, 1, 4},
};
// Melody figures: which eighths of a bar may carry a note (2: a note held for two).
constexpr int kFigures[][8] = {
    {1, 0, 1, 0, 2, 0, 0, 0}, {2, 0, 1, 1, 2, 0, 1, 0}, {1, 1, 2, 0, 1, 0, 0, 0},
    {0, 0, 1, 0, 1, 0, 2, 0}, {2, 0, 0, 0, 1, 1, 1, 0}, {1, 0, 0, 1, 0, 0, 2, 0},
    {2, 0, 2, 0, 1, 0, 1, 0}, {0, 1, 1, 0, 2, 0, 0, 0},
};
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};

float semitonesOf(int degree) {
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int d = degree - 7 * octave;
    return static_cast<float>(kMajor[d] + 12 * octave);
}
float hz(float semitonesFromA4) {
    return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f);
}

class Track : public engine::MusicTrack {
  public:
    Track(const Style& style, uint64_t seed) : style_(style), rng_(seed) {}
    std::string name() const override { return style_.name; }

    void render(float* out, int frames, int rate) override {
        const double end = clock_ + frames;
        const double bar = 4.0 * 60.0 / style_.bpm * rate;
        while (nextBar_ < end) {
            scheduleBar(nextBar_, bar, rate);
            nextBar_ += bar;
        }
        const float dt = 1.0f / static_cast<float>(rate);
        for (Note& n : notes_) {
            const double from = std::max(clock_, n.start);
            const double to = std::min(end, n.start + static_cast<double>(n.total()) * rate);
            const float step0 = n.freq * dt, step1 = n.freq * n.overtoneRatio() * dt;
            const float over = n.overtone();
            for (double s = std::ceil(from); s < to; s += 1.0) {
                const float t = static_cast<float>((s - n.start) * dt);
                // The bell's overtone dies first, as a struck bar's does.
                const float o = n.voice == Voice::Bell ? over * std::exp(-t / 0.18f) : over;
                const float v = n.gain * n.level(t) * (sine(n.phase[0]) + o * sine(n.phase[1]));
                n.phase[0] += step0;
                n.phase[0] -= std::floor(n.phase[0]);
                n.phase[1] += step1;
                n.phase[1] -= std::floor(n.phase[1]);
                const auto i = static_cast<size_t>(s - clock_);
                out[2 * i] += v * n.left;
                out[2 * i + 1] += v * n.right;
            }
        }
        std::erase_if(notes_, [&](const Note& n) {
            return n.start + static_cast<double>(n.total()) * rate <= end;
        });
        clock_ = end;
    }

  private:
    void add(Voice voice, float semis, double start, float held, float gain, float pan) {
        Note n;
        n.voice = voice;
        n.start = start;
        n.freq = hz(style_.tonic + semis);
        n.held = held;
        n.gain = gain;
        const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kTau / 8.0f;
        n.left = std::cos(angle);
        n.right = std::sin(angle);
        notes_.push_back(n);
    }

    // A new phrase: another progression than the last, its own two melody figures and its
    // own register, and sometimes no melody at all.
    void newPhrase() {
        constexpr int count = static_cast<int>(std::size(kProgressions));
        int p = rng_.range(0, count);
        if (p == progression_) p = (p + 1 + rng_.range(0, count - 1)) % count;
        progression_ = p;
        constexpr int figures = static_cast<int>(std::size(kFigures));
        figureA_ = rng_.range(0, figures);
        figureB_ = rng_.range(0, figures);
        form_ = rng_.range(0, 3);
        melody_ = rng_.value() >= style_.restPhrase;
        lift_ = rng_.value() < 0.3f ? 2 : 0;
        inversion_ = rng_.range(0, 3);
    }

    void scheduleBar(double start, double barSamples, int rate) {
        const int inPhrase = bar_ % 4;
        if (inPhrase == 0) newPhrase();
        ++bar_;
        const int chord = kProgressions[progression_][inPhrase];
        const double eighth = barSamples / 8.0;
        const float barSeconds = static_cast<float>(barSamples / rate);
        const float eighthSeconds = barSeconds / 8.0f;

        // The chord held through the bar, its release overlapping the next.
        // Its lowest notes go up an octave by the phrase's inversion.
        for (int k = 0; k < 3; ++k)
            add(Voice::Pad, semitonesOf(chord + 2 * k) + (k < inversion_ ? 12.0f : 0.0f), start,
                barSeconds, style_.padGain, -0.5f + 0.5f * static_cast<float>(k));
        // The bass: the chord's root, low.
        const float root = semitonesOf(chord) - 12.0f;
        if (style_.bassTwice) {
            add(Voice::Bass, root, start, barSeconds * 0.4f, style_.bassGain, 0.0f);
            add(Voice::Bass, rng_.value() < 0.5f ? root : root + 7.0f, start + 4 * eighth,
                barSeconds * 0.4f, style_.bassGain * 0.8f, 0.0f);
        } else {
            add(Voice::Bass, root, start, barSeconds * 0.85f, style_.bassGain, 0.0f);
        }
        // Soft chord tones up and down on the eighths.
        if (style_.arpeggio) {
            static constexpr int shape[8] = {0, 2, 4, 7, 4, 2, 0, 2};
            for (int e = 0; e < 8; ++e)
                if (e % 2 == 0 || rng_.value() < 0.6f)
                    add(Voice::Bell, semitonesOf(chord + shape[e]) + 12.0f, start + e * eighth,
                        eighthSeconds * 0.5f, style_.arpGain * (e % 4 == 0 ? 1.0f : 0.7f),
                        e % 2 == 0 ? 0.35f : -0.35f);
        }
        if (!melody_) {
            // A phrase without its melody still moves: a few high chord tones, here and there.
            for (int e = 0; e < 8; ++e)
                if (rng_.value() < 0.3f)
                    add(Voice::Bell, semitonesOf(chord + 2 * rng_.range(0, 4)) + 12.0f,
                        start + e * eighth, eighthSeconds, style_.bellGain * 0.6f,
                        rng_.range(-0.4f, 0.4f));
            return;
        }
        // The melody: a walk over the scale that lands on the chord on the strong eighths.
        static constexpr int forms[3][4] = {{0, 0, 1, 0}, {0, 1, 0, 1}, {0, 1, 1, 0}};
        const int* figure = kFigures[forms[form_][inPhrase] == 0 ? figureA_ : figureB_];
        for (int e = 0; e < 8; ++e) {
            if (figure[e] == 0 || (figure[e] == 1 && rng_.value() > style_.melodyChance + 0.3f))
                continue;
            static constexpr int steps[] = {-2, -1, -1, 1, 1, 2, 0, 3, -3};
            degree_ += steps[rng_.range(0, static_cast<int>(std::size(steps)))];
            if (e % 4 == 0) {
                // To the nearest note of the chord.
                int best = degree_, far = 99;
                for (int d = degree_ - 3; d <= degree_ + 3; ++d)
                    if (((d - chord) % 7 + 7) % 7 % 2 == 0 && ((d - chord) % 7 + 7) % 7 != 6 &&
                        std::abs(d - degree_) < far) {
                        far = std::abs(d - degree_);
                        best = d;
                    }
                degree_ = best;
            }
            degree_ = std::clamp(degree_, 7, 16);
            const float held = eighthSeconds * (figure[e] == 2 ? 1.8f : 0.9f);
            add(Voice::Bell, semitonesOf(degree_ + lift_), start + e * eighth, held,
                style_.bellGain, 0.15f * static_cast<float>(e % 3 - 1));
        }
    }

    Style style_;
    engine::Random rng_;
    std::vector<Note> notes_;
    double clock_ = 0.0, nextBar_ = 0.0;
    int bar_ = 0;
    int progression_ = -1, figureA_ = 0, figureB_ = 0, form_ = 0, lift_ = 0, inversion_ = 0;
    int degree_ = 9;
    bool melody_ = true;
};

}  // namespace

engine::MusicRef make(Mood mood, uint64_t seed) {
    return std::make_shared<Track>(mood == Mood::Menu ? kMenu : kPlay, seed);
}

engine::MusicRef track(Mood mood) {
    // Made once a run, from its seed (without drawing from the game's own sequence), and kept to
    // its end: a track fading out may still be mixing on the audio thread.
    static engine::MusicRef* tracks[2] = {nullptr, nullptr};
    const int i = mood == Mood::Menu ? 0 : 1;
    if (!tracks[i])
        tracks[i] = new engine::MusicRef(
            make(mood, engine::random().seed() * 2654435761u + static_cast<uint64_t>(i) + 1));
    return *tracks[i];
}

float level() {
    const model::Profile& p = game::profile();
    if (p.soundMuted()) return 0.0f;
    return p.getFloat(model::ProfileKey::SoundVolume) * p.getFloat(model::ProfileKey::MusicVolume);
}

void show(Mood mood) {
    engine::AudioBackend& a = engine::Engine::current().audio();
    // The level first: a track that starts must start at it, not glide there from another.
    // Asked every frame: only a change reaches the mixer, which the audio thread shares.
    if (const float l = level(); l != a.musicGain()) a.setMusicGain(l);
    if (const engine::MusicRef& t = track(mood); t != a.music()) a.setMusic(t, kCrossfadeSeconds);
    // The effects follow the stored volume too, however it was set.
    engine::setListenerVolume(game::profile().getFloat(model::ProfileKey::SoundVolume));
}

void silence() {
    engine::Engine::current().audio().setMusic(nullptr, kCrossfadeSeconds);
}

}  // namespace music
