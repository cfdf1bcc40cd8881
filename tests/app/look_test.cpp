// What a player sees, read off real offscreen frames (540 x 960, byte-identical run to run): the
// mark on the face that takes pieces, colour mode's face bands, the held piece between the slots
// and the board, the dialogs' buttons and the labels' contrast. With ZENTREL_LOOK_DIR set, each
// frame looked at is also written there as a PNG.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/gl_renderer.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/face_frame.h"
#include "game/board/face_marker.h"
#include "game/camera/camera_link.h"
#include "game/content/themes.h"
#include "game/core/colors.h"
#include "game/core/game_state.h"
#include "game/core/settings.h"
#include "game/model/board.h"
#include "game/pieces/main_control.h"
#include "game/scenes/play_driver.h"
#include "game/scenes/splash_scene.h"
#include "game_window.h"

namespace {

using zentrel_test::near;

void keep(const engine::Image& img, const std::string& name) {
    if (const char* dir = std::getenv("ZENTREL_LOOK_DIR"))
        engine::platform::writePng(img, std::string(dir) + "/" + name + ".png");
}

// Whether pixel (x, y), rows from the top, differs between two frames by more than `tol`
// (0..255) in a channel: read off the bytes, as whole frames are compared.
bool differs(const engine::Image& a, const engine::Image& b, int x, int y, int tol) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + size_t(x)) * 4;
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tol) return true;
    return false;
}

// Relative luminance, as contrast ratios are reckoned.
float luminance(glm::vec4 c) {
    auto lin = [](float v) {
        return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.x) + 0.7152f * lin(c.y) + 0.0722f * lin(c.z);
}

class Look : public GameWindow {
  protected:
    // A game of `size` resumed from a saved one whose every third cell holds a cube, with the
    // camera settled; a colour game starts afresh on its empty 5-board.
    void play(int size, bool colour = false) {
        if (!colour) {
            auto& prefs = engine::prefs();
            prefs.setInt("savedSize", size);
            prefs.setFloat("lastScore", 10.0f);
            for (int k = 0; k < size * size * size; k += 3) prefs.setInt(std::to_string(k), 1);
        }
        engine::time().timeScale = 4.0f;  // fewer frames drawn while the board stands up
        startGame(colour);
        h.seconds(3.0);
        engine::time().timeScale = 1.0f;
    }
    engine::Camera& camera() {
        engine::Camera* cam = engine::Camera::main();
        EXPECT_NE(cam, nullptr);
        return *cam;
    }
    glm::vec2 screenOf(glm::vec3 world) {
        const glm::vec3 s = camera().worldToScreenPoint(world);
        return {s.x, s.y};
    }
    glm::vec2 canvasPoint(const std::string& name) {
        const glm::vec3 p = h.object(name).transform().position();
        return engine::ui().canvasToScreen({p.x, p.y});
    }
    float pixelsPerUnit() {
        return engine::ui().canvasToScreen({1, 0}).x - engine::ui().canvasToScreen({0, 0}).x;
    }
    // The face's two in-plane axes.
    static void axesOf(glm::vec3 out, glm::vec3& u, glm::vec3& v) {
        u = std::abs(out.x) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
        v = glm::cross(out, u);
    }
    // The cosine between the face's outward direction and the way to the camera.
    float facing(const face_frame::Pose& p) {
        return glm::dot(p.outward, glm::normalize(camera().transform().position() - p.centre));
    }
    bool facesCamera(const face_frame::Pose& p) { return facing(p) > 0.0f; }
    // Hue of a colour with its brightest channel at 1, so lighting doesn't count.
    static glm::vec3 hue(glm::vec4 c) { return glm::vec3(c) / std::max({c.x, c.y, c.z, 1e-3f}); }
};

// The 3-, 4- and 5-board from eight poses (sides, from above and below, over the pole) and
// straight along three axes: the pixels the mark changes all lie on the face that takes pieces,
// that face looks at us, and so does a second face (seen square on, a cube is a flat mosaic).
class MarkedFace : public Look, public ::testing::WithParamInterface<int> {};

TEST_P(MarkedFace, OnlyTheFaceThatTakesPiecesIsMarked) {
    const int n = GetParam();
    play(n);
    const glm::vec2 poses[] = {{20, 30},  {20, 120},  {20, 210}, {20, 300}, {60, 45}, {300, 45},
                               {160, 30}, {340, 200}, {90, 0},   {270, 0},  {0, 0}};
    for (const glm::vec2 pose : poses) {
        SCOPED_TRACE("size " + std::to_string(n) + ", pitch " + std::to_string(int(pose.x)) +
                     ", yaw " + std::to_string(int(pose.y)));
        play::setCamera(pose.x, pose.y);
        h.frames(3);
        const engine::Image marked = frame();
        keep(marked, "board" + std::to_string(n) + "-" + std::to_string(int(pose.x)) + "-" +
                         std::to_string(int(pose.y)));
        // The face a piece from a slot is turned to, as placement reckons it.
        const glm::vec3 holder = camera_link::holderAngles();
        const int face = MainControl::OrientationFor(holder.x, holder.y).face;
        EXPECT_EQ(h.component<FaceMarker>(names::kScript).markedFace(), face);
        const face_frame::Pose p = face_frame::poseOf(face, n);
        EXPECT_TRUE(facesCamera(p)) << "face " << face << " is marked but turned away";
        int seen = 0;
        for (int f = 1; f <= 6; ++f) seen += facing(face_frame::poseOf(f, n)) > 0.05f ? 1 : 0;
        EXPECT_GE(seen, 2) << "faces in sight";

        engine::GameObject& band = h.object("FaceMark");
        band.setActive(false);
        const engine::Image plain = frame();
        band.setActive(true);

        // Where the marked face lies on screen, with a few pixels of room.
        glm::vec3 u, v;
        axesOf(p.outward, u, v);
        glm::vec2 lo(1e9f), hi(-1e9f);
        const float half = 0.5f * float(n) + 0.1f;
        for (const float a : {-half, half})
            for (const float b : {-half, half}) {
                const glm::vec2 s = screenOf(p.centre + p.outward * 0.52f + u * a + v * b);
                lo = glm::min(lo, s);
                hi = glm::max(hi, s);
            }
        lo -= glm::vec2(6);
        hi += glm::vec2(6);
        int changed = 0, inside = 0;
        for (int y = 0; y < marked.height; ++y)
            for (int x = 0; x < marked.width; ++x) {
                if (!differs(marked, plain, x, y, 5)) continue;
                ++changed;
                const glm::vec2 s(float(x), float(marked.height - 1 - y));
                if (s.x >= lo.x && s.x <= hi.x && s.y >= lo.y && s.y <= hi.y) ++inside;
            }
        EXPECT_GT(changed, 300) << "the mark is plain to see";
        EXPECT_GE(inside, changed * 97 / 100) << "the mark stays on its own face";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MarkedFace, ::testing::Values(3, 4, 5));

// Colour mode: each face shows its colour on its own rim, the face's middle is tinted by no
// colour (see-through plates made the front look green through the right), and the face that
// takes pieces has the wider band.
TEST_F(Look, ColourFacesWearTheirColourOnTheirOwnRim) {
    play(5, true);
    play::setCamera(25, 40);  // two side faces in good view, one of them marked
    h.frames(3);
    const engine::Image img = frame();
    keep(img, "colour-25-40");
    const int marked = h.component<FaceMarker>(names::kScript).markedFace();
    // The same view with no plate at all: what the glass and the backdrop alone show.
    const std::vector<engine::Handle>& plates =
        h.component<MainCubeCreate>(names::kScript).colorPlanes;
    for (const engine::Handle& plate : plates) plate->setActive(false);
    const engine::Image bare = frame();
    for (const engine::Handle& plate : plates) plate->setActive(true);
    int seen = 0;
    for (int face = 1; face <= 6; ++face) {
        const face_frame::Pose p = face_frame::poseOf(face, 5);
        if (facing(p) < 0.4f) continue;  // seen edge-on, a band is a pixel or two
        ++seen;
        SCOPED_TRACE("face " + std::to_string(face));
        glm::vec4 colour;
        ASSERT_TRUE(colors::ofNumber(face, colour));
        glm::vec3 u, v;
        axesOf(p.outward, u, v);
        const glm::vec3 surface = p.centre + p.outward * 0.52f;
        // The bands run along the rim: half a band in from the edge, in the middle of a side.
        const glm::vec4 rim = at(img, screenOf(surface + v * (2.5f - 0.06f)));
        EXPECT_LT(glm::length(hue(rim) - hue(colour)), 0.35f) << "the face's own colour";
        EXPECT_TRUE(near(at(img, screenOf(surface)), at(bare, screenOf(surface)), 6.0f / 255.0f))
            << "the face's middle tinted by a plate";
        // Past a plain band, inside a marked one.
        const glm::vec4 wide = at(img, screenOf(surface + v * (2.5f - 0.2f)));
        EXPECT_EQ(glm::length(hue(wide) - hue(colour)) < 0.35f, face == marked)
            << "marked face " << marked;
    }
    EXPECT_GE(seen, 2);
}

// A colour game with colour help on or off.
struct ColourLook {
    const char* name;
    bool colour;
    bool help;
};

// Colour help marks each face with its symbol but never over a cube: the plate that carried the
// symbol covered the whole face, and the cubes dropped on it were lost. Every cube dropped
// changes the frame over the middle of its cell's side.
class PlacedCubes : public Look, public ::testing::WithParamInterface<bool> {};

TEST_P(PlacedCubes, ShowWhereTheyStandOnAColourBoard) {
    settings::setColourHelpOffered();
    settings::setColourHelp(GetParam());
    play(5, true);
    const std::vector<play::Move> moves = play::legalMoves();
    ASSERT_FALSE(moves.empty());
    const play::Move m = moves.front();
    play::setCamera(m.pitch, m.yaw);
    h.frames(3);
    const engine::Image before = frame();
    ASSERT_TRUE(play::dragSlot(h, m.slot, m.cell));
    h.frames(3);
    for (const int k : m.covers) ASSERT_TRUE(game::session().board.occupied(k)) << "cell " << k;
    play::setCamera(m.pitch, m.yaw);
    h.frames(3);
    const engine::Image after = frame();
    keep(after, std::string("placed-colour-help-") + (GetParam() ? "on" : "off"));
    const glm::vec3 holder = camera_link::holderAngles();
    const face_frame::Pose p =
        face_frame::poseOf(MainControl::OrientationFor(holder.x, holder.y).face, 5);
    for (const int k : m.covers) {
        const glm::vec2 s = screenOf(glm::vec3(model::cellPosition(5, k)) + p.outward * 0.47f);
        int changed = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (differs(before, after, int(s.x) + dx, after.height - 1 - int(s.y) + dy, 30))
                    ++changed;
        EXPECT_GE(changed, 45) << "of 49 pixels over cell " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(ColourHelp, PlacedCubes, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "HelpOn" : "HelpOff"; });

// The landing preview and the refused one differ in shape, not only hue: over the same held
// piece on the same cells, a refusal crosses out the middle of each cell's side with a mark
// far lighter or darker than the piece, whatever its colour, where a landing only outlines it.
class PreviewShapes : public Look, public ::testing::WithParamInterface<ColourLook> {};

TEST_P(PreviewShapes, RefusedCrossesTheCellsALandingOutlines) {
    const ColourLook c = GetParam();
    settings::setColourHelpOffered();
    settings::setColourHelp(c.help);
    play(c.colour ? 5 : 3, c.colour);
    const int n = game::session().size();
    const std::vector<play::Move> moves = play::legalMoves();
    ASSERT_FALSE(moves.empty());
    const play::Move m = moves.front();
    play::setCamera(m.pitch, m.yaw);
    h.frames(3);
    ASSERT_TRUE(play::holdSlot([&] { h.frames(1); }, m.slot, m.cell));
    auto& control = h.component<MainControl>(names::kScript);
    const glm::vec3 holder = camera_link::holderAngles();
    const face_frame::Pose pose =
        face_frame::poseOf(MainControl::OrientationFor(holder.x, holder.y).face, n);
    // What the preview changes: the frame with it, against the frame with previews turned off.
    struct Change {
        int middle = 0;  // of the cells' middles, those where some pixel changed in lightness
        int all = 0;     // pixels the preview changes anywhere
    };
    auto previewChange = [&](const std::string& name, const std::vector<int>& cells) {
        const engine::Image with = frame();
        keep(with, name);
        settings::setLandingPreview(false);
        h.frames(1);
        const engine::Image without = frame();
        settings::setLandingPreview(true);
        Change out;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) out.all += differs(with, without, x, y, 12);
        for (const int k : cells) {
            const glm::vec2 s =
                screenOf(glm::vec3(model::cellPosition(n, k)) + pose.outward * 0.47f);
            float most = 0.0f;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx) {
                    const glm::vec2 q = s + glm::vec2(dx, dy);
                    most = std::max(most,
                                    std::abs(luminance(at(with, q)) - luminance(at(without, q))));
                }
            out.middle += most > 0.3f ? 1 : 0;
        }
        return out;
    };
    ASSERT_TRUE(control.preview().valid());
    const Change landing = previewChange(std::string("preview-landing-") + c.name, m.covers);
    // The same piece on the same cells, refused: one of them is taken.
    const int taken = m.covers.front();
    game::session().board.place(taken, c.colour ? 1 : 0);
    h.frames(2);
    ASSERT_FALSE(control.preview().valid());
    std::vector<int> free(m.covers.begin() + 1, m.covers.end());
    const Change refused = previewChange(std::string("preview-refused-") + c.name, free);
    game::session().board.clear(taken);
    play::releaseHeld([&] { h.frames(1); });

    EXPECT_GT(landing.all, 200) << "the landing shows";
    EXPECT_EQ(landing.middle, 0) << "a landing leaves the piece's sides as they are";
    EXPECT_EQ(refused.middle, static_cast<int>(free.size())) << "every refused cell crossed";
}

INSTANTIATE_TEST_SUITE_P(Modes, PreviewShapes,
                         ::testing::Values(ColourLook{"normal", false, false},
                                           ColourLook{"colour", true, false},
                                           ColourLook{"colourHelp", true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// The held piece is as big between the slots and the board as on the board: it used to shrink to
// a speck on the wall far behind.
TEST_F(Look, HeldPieceKeepsItsSizeOffTheBoard) {
    play(3);
    const engine::Image empty = frame();
    const auto slot = play::slotPoint(1);
    ASSERT_TRUE(slot);
    // Pixels above the slots that the piece changes.
    auto pieceArea = [&](const engine::Image& img) {
        int n = 0;
        const int top = img.height - 1 - int(slot->y + 100);
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < img.width; ++x)
                if (differs(img, empty, x, y, 12)) ++n;
        return n;
    };
    const glm::vec2 board = screenOf(glm::vec3(1, -1, 1));
    h.pointerDown(*slot);
    h.pointerMove(glm::mix(*slot, board, 0.45f));
    h.frames(2);
    ASSERT_NE(h.component<MainControl>(names::kScript).pieceInHand(), nullptr);
    const engine::Image off = frame();
    keep(off, "held-off-board");
    std::optional<glm::vec2> onCell;
    for (int k = 0; k < 27 && !onCell; ++k) onCell = play::pointerForCell(k);
    ASSERT_TRUE(onCell);
    h.pointerMove(*onCell);
    h.frames(2);
    const engine::Image on = frame();
    keep(on, "held-on-board");
    h.pointerUp();
    const int offPixels = pieceArea(off), onPixels = pieceArea(on);
    EXPECT_GT(onPixels, 500);
    EXPECT_GE(offPixels, onPixels) << "off the board " << offPixels << ", on it " << onPixels;
}

// The tutorial finger of the first game points at the slots, clear of the board (it sat on the
// board's bottom), and is not drawn while a dialog or the game-over screen lies over the slots.
TEST_F(Look, TutorialFingerShowsOnlyOverOpenSlotsAndOffTheBoard) {
    play(5);
    engine::GameObject& finger = h.object("TutorialFinger");
    ASSERT_TRUE(finger.activeSelf()) << "a first game";
    // The pixels the finger changes in the frame drawn now.
    auto fingerPixels = [&](const char* name, glm::vec2 lo, glm::vec2 hi) {
        const engine::Image with = frame();
        keep(with, name);
        finger.setActive(false);
        const engine::Image without = frame();
        finger.setActive(true);
        int n = 0, onBoard = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                if (!differs(with, without, x, y, 8)) continue;
                ++n;
                const glm::vec2 s(float(x), float(with.height - 1 - y));
                if (s.x >= lo.x && s.x <= hi.x && s.y >= lo.y && s.y <= hi.y) ++onBoard;
            }
        return std::pair(n, onBoard);
    };
    // The board's box on screen, from its eight corners.
    const glm::vec3 c =
        h.component<MainCubeCreate>(names::kScript).centerObject.get()->transform().position();
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 d((corner & 1) ? 2.5f : -2.5f, (corner & 2) ? 2.5f : -2.5f,
                          (corner & 4) ? 2.5f : -2.5f);
        lo = glm::min(lo, screenOf(c + d));
        hi = glm::max(hi, screenOf(c + d));
    }
    const auto [inPlay, onBoard] = fingerPixels("finger-play", lo, hi);
    EXPECT_GT(inPlay, 300) << "shown in play";
    EXPECT_EQ(onBoard, 0) << "on the board";

    h.tap(canvasPoint("btnPause"));
    h.frames(2);
    EXPECT_LT(fingerPixels("finger-pause", lo, hi).first, 10) << "drawn under the pause menu";
    h.tap(canvasPoint("btnPlayP"));
    h.frames(30);
    EXPECT_GT(fingerPixels("finger-resumed", lo, hi).first, 300) << "back after the pause";

    h.key(engine::Key::G);
    h.seconds(1.0);
    ASSERT_TRUE(h.object("GAMEOVER").activeSelf());
    EXPECT_LT(fingerPixels("finger-gameover", lo, hi).first, 10) << "drawn on the game-over screen";
}

struct Screen {
    const char* name;
    const char* dialog;  // the topmost dialog, whose buttons and labels are checked
    std::function<void(Look&)> open;
    const char* under = nullptr;  // a dialog it came over, whose buttons it must dim
};

class Screens : public Look, public ::testing::WithParamInterface<std::tuple<int, int>> {
  protected:
    void gameOver(int rateus) {
        engine::prefs().setInt("rateus", rateus);
        play(3);
        game::session().score = 458;
        h.key(engine::Key::G);
        h.seconds(1.0);
    }
    void tapOn(const std::string& name) { h.tap(canvasPoint(name)); }

  public:
    static const std::vector<Screen>& screens() {
        static const std::vector<Screen> s = {
            {"gameover-new-best", "GAMEOVER",
             [](Look& l) { static_cast<Screens&>(l).gameOver(0); }},
            {"rate-prompt", "RATEMENU", [](Look& l) { static_cast<Screens&>(l).gameOver(4); },
             "GAMEOVER"},
            {"quit-on-menu", "QUITMENU",
             [](Look& l) { static_cast<Screens&>(l).h.key(engine::Key::Back); }},
            {"quit-in-play", "QUITMENU",
             [](Look& l) {
                 auto& s = static_cast<Screens&>(l);
                 s.play(3);
                 s.h.key(engine::Key::Back);
             }},
            {"pause", "PAUSEMENU",
             [](Look& l) {
                 auto& s = static_cast<Screens&>(l);
                 s.play(3);
                 s.tapOn("btnPause");
             }},
            {"settings", "SETTINGS",
             [](Look& l) { static_cast<Screens&>(l).tapOn("btnSettings"); }},
            {"main-menu", names::kMainMenu, [](Look&) {}},
            {"play", names::kGameplay, [](Look& l) { static_cast<Screens&>(l).play(4); }},
        };
        return s;
    }

  protected:
    void collect(engine::GameObject& o, std::vector<engine::GameObject*>& out) {
        if (!o.activeInHierarchy()) return;
        out.push_back(&o);
        for (engine::GameObject* c : o.children()) collect(*c, out);
    }
    // The button's own colour, as blended over what lies behind it, on its axis above the caption.
    ::testing::AssertionResult showsItsColour(const engine::Image& img, engine::GameObject& o,
                                              const engine::Sprite& sp) {
        const float ppu = pixelsPerUnit();
        const glm::vec2 c = canvasPoint(o.name);
        const glm::vec2 probe = c + glm::vec2(0, 0.32f * sp.height * ppu);
        const glm::vec4 behind = at(img, c + glm::vec2(0, 0.5f * sp.height * ppu + 8));
        const glm::vec4 want(
            glm::vec3(sp.color) * sp.color.w + glm::vec3(behind) * (1 - sp.color.w), 1);
        return near(at(img, probe), want, 0.12f);
    }
};

// Every button of the topmost dialog shows its own colour: nothing is drawn over it. The point
// read is on the button's axis above its caption, where only the button is drawn.
TEST_P(Screens, NoButtonIsCoveredAndEveryLabelReads) {
    const Screen& s = screens()[static_cast<size_t>(std::get<0>(GetParam()))];
    const int theme = std::get<1>(GetParam());
    SCOPED_TRACE(std::string(s.name) + ", theme " + std::to_string(theme));
    if (theme != 1) {  // the scene takes its theme from the store as it loads
        engine::prefs().setInt("selectedTheme", theme);
        h.engine.loadSceneNow(names::kScene1);
        h.frames(1);
    }
    h.frames(2);
    s.open(*this);
    h.frames(2);
    const engine::Image img = frame();
    keep(img, std::string("screen-") + s.name + "-theme" + std::to_string(theme));
    std::vector<engine::GameObject*> objects;
    collect(h.object(s.dialog), objects);
    const float ppu = pixelsPerUnit();
    int buttons = 0, labels = 0;
    for (engine::GameObject* o : objects) {
        if (!engine::shownOnScreen(*o)) continue;
        auto* sp = o->getComponent<engine::Sprite>();
        if (o->getComponent<engine::Button>() && sp && sp->spriteName == "button") {
            SCOPED_TRACE(o->name);
            ++buttons;
            EXPECT_TRUE(showsItsColour(img, *o, *sp));
        }
        auto* l = o->getComponent<engine::Label>();
        if (l && l->enabled() && !l->text.empty()) {
            SCOPED_TRACE(o->name + " \"" + l->text + "\"");
            ++labels;
            // The text's own box: its background is what a ring just around the box shows, the
            // text the pixel inside that stands out most from it.
            const glm::vec2 c = canvasPoint(o->name);
            const glm::vec2 half =
                glm::vec2(std::min(l->width, 0.62f * l->fontSize * float(l->text.size())),
                          0.7f * l->fontSize) *
                0.5f * ppu;
            auto lumAt = [&](int x, int y) {
                return luminance(at(img, {float(std::clamp(x, 0, img.width - 1)),
                                          float(std::clamp(y, 0, img.height - 1))}));
            };
            const int x0 = int(c.x - half.x), x1 = int(c.x + half.x);
            const int y0 = int(c.y - half.y), y1 = int(c.y + half.y);
            std::vector<float> ring;
            for (int x = x0 - 4; x <= x1 + 4; ++x) {
                ring.push_back(lumAt(x, y0 - 4));
                ring.push_back(lumAt(x, y1 + 4));
            }
            for (int y = y0 - 4; y <= y1 + 4; ++y) {
                ring.push_back(lumAt(x0 - 4, y));
                ring.push_back(lumAt(x1 + 4, y));
            }
            std::nth_element(ring.begin(), ring.begin() + long(ring.size() / 2), ring.end());
            const float bg = ring[ring.size() / 2];
            float text = bg;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (const float v = lumAt(x, y); std::abs(v - bg) > std::abs(text - bg))
                        text = v;
            const float ratio = (std::max(bg, text) + 0.05f) / (std::min(bg, text) + 0.05f);
            EXPECT_GE(ratio, 4.5f) << "background " << bg << ", text " << text;
        }
    }
    EXPECT_GT(buttons + labels, 0);
    if (s.under) {
        objects.clear();
        collect(h.object(s.under), objects);
        for (engine::GameObject* o : objects)
            if (auto* sp = o->getComponent<engine::Sprite>();
                sp && sp->spriteName == "button" && o->getComponent<engine::Button>()) {
                EXPECT_FALSE(showsItsColour(img, *o, *sp))
                    << o->name << " of " << s.under << " is drawn over the dialog that covers it";
            }
    }
}

// "rate-prompt" on theme 3 is RatePromptTheme3.
std::string screenName(const ::testing::TestParamInfo<std::tuple<int, int>>& i) {
    std::string out;
    bool upper = true;
    for (const char* c = Screens::screens()[static_cast<size_t>(std::get<0>(i.param))].name; *c;
         ++c) {
        if (*c == '-') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return out + "Theme" + std::to_string(std::get<1>(i.param));
}

// Each screen on each of the themes: their backdrops and colours differ, and a label that reads
// on one may vanish on another.
INSTANTIATE_TEST_SUITE_P(
    Each, Screens,
    ::testing::Combine(::testing::Range(0, static_cast<int>(Screens::screens().size())),
                       ::testing::Range(1, themes::kCount + 1)),
    screenName);

// The splash: the name, the menu's backdrop from the second frame (it used to stay flat navy)
// and the turning mark from the third (the first frames stay cheap); the main scene still
// follows about two seconds after launch.
class Splash : public zentrel_test::OffscreenWindow {
  protected:
    void SetUp() override {
        OffscreenWindow::SetUp();
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kSplash);
    }
};

TEST_F(Splash, ShowsTheNameOnTheBackdropThenTheTurningMark) {
    h.frames(1);
    engine::GameObject& mark = h.object("SplashMark");
    EXPECT_FALSE(mark.activeSelf()) << "not in the first frames";
    h.frames(1);
    const engine::Image first = frame();
    keep(first, "splash-backdrop");
    // The backdrop's gradient runs light at the top to dark at the bottom, with a glow between.
    const float top = luminance(at(first, {270, 940})), bottom = luminance(at(first, {270, 20}));
    EXPECT_GT(top, bottom + 0.015f) << "a gradient, not one flat colour";
    EXPECT_GT(luminance(at(first, {270, 560})), luminance(at(first, {20, 560})) + 0.005f)
        << "a glow in the middle";
    h.frames(2);
    ASSERT_TRUE(mark.activeSelf());
    const engine::Image a = frame();
    keep(a, "splash");
    mark.setActive(false);
    const engine::Image bare = frame();
    mark.setActive(true);
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    const glm::vec3 centre = cam->worldToScreenPoint(mark.transform().position());
    int inked = 0;
    for (int dy = -40; dy <= 40; dy += 4)
        for (int dx = -40; dx <= 40; dx += 4) {
            const int x = int(centre.x) + dx, y = a.height - 1 - (int(centre.y) + dy);
            if (differs(a, bare, x, y, 12)) ++inked;
        }
    EXPECT_GT(inked, 100) << "the mark is drawn where it stands";
    h.frames(10);
    const engine::Image b = frame();
    int moved = 0;
    for (int y = 0; y < a.height; y += 2)
        for (int x = 0; x < a.width; x += 2)
            if (differs(a, b, x, y, 12)) ++moved;
    EXPECT_GT(moved, 50) << "it turns";
    h.seconds(2.0);
    EXPECT_EQ(h.engine.activeSceneName(), names::kScene1);
    EXPECT_EQ(engine::findSprite(kSplashBackdrop), nullptr) << "its picture outlives the splash";
    EXPECT_NE(engine::backdrop(), kSplashBackdrop);
}

}  // namespace
