/*
 * Plays the rules of the cube board: it clears full lines, scores them, grows the board and
 * decides when no offered shape fits any more. CheckForMatch examines each line; a full one goes
 * through clearCell and then LineDestroyed, which adds the points and may start a level-up. The
 * same pass starts CheckEndTimer, which waits and then lets CheckEnd either save the game or set
 * gameover. update() runs apart from that: it counts the shown score up towards the real one, or,
 * once gameover is set, fills the game-over menu. levelingUp links the two, holding back both the
 * count-up and the menu.
 */
#include "game/rules/match_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/core/names.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/game_center_control.h"
#include "game/meta/main_singleton.h"
#include "game/meta/powerups.h"
#include "game/meta/share_control.h"
#include "game/pieces/game_cube.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/rules/save_game_system.h"

namespace {

// Thresholds of the score-mark events, in the order they are reported.
struct ScoreMark {
    float atLeast;
    const char* event;
};
// Keep the thresholds ascending: LineDestroyed tests only the entry scoreLog points at, so a low
// mark placed behind a high one would wait for the high one.
constexpr ScoreMark kScoreMarks[] = {
    {500, "score_500"},     {1000, "score_1000"},     {2000, "score_2000"},
    {3000, "score_3000"},   {4000, "score_4000"},     {5000, "score_5000"},
    {10000, "score_10000"}, {20000, "score_20000"},   {30000, "score_30000"},
    {50000, "score_50000"}, {100000, "score_100000"},
};
constexpr int kScoreMarkCount = static_cast<int>(std::size(kScoreMarks));

// Normal count-up speed per board size, in points per second.
constexpr float kCountUpPerSize = 2.5f;
// Used while resumeAfterLoadGame is set, so a loaded score does not crawl up from where the label
// starts: on a size 3 board 187.5 points a second instead of 7.5.
constexpr float kResumeCountUpPerSize = 62.5f;
constexpr float kResumeCountUpPerSizeRubic = 40.0f;
// In seconds; update() counts it down, and neither the count-up nor the game-over menu goes on
// before it has run out.
constexpr float kLevelUpPause = 1.0f;
constexpr float kEndCheckDelay = 0.3f;

void playOnMainCamera(const engine::ClipRef& clip) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    if (auto* src = cam->getComponent<engine::AudioSource>()) src->playOneShot(clip);
}

engine::GameObject* script() {
    return engine::find(names::kScript);
}

template <class T>
T* onScript() {
    engine::GameObject* s = script();
    return s ? s->getComponent<T>() : nullptr;
}

// A null array or an index outside it reads as not full, so a line with a missing cell never
// clears.
bool flagAt(const BoolArray& flags, int k) {
    return flags && k >= 0 && static_cast<size_t>(k) < flags->size() &&
           (*flags)[static_cast<size_t>(k)];
}

// Reads outside a grid (a short row, a missing row) as 0.
int cellOf(const MatchControl::Grid& g, size_t r, size_t c) {
    if (r >= g.size() || c >= g[r].size()) return 0;
    return g[r][c];
}

// Turns rows parted by '-' into a grid of 0 and 1: "110-011" becomes {1,1,0} and {0,1,1}. An empty
// text gives one row without columns, which HasPattern never fits.
void parsePattern(const std::string& text, MatchControl::Grid& out) {
    size_t rows = 1;
    for (char ch : text) rows += ch == '-';
    // Without a '-' find() returns npos, and the minimum makes the whole text one row.
    const size_t columns = std::min(text.find('-'), text.size());
    out.resize(rows);
    size_t r = 0, c = 0;
    // The grid is reused between shapes, so the old cells are wiped here; a row shorter than the
    // first keeps zeros at its end.
    for (auto& row : out) row.assign(columns, 0);
    for (char ch : text) {
        if (ch == '-') {
            ++r;
            c = 0;
            continue;
        }
        // A row longer than the first has no columns for its extra characters.
        if (c < columns) out[r][c] = ch == '1' ? 1 : 0;
        ++c;
    }
}

// Cell index of row r, column c of a face grid.
int faceCell(int face, int n, int r, int c) {
    // An index is a * n2 + b * n + c, and each face holds one of the three fixed at 0 or n - 1.
    // With n = 3, face 2 at row 1, column 2 is 9 + 6 + 2 = 17.
    const int n2 = n * n;
    switch (face) {
        case 1:
            return r * n2 + c * n;
        case 2:
            return r * n2 + c * n + (n - 1);
        case 3:
            return r * n2 + (n - 1) * n + c;
        case 4:
            return r * n2 + c;
        case 5:
            return r * n + c;
        case 6:
            return (n - 1) * n2 + r * n + c;
        default:
            return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------- the frame

void MatchControl::update() {
    if (engine::input().getKeyDown(engine::Key::G)) {
        gameover = true;
        hidePlayControls();
        if (auto* saver = onScript<SaveGameSystem>()) saver->ResetNow();
    }

    // This must run before the gameover return below, since GameOverPresentation waits for
    // levelingUp to drop. The flag drops on the frame after the timer reaches zero, not on the
    // same one.
    if (levelingTimer > 0.0f)
        levelingTimer -= engine::time().deltaTime;
    else
        levelingUp = false;

    if (gameover) {
        GameOverPresentation();
        return;
    }

    if (!MainSingleton::colorGameMode)
        countUp(tempScore, temptempScore, score, kResumeCountUpPerSize);
    else
        countUp(tempScoreRubic, temptempScoreRubic, scoreRubic, kResumeCountUpPerSizeRubic);
}

// Moves the shown score towards the target by frame time and launches a cup whenever it has passed
// the last cup's mark by more than a point. At normal speed a 3-point line on a size 3 board takes
// 0.4 s.
void MatchControl::countUp(float& shown, float& lastCup, float target, float fastSpeedPerSize) {
    if (shown < target) {
        if (!levelingUp) {
            const float n = static_cast<float>(static_cast<int>(MainCubeCreate::expandSize));
            const float speed = (resumeAfterLoadGame ? fastSpeedPerSize : kCountUpPerSize) * n;
            shown += engine::time().deltaTime * speed;
            showScore(shown);
        }
        if (shown > lastCup + 1.0f) {
            // lastCup moves on even when no cup flies, so the points skipped after a load are not
            // owed a cup later.
            if (!resumeAfterLoadGame) LaunchCup();
            lastCup = shown;
        }
    } else {
        // Catching up ends the fast count after a load. Assigning the target also takes back the
        // last step's overshoot, and a target below the shown value is taken at once.
        resumeAfterLoadGame = false;
        shown = target;
        showScore(shown);
    }
}

void MatchControl::showScore(float shown) {
    engine::GameObject* o = lblScore.get();
    auto* label = o ? o->getComponent<engine::Label>() : nullptr;
    if (label) label->text = formatN0(shown);
}

// Rounds to a whole number, halves away from zero, and groups by thousands: 1234567.4 gives
// "1,234,567".
std::string MatchControl::formatN0(double value) {
    // clamp() lets NaN through and llround() has no defined result for it, so non-finite values
    // stop here.
    if (!std::isfinite(value)) return "0";
    // Past this a float score has no whole-number precision left to show anyway.
    constexpr double kLimit = 9.0e18;
    // The limit lies below the largest long long, about 9.22e18, so neither the rounding nor the
    // negation below can overflow.
    const long long whole = std::llround(std::clamp(value, -kLimit, kLimit));
    const std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string out = whole < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in "1234" that is before
        // the 2. The test on i keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// Called every frame while the game is over, but does its work once, after any level-up pause.
void MatchControl::GameOverPresentation() {
    if (levelingUp || rateCountOnce) return;  // the level-up pause first; then fill it once
    auto& prefs = engine::prefs();
    auto text = [](const char* name, const std::string& t) {
        if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(name))
            if (auto* l = o->getComponent<engine::Label>()) l->text = t;
    };
    // Plain decimal numbers here, without separators.
    auto plain = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
        return std::string(buf);
    };
    auto hideSprite = [](const char* name) {
        if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(name))
            if (auto* sp = o->getComponent<engine::Sprite>()) sp->setEnabled(false);
    };

    if (engine::GameObject* menu = gameOverMenu.get()) menu->setActive(true);
    // Both bests are read before they are overwritten below, so the menu shows the previous best
    // even when this game has beaten it.
    const float best = prefs.getFloat("highScore");
    const float bestColour = prefs.getFloat("highscoreRubic");
    text("lblHighGameOver", plain(best));
    text("lblCurrentGameOver", plain(score));
    text("lblPoints", "");
    for (const char* n : {"Cup_Score", "Cup_Score2", "btnPause", "btnGift"}) hideSprite(n);
    // Overwrites the two labels filled above, so it has to come after them.
    if (MainSingleton::colorGameMode) {
        text("lblHighGameOver", plain(bestColour));
        text("lblCurrentGameOver", plain(scoreRubic));
    }
    // An equal score is not a new best.
    if (score > best) {
        text("lblGameOverVsHighScore", "New Highscore");
        prefs.setFloat("highScore", score);
        GameCenterControl::scoreToReport = static_cast<int64_t>(score);
        GameCenterControl::reportScore = true;
    }
    if (scoreRubic > bestColour) {
        text("lblGameOverVsHighScore", "New Highscore");
        prefs.setFloat("highscoreRubic", scoreRubic);
        GameCenterControl::scoreToReportColor = static_cast<int64_t>(scoreRubic);
        GameCenterControl::reportScoreColor = true;
    }
    // n is the count before this game, so a counter starting at 0 opens the rating menu at the
    // fifth game over and, as it only grows here, not again.
    const int n = prefs.getInt("rateus");
    prefs.setInt("rateus", n + 1);
    if (n == 4)
        if (engine::GameObject* r = rateMenu.get()) r->setActive(true);
    // Guards the whole function, not just the rating count: without it each frame would raise the
    // counter and write the preferences again.
    rateCountOnce = true;
    // A best score is worth keeping at once, whatever happens to the app next.
    prefs.save();
}

void MatchControl::LaunchCup() {
    if (cupAnim) {
        engine::GameObject& cup = engine::instantiate(cupAnim);
        if (auto* flight = cup.getComponent<engine::TweenPosition>()) {
            flight->from =
                glm::vec3(static_cast<float>(engine::random().range(-250, 250)), 0.0f, 0.0f);
            flight->duration = engine::random().range(0.5f, 1.5f);
            flight->playForward();
        }
        if (Powerups::scoreDoubler > 1)
            if (auto* spin = cup.getComponent<engine::TweenRotation>()) spin->playForward();
    }
    // An empty list would leave no valid index to draw. The upper bound of the integer range is
    // exclusive, so the size itself is never drawn.
    if (!cupSounds.empty())
        playOnMainCamera(cupSounds[static_cast<size_t>(
            engine::random().range(0, static_cast<int>(cupSounds.size())))]);
}

void MatchControl::hidePlayControls() {
    for (const engine::Handle& h : {topBar, powerups, button1, button2, button3})
        if (engine::GameObject* o = h.get()) o->setActive(false);
}

// ---------------------------------------------------------------- line clearing

void MatchControl::CheckForMatch(int cubeSize, const BoolArray& isFull) {
    // Starts from "nothing cleared"; examineLine drops the flag at the first line it clears, and
    // CheckEndTimer reads it to decide whether the builder must refresh its flags.
    passLeftBoardAsIs_ = true;
    // Other sizes clear nothing, yet the end check below is still started.
    if (cubeSize >= 3 && cubeSize <= 5) {
        const int n = cubeSize;
        const int n2 = n * n;
        // The three loops cover the three axes, n2 lines each, 27 in all for n = 3. The last needs
        // two levels because its starts are not evenly spaced: 0, 1, 2, then 9, 10, 11, then 18,
        // 19, 20. n comes from the parameter, so a level-up in the middle of the pass does not
        // change the lines examined.
        for (int s = 0; s < n2 * n; s += n) examineLine(s, 1, n, isFull);
        for (int s = 0; s < n2; ++s) examineLine(s, n2, n, isFull);
        for (int layer = 0; layer < n; ++layer)
            for (int z = 0; z < n; ++z) examineLine(layer * n2 + z, n, n, isFull);
    }
    startRoutine(CheckEndTimer(kEndCheckDelay, cubeSize, isFull));
}

// Takes the n cells from start on, stride apart: start 2 with stride 9 and n = 3 is cells 2, 11
// and 20. All must be full and, in multicolour play, of one colour.
void MatchControl::examineLine(int start, int stride, int n, const BoolArray& isFull) {
    for (int i = 0; i < n; ++i)
        if (!flagAt(isFull, start + i * stride)) return;
    if (MainCubeCreate::multiColor) {
        // A cell flagged occupied without a unit cube has no colour: its line is not of one.
        int first = 0;
        if (!unitColour(start, first)) return;
        for (int i = 1; i < n; ++i) {
            int c = 0;
            if (!unitColour(start + i * stride, c) || c != first) return;
        }
    }
    passLeftBoardAsIs_ = false;
    // The cells are cleared before the line is scored, because LineDestroyed may ask for the board
    // to grow.
    for (int i = 0; i < n; ++i) clearCell(start + i * stride);
    LineDestroyed();
}

// Gives null for a missing list or an index outside it, so callers test the result.
engine::GameObject* MatchControl::cellAt(int k) const {
    if (!allCubes || k < 0 || static_cast<size_t>(k) >= allCubes->size()) return nullptr;
    return (*allCubes)[static_cast<size_t>(k)].get();
}

// colour is written only when the result is true.
bool MatchControl::unitColour(int k, int& colour) const {
    engine::GameObject* cell = cellAt(k);
    if (!cell || cell->childCount() == 0) return false;
    auto* unit = cell->child(0)->getComponent<GameCube>();
    if (!unit) return false;
    colour = unit->colorNumber;
    return true;
}

void MatchControl::clearCell(int k) {
    engine::GameObject* cell = cellAt(k);
    if (!cell || cell->childCount() == 0) return;
    engine::GameObject& unit = *cell->child(0);
    // Still the cell's child until the frame ends, so a second line through it clears it again.
    engine::destroy(unit);
    if (auto* mc = cell->getComponent<MainCube>()) mc->setFree();

    // Copying after destroy() works only because the unit lives until the frame ends; this must
    // not be moved to a later frame.
    engine::GameObject& copy =
        engine::instantiate(unit, unit.transform().position(), unit.transform().rotation());
    if (auto* gc = copy.getComponent<GameCube>()) {
        gc->thisIsFakeShowCube = true;
        gc->setEnabled(true);
    }
    // Only a picture: a growth that starts now must not let the old cells adopt it.
    if (auto* box = copy.getComponent<engine::BoxCollider>()) box->setEnabled(false);
}

// ---------------------------------------------------------------- scoring and levels

void MatchControl::LineDestroyed() {
    // Runs once per cleared line, so a cell shared by two lines counts towards both.
    auto& prefs = engine::prefs();
    // The stored key makes the event and the hint happen on the first line only, across restarts
    // too.
    if (prefs.getInt("firstTime3") != 1) {
        AnalyticsEventControl::Raise("tutorial_end");
        if (engine::GameObject* hint = fingerRotate.get()) hint->setActive(true);
        prefs.setInt("firstTime3", 1);
    }

    // A line on a size 4 board with a doubler of 2 is worth 8.
    const int points = MainCubeCreate::expandSize * Powerups::scoreDoubler;
    if (MainSingleton::colorGameMode) {
        scoreRubic += static_cast<float>(points);
        ShareControl::score = scoreRubic;
    } else {
        score += static_cast<float>(points);
        ShareControl::score = score;
        // Marks are reported in order, one per line at most, so a jump past two takes two lines.
        const int next = scoreLog;
        if (next >= 0 && next < kScoreMarkCount && score >= kScoreMarks[next].atLeast) {
            AnalyticsEventControl::Raise(kScoreMarks[next].event);
            scoreLog = next + 1;
        }
    }

    ++successCounter;
    if (Powerups::doublePointCounter > 0) --Powerups::doublePointCounter;
    if (MainCubeCreate::expandSize == 4) neededLineForNextLevel = 16;
    // Size 5 is the last, so no further level is counted towards; the points have been added
    // already.
    if (MainCubeCreate::expandSize > 4) return;
    if (successCounter < neededLineForNextLevel) {
        playOnMainCamera(lineDestroySound);
        return;
    }

    levelingUp = true;
    // Must be set along with levelingUp, as update() clears that flag as soon as the timer is not
    // positive.
    levelingTimer = kLevelUpPause;
    MainControl::currentCubeSize += 1;
    // Takes effect at once: another line cleared in the same pass is scored with the new size and
    // counts towards the next level.
    MainCubeCreate::expandSize += 1;
    MainCubeCreate::canChildNow = true;
    MainCubeCreate::expandNow = true;
    if (MainCubeCreate::expandSize == 4) AnalyticsEventControl::Raise("cube_levelup_1");
    if (MainCubeCreate::expandSize == 5) AnalyticsEventControl::Raise("cube_levelup_2");
    successCounter = 0;
}

// ---------------------------------------------------------------- end of the game

engine::Routine MatchControl::CheckEndTimer(float timer, int cubeSize, BoolArray isFull) {
    // exchange() also resets the flag, so it speaks for one pass only. The refresh comes before
    // the wait, leaving it done by the time CheckEnd reads the board.
    if (!std::exchange(passLeftBoardAsIs_, false))
        if (auto* builder = onScript<MainCubeCreate>()) builder->RefreshBools();
    // The routine resumes after its caller has returned, which is why the array is a by-value
    // parameter and not a reference.
    co_await engine::wait(timer);
    CheckEnd(cubeSize, isFull);
}

// The game goes on if at least one offered shape fits somewhere. Slots without a piece are
// skipped, so when none holds one the game ends; the slots must be filled before the delay is
// over.
void MatchControl::CheckEnd(int cubeSize, const BoolArray& cubeBools) {
    bool anyFits = false;
    for (const char* name : {names::kSlot1, names::kSlot2, names::kSlot3}) {
        // A slot hidden by an earlier game over still offers its shape.
        engine::GameObject* o = engine::Engine::current().findIncludingInactive(name);
        auto* slot = o ? o->getComponent<SwipeButton>() : nullptr;
        if (!slot || !slot->currentObject) continue;
        if (CheckEndForShapes(cubeSize, cubeBools, slot->shapeOfCurrent, slot->randomColorId))
            anyFits = true;
    }

    auto* saver = onScript<SaveGameSystem>();
    if (anyFits) {
        if (saver) saver->SaveNow();
        return;
    }
    // A second check of the same end (two drops within the delay) must not report it twice.
    const bool alreadyOver = gameover;
    // update() sees this and brings up the menu.
    gameover = true;
    hidePlayControls();
    if (!alreadyOver)
        AnalyticsEventControl::Raise(MainSingleton::colorGameMode ? "level_gameoverRubik"
                                                                  : "level_gameover");
    // The finished game's save is reset, where a game that goes on is saved above.
    if (saver) saver->ResetNow();
}

bool MatchControl::CheckEndForShapes(int cubeSize, const BoolArray& cubeBools,
                                     const std::string& shapeToCheck, int colorId) {
    parsePattern(shapeToCheck, pattern_);
    if (MainCubeCreate::multiColor) {
        // In multicolour play the colour number is also the face number, so a piece is tried on
        // its own face alone.
        if (colorId < 1 || colorId > 6) return false;
        return faceFits(colorId, cubeSize, cubeBools);
    }
    // One fitting face is enough, so the order affects only how soon the search stops.
    for (int face : {1, 4, 3, 5, 6, 2})
        if (faceFits(face, cubeSize, cubeBools)) return true;
    return false;
}

// Builds the face as a grid where 1 is a free cell and 0 an occupied one, then looks for the
// shape's ones on free cells.
bool MatchControl::faceFits(int face, int cubeSize, const BoolArray& cubeBools) {
    // No board is larger than 5; a wrong size must not make a grid of any size it likes.
    const int n = std::clamp(cubeSize, 0, 16);
    const bool board = cubeSize >= 3 && cubeSize <= 5;
    // A board whose array is too short reads its missing cells as free.
    const std::vector<bool>* flags = board && cubeBools ? cubeBools.get() : nullptr;
    const size_t known = flags ? flags->size() : 0;
    face_.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        auto& row = face_[static_cast<size_t>(r)];
        row.resize(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            // Without flags k equals known and fails the test below, so the cell reads as free. A
            // face outside 1 to 6 does the same, as its -1 becomes a huge size_t.
            const size_t k = flags ? static_cast<size_t>(faceCell(face, n, r, c)) : known;
            row[static_cast<size_t>(c)] = k < known && (*flags)[k] ? 0 : 1;
        }
    }
    // Without a footprint function the shape is tried just as it was parsed; with one, a single
    // fitting footprint is enough.
    if (!footprintsForFace) return HasPattern(face_, pattern_);
    for (const Grid& footprint : footprintsForFace(face, pattern_, cubeSize))
        if (HasPattern(face_, footprint)) return true;
    return false;
}

// Slides the pattern, unturned, over the array. Its ones must land on ones and its zeros match
// anything: {1,1} over {0,1,1} fails at x = 0 and fits at x = 1.
bool MatchControl::HasPattern(const std::vector<std::vector<int>>& array,
                              const std::vector<std::vector<int>>& pattern) {
    const size_t rows = pattern.size();
    const size_t columns = rows > 0 ? pattern[0].size() : 0;
    const size_t height = array.size();
    const size_t width = height > 0 ? array[0].size() : 0;
    if (rows > height || columns > width) return false;

    int ones = 0;
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c) ones += cellOf(pattern, r, c) == 1;

    auto fitsAt = [&](size_t x, size_t y) {
        int remaining = ones;
        for (size_t c = 0; c < columns; ++c) {
            for (size_t r = 0; r < rows; ++r) {
                if (cellOf(pattern, r, c) == 1) {
                    // One 1 on an occupied cell sinks this offset.
                    if (cellOf(array, y + r, x + c) != 1) return false;
                    --remaining;
                }
                // Stops as soon as the last 1 is matched. A pattern of zeros only passes here at
                // its first cell, so it fits wherever its size does.
                if (remaining < 1) return true;
            }
        }
        // Reached only by a pattern without cells, which therefore fits nowhere.
        return false;
    };
    for (size_t x = 0; x + columns <= width; ++x)
        for (size_t y = 0; y + rows <= height; ++y)
            if (fitsAt(x, y)) return true;
    return false;
}
