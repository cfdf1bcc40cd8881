// The GL renderer, seen through its pixels: a real offscreen context draws the scene and the UI,
// and the tests read the frame back.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "tests/platform/gl_test_support.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

using namespace engine;
using engine::platform::GlRenderer;
using engine::platform::GlslDialect;
using zentrel_test::near;

namespace {

// The three channels differ, so a swap of channels shows as a wrong colour.
const glm::vec4 kBackground{0.1f, 0.2f, 0.3f, 1.0f};

// Returns the component and not the object, so a test can set further flags on it; the object is
// reached through gameObject().
MeshRenderer& addCube(const std::string& name, glm::vec3 pos, glm::vec4 color, float scale = 1.0f,
                      MeshRenderer::Mesh mesh = MeshRenderer::Mesh::Cube) {
    GameObject& o = createObject(name);
    o.transform().setPosition(pos);
    o.transform().setLocalScale(glm::vec3(scale));
    auto& mr = o.addComponent<MeshRenderer>();
    mr.mesh = mesh;
    mr.material().color = color;
    return mr;
}

// Lit and shaded, a cube keeps its hue: the pixel is the colour scaled by some light level.
::testing::AssertionResult sameHue(glm::vec4 px, glm::vec4 color) {
    const glm::vec3 p(px), c(color);
    // The scale that brings the colour closest to the pixel. For colour (0.9, 0.2, 0.1) and pixel
    // (0.63, 0.14, 0.07) it is 0.602 / 0.86 = 0.7, and nothing is left over. A black colour would
    // divide by zero.
    const float s = glm::dot(p, c) / glm::dot(c, c);
    const glm::vec3 off = glm::abs(p - s * c);
    // The lower limit lies just under 0.5, the base of the light level worked out for the glass
    // cell below; the upper one leaves a little room above full light.
    if (s < 0.45f || s > 1.05f || off.x > 0.06f || off.y > 0.06f || off.z > 0.06f)
        return ::testing::AssertionFailure()
               << "pixel (" << p.x << ", " << p.y << ", " << p.z << ") is not a shade of (" << c.x
               << ", " << c.y << ", " << c.z << ")";
    return ::testing::AssertionSuccess();
}

// A point of a captured frame, in canvas units, and the colour it must show.
struct Probe {
    const char* where;
    glm::vec2 canvas;
    glm::vec4 want;
};

bool isBackground(glm::vec4 px) {
    // A channel such as 0.1 is 25.5 in 8 bits and may be stored as 25 or 26, so an exact
    // comparison would fail.
    return near(px, kBackground, 1.5f / 255.0f);
}

class GlRendererTest : public zentrel_test::OffscreenWindow {
  protected:
    // Widgets are placed in canvas units but frames are read in pixels, so a widget's position
    // goes through here before it is probed. Pixel y counts from the bottom of the frame.
    glm::vec2 canvasToScreen(glm::vec2 c) const { return ui().canvasToScreen(c); }
    float ppu() const { return ui().pixelsPerUnit(); }
};

// The whole picture, on a desktop core context and on an ES 3.0 one like phones have.
class GlScene : public GlRendererTest, public ::testing::WithParamInterface<bool> {
  protected:
    // The test parameter picks the kind of context: true asks for OpenGL ES.
    bool gles() const override { return GetParam(); }
};

TEST_P(GlScene, ShowsCubesCellLabelAndSpritesWhereTheyBelong) {
    // The last WINDOW: line in the log decides, since each match overwrites the flag. Without this
    // check the ES case could run on a desktop context and pass without testing anything new.
    bool esContext = false;
    for (const auto& l : logLines())
        if (l.rfind("WINDOW:", 0) == 0) esContext = l.find(", GLES") != std::string::npos;
    ASSERT_EQ(esContext, GetParam()) << "not the asked kind of context";
    Camera& cam = addCamera(kBackground);
    struct CubeCase {
        const char* name;
        glm::vec3 pos;
        glm::vec4 color;
    };
    const CubeCase cubes[] = {
        {"red", {-2.5f, 1.0f, 0.0f}, {0.9f, 0.2f, 0.1f, 1.0f}},
        {"green", {0.0f, 1.0f, 0.0f}, {0.2f, 0.8f, 0.3f, 1.0f}},
        {"blue", {2.5f, 1.0f, 0.0f}, {0.2f, 0.3f, 0.9f, 1.0f}},
    };
    for (const auto& c : cubes) addCube(c.name, c.pos, c.color, 1.5f);
    // Three tenths opaque, so the background has to show through and the expected blend can be
    // worked out below.
    addCube("cell", {0.0f, -2.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.3f}, 1.5f).translucent = true;

    GameObject& labelObject = uiObject("score", {0.0f, 650.0f});
    auto& label = labelObject.addComponent<Label>();
    label.text = "123";
    label.fontSize = 150.0f;
    label.width = 500.0f;
    label.height = 200.0f;

    // No sprite name is given, so this one is drawn as a plain rectangle in its own colour.
    auto& plain = uiObject("plain", {-250.0f, -650.0f}).addComponent<Sprite>();
    plain.width = plain.height = 200.0f;
    plain.color = {1.0f, 0.5f, 0.0f, 1.0f};
    registerSprite("test.cyan", Image(8, 8, {0.5f, 1.0f, 1.0f, 1.0f}));
    auto& textured = uiObject("textured", {250.0f, -650.0f}).addComponent<Sprite>();
    textured.spriteName = "test.cyan";
    textured.width = textured.height = 200.0f;
    // The tint multiplies the picture: (0.5, 1, 1) times (1, 0.5, 1) gives the (0.5, 0.5, 1) that
    // is probed below. Neither colour alone would pass.
    textured.color = {1.0f, 0.5f, 1.0f, 1.0f};

    const Image img = frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // ASSERT, because the probes below turn positions into pixels of this frame and mean nothing
    // if its size is wrong.
    ASSERT_EQ(img.width, platform.drawableWidth());
    ASSERT_EQ(img.height, platform.drawableHeight());

    for (const auto& c : cubes) {
        SCOPED_TRACE(c.name);
        // A cube's centre projects onto its front face as seen from the camera, so the pixel there
        // shows one evenly lit side.
        EXPECT_TRUE(sameHue(at(img, glm::vec2(cam.worldToScreenPoint(c.pos))), c.color));
    }
    // Front face of the white glass over the background: 30% of the lit white.
    const glm::vec4 cell = at(img, glm::vec2(cam.worldToScreenPoint({0.0f, -2.0f, 0.0f})));
    // The front face points to -z. Its dot product with the light direction is about 0.55, which
    // gives a light level near 0.78; red, for instance, should then be 0.1 * 0.7 + 0.3 * 0.78 =
    // 0.30.
    const float lit = 0.5f + 0.5f * glm::dot(glm::vec3(0, 0, -1),
                                             glm::normalize(glm::vec3(-0.35f, 0.75f, -0.55f)));
    EXPECT_TRUE(near(cell, kBackground * 0.7f + glm::vec4(0.3f * lit), 0.03f));
    EXPECT_TRUE(isBackground(at(img, {5.0f, 5.0f})));
    EXPECT_TRUE(isBackground(at(img, {img.width - 5.0f, img.height / 2.0f})));

    EXPECT_TRUE(near(at(img, canvasToScreen({-250.0f, -650.0f})), plain.color, 2.0f / 255.0f));
    EXPECT_TRUE(
        near(at(img, canvasToScreen({250.0f, -650.0f})), {0.5f, 0.5f, 1.0f, 1.0f}, 2.0f / 255.0f));

    // The digits cover a good part of their middle, and nothing strays past the label's box.
    const glm::vec2 centre = canvasToScreen({0.0f, 650.0f});
    // A region smaller than the label's box, where the three digits are expected. Half sizes are
    // in canvas units, turned into pixels so that the loop visits each pixel once.
    const float textHalfW = 130.0f * ppu(), textHalfH = 50.0f * ppu();
    int inked = 0, inside = 0;
    for (float y = centre.y - textHalfH; y <= centre.y + textHalfH; y += 1.0f)
        for (float x = centre.x - textHalfW; x <= centre.x + textHalfW; x += 1.0f, ++inside)
            if (!isBackground(at(img, {x, y}))) ++inked;
    // A sixth is well below what the strokes cover; it tells drawn digits from a blank or nearly
    // blank label without depending on the font's exact shape.
    EXPECT_GT(inked, inside / 6);
    // The label is 500 by 200 units, so half of that, plus 6 pixels of slack for soft edges. The
    // scan goes 40 pixels beyond, and ink found there counts as stray.
    const float boxHalfW = 250.0f * ppu() + 6.0f, boxHalfH = 100.0f * ppu() + 6.0f;
    int stray = 0;
    for (float y = centre.y - boxHalfH - 40.0f; y <= centre.y + boxHalfH + 40.0f; y += 1.0f)
        for (float x = centre.x - boxHalfW - 40.0f; x <= centre.x + boxHalfW + 40.0f; x += 1.0f) {
            const bool inBox =
                std::abs(x - centre.x) < boxHalfW && std::abs(y - centre.y) < boxHalfH;
            if (!inBox && !isBackground(at(img, {x, y}))) ++stray;
        }
    EXPECT_EQ(stray, 0);
}

// The parameter runs over both kinds of context, and the generator gives each run a readable name
// in place of an index.
INSTANTIATE_TEST_SUITE_P(Contexts, GlScene, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GlEs300" : "GlCore33"; });

TEST_F(GlRendererTest, SpritesShowTintAlphaFillAndOnlyWhenShown) {
    addCamera(kBackground);
    registerSprite("test.white", Image(16, 16, glm::vec4(1.0f)));
    const glm::vec4 tint{0.9f, 0.3f, 0.6f, 1.0f};
    struct Case {
        const char* name;
        float fill;
        bool radial;
        float groupAlpha;
        bool parentActive;
        bool enabled;
        glm::vec2 probe;  // relative to the sprite's centre, in its half sizes
        glm::vec4 want;   // premultiplied amount of tint over the background
        // How much of the expected pixel is tint: 1 is tint alone, 0 is background alone.
        float tintShare;
    };
    // A horizontal fill of 0.5 covers the left half, so -0.5 is inside and 0.5 outside. A radial
    // fill of 0.3 spans 108 degrees: counted clockwise from the top, the probe at 45 degrees is
    // inside and the one at 315 is outside.
    const Case cases[] = {
        {"full", 1.0f, false, 1.0f, true, true, {0.0f, 0.0f}, tint, 1.0f},
        {"half alpha", 1.0f, false, 0.5f, true, true, {0.0f, 0.0f}, tint, 0.5f},
        {"left of horizontal fill", 0.5f, false, 1.0f, true, true, {-0.5f, 0.0f}, tint, 1.0f},
        {"right of horizontal fill", 0.5f, false, 1.0f, true, true, {0.5f, 0.0f}, tint, 0.0f},
        {"first quarter of radial fill", 0.3f, true, 1.0f, true, true, {0.5f, 0.5f}, tint, 1.0f},
        {"last quarter of radial fill", 0.3f, true, 1.0f, true, true, {-0.5f, 0.5f}, tint, 0.0f},
        {"inactive parent", 1.0f, false, 1.0f, false, true, {0.0f, 0.0f}, tint, 0.0f},
        {"disabled sprite", 1.0f, false, 1.0f, true, false, {0.0f, 0.0f}, tint, 0.0f},
    };
    std::vector<glm::vec2> centres;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Four columns and two rows; case 5 lands at (-130, -100). Sprites are 200 wide and 250
        // apart, so neighbours don't touch and a probe sees one case only.
        const glm::vec2 pos(-380.0f + 250.0f * static_cast<float>(i % 4),
                            400.0f - 500.0f * static_cast<float>(i / 4));
        GameObject& parent = uiObject(std::string("parent ") + c.name, pos);
        // The fade is set on the parent's group and not on the sprite, so the half alpha case
        // shows that it reaches the child.
        parent.addComponent<UiGroup>().alpha = c.groupAlpha;
        // The child is given the same position as its parent and is probed there, so the position
        // uiObject takes is a place on the canvas, not an offset from the parent.
        auto& s = uiObject(c.name, pos, &parent).addComponent<Sprite>();
        s.spriteName = "test.white";
        s.width = s.height = 200.0f;
        s.color = tint;
        s.fillAmount = c.fill;
        s.fillRadial = c.radial;
        s.setEnabled(c.enabled);
        // Also set on the parent only: the sprite itself stays enabled and must still vanish.
        parent.setActive(c.parentActive);
        centres.push_back(pos);
    }
    const Image img = frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // For half alpha, red should be 0.1 * 0.5 + 0.9 * 0.5 = 0.5.
        const glm::vec4 want = kBackground * (1.0f - c.tintShare) + c.want * c.tintShare;
        // The probe is in half sizes and the sprites are 200 units wide, hence the factor of 100.
        EXPECT_TRUE(
            near(at(img, canvasToScreen(centres[i] + c.probe * 100.0f)), want, 2.5f / 255.0f));
    }
}

TEST_F(GlRendererTest, WidgetsStackByDepthThenHierarchyOrder) {
    addCamera(kBackground);
    const glm::vec4 first{1, 0, 0, 1}, second{0, 0, 1, 1};
    struct Case {
        const char* name;
        int firstDepth, secondDepth;
        bool secondIsChild;
        glm::vec4 onTop;
    };
    // Depth decides first, whichever widget was made earlier and even between parent and child. On
    // equal depth the later one in the hierarchy wins, and a child comes after its parent.
    const Case cases[] = {
        {"equal depth: later wins", 0, 0, false, second},
        {"higher depth wins though earlier", 3, 0, false, first},
        {"higher depth wins when later", 0, 2, false, second},
        {"a child draws over its parent", 0, 0, true, second},
        {"a parent with higher depth covers its child", 1, 0, true, first},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each pair has its own place in a column, from 700 down to -700, so one frame settles all
        // five cases.
        const glm::vec2 pos(0.0f, 700.0f - 350.0f * static_cast<float>(i));
        GameObject& a = uiObject(std::string(c.name) + " a", pos);
        auto& sa = a.addComponent<Sprite>();
        sa.color = first;
        sa.depth = c.firstDepth;
        // Both sprites of a pair share a centre, and the probe goes to that centre, where only the
        // upper one can be seen.
        auto& sb = uiObject(std::string(c.name) + " b", pos, c.secondIsChild ? &a : nullptr)
                       .addComponent<Sprite>();
        sb.color = second;
        sb.depth = c.secondDepth;
    }
    const Image img = frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(near(at(img, canvasToScreen({0.0f, 700.0f - 350.0f * static_cast<float>(i)})),
                         cases[i].onTop, 1.5f / 255.0f));
    }
}

// Quads of different kinds (solid, picture, text) draw in batches of one kind; one that
// overlaps a quad of another kind drawn before it must still land on top.
TEST_F(GlRendererTest, QuadsOfEveryKindStackInOrderWhereTheyOverlap) {
    addCamera(kBackground);
    const glm::vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    registerSprite("test.stack.green", Image(8, 8, green));
    // Covers -300 to 300 both ways, so every other widget of this test lies over it.
    auto& under = uiObject("under", {0.0f, 0.0f}).addComponent<Sprite>();
    under.width = under.height = 600.0f;
    under.color = red;
    auto& picture = uiObject("picture", {100.0f, 0.0f}).addComponent<Sprite>();
    picture.spriteName = "test.stack.green";
    picture.width = picture.height = 300.0f;
    // The same kind as `under`. If it were put into that earlier batch it would be drawn before
    // the picture and disappear beneath it.
    auto& over = uiObject("over", {150.0f, 0.0f}).addComponent<Sprite>();  // solid, as `under`
    over.width = over.height = 80.0f;
    over.color = blue;
    auto& text = uiObject("text", {-200.0f, 0.0f}).addComponent<Label>();
    text.text = "II";
    text.fontSize = 200.0f;
    text.color = white;
    // The same trap for text: joined to an earlier solid batch, this would leave the white letters
    // on top.
    auto& cover = uiObject("cover", {-200.0f, 0.0f}).addComponent<Sprite>();  // over the text
    cover.width = cover.height = 220.0f;
    cover.color = blue;
    const Image img = frame();
    // The picture spans x from -50 to 250 and y up to 150, and `over` spans x from 110 to 190. So
    // (0, 250) is above the picture, (30, 0) is on the picture but left of `over`, and (150, 0) is
    // on both.
    const Probe probes[] = {
        {"solid under everything", {0.0f, 250.0f}, red},
        {"picture over the solid", {30.0f, 0.0f}, green},
        {"solid over the picture", {150.0f, 0.0f}, blue},
        {"solid over the text", {-200.0f, 0.0f}, blue},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(at(img, canvasToScreen(p.canvas)), p.want, 1.5f / 255.0f)) << p.where;
}

TEST_F(GlRendererTest, GlassIsBlendedBackToFrontWhateverTheHierarchyOrder) {
    Camera& cam = addCamera(kBackground);
    // The near pane comes first in the hierarchy, so only sorting puts it last.
    addCube("near blue", {0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, 1.0f, 0.5f}, 3.0f,
            MeshRenderer::Mesh::Quad);
    addCube("far red", {0.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 0.0f, 0.5f}, 3.0f,
            MeshRenderer::Mesh::Quad);
    const glm::vec4 px = at(frame(), glm::vec2(cam.worldToScreenPoint({0.0f, 0.0f, 0.0f})));
    // Leaving light aside, red then blue gives about (0.28, 0.05, 0.58), while blue then red gives
    // (0.53, 0.05, 0.33). Only the right order has so much more blue than red.
    EXPECT_GT(px.z, 1.5f * px.x) << "the far pane was drawn over the near one";
    // With the blue pane alone, red would be half the background's, about 0.05. More than 0.15
    // means that the far pane was blended in as well.
    EXPECT_GT(px.x, kBackground.x + 0.05f) << "the far pane is missing";
}

// A see-through cube behind a wall shows faintly through it; where nothing covers it, it is drawn
// as any solid cube, its own faces never showing through each other.
TEST_F(GlRendererTest, SeeThroughCubeShowsFaintlyBehindWhatCoversIt) {
    Camera& cam = addCamera(kBackground);
    const glm::vec4 wall = {0.2f, 0.2f, 0.2f, 1.0f};
    // Spans x from -2 to 0 with its front at z = -3, so it hides the left half of the held cube,
    // which spans x from -1 to 1 behind it.
    addCube("wall", {-1.0f, 0.0f, -2.0f}, wall, 2.0f);
    // The plain round is the control: it shows that the wall really hides the cube, so the tint in
    // the second round comes from the flag.
    for (const bool seeThrough : {false, true}) {
        SCOPED_TRACE(seeThrough ? "see-through" : "plain");
        MeshRenderer& held = addCube("held", {0.0f, 0.0f, 1.0f}, {1.0f, 0.8f, 0.0f, 1.0f}, 2.0f);
        held.seeThrough = seeThrough;
        const Image img = frame();
        // A point on the wall's front face with the held cube behind it, then a point on the held
        // cube's own front face, to the right of the wall.
        const glm::vec4 covered = at(img, glm::vec2(cam.worldToScreenPoint({-0.5f, 0, -3.0f})));
        const glm::vec4 open = at(img, glm::vec2(cam.worldToScreenPoint({0.7f, 0, 0.0f})));
        // The wall is grey, with red equal to blue. The yellow cube adds red but no blue, so a gap
        // between the two means it shows through. The comparison with the flag tests both rounds.
        EXPECT_EQ(covered.x > covered.z + 0.1f, seeThrough) << "behind the wall";
        EXPECT_GT(open.x, 0.4f) << "in the open";
        EXPECT_LT(open.z, 0.2f) << "its own hidden faces don't show through";
        // The next round adds a cube in the same place, so this one has to go first, and a frame
        // runs before the new one is made.
        engine::destroy(held.gameObject());
        h.frames(1);
    }
}

// Glass draws only the faces it is told lie on the board's surface, outlined; a face inside the
// board is not drawn at all, so what lies deep in it is seen through one pane, not many.
TEST_F(GlRendererTest, GlassDrawsAndOutlinesOnlyTheFacesItIsTold) {
    Camera& cam = addCamera(kBackground);
    MeshRenderer& glass = addCube("glass", {0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.2f}, 4.0f);
    glass.translucent = true;
    // Just inside the edge of the face turned to the camera (-z), and its middle.
    const glm::vec2 edge = glm::vec2(cam.worldToScreenPoint({1.97f, 0, -2.0f}));
    const glm::vec2 middle = glm::vec2(cam.worldToScreenPoint({0.5f, 0.5f, -2.0f}));
    Image img = frame();
    const glm::vec4 all = at(img, edge);
    EXPECT_FALSE(isBackground(at(img, middle))) << "the front pane is drawn";
    glass.material().edgeFaces = 0x3Fu & ~(1u << 5);
    img = frame();
    EXPECT_GT(all.x, at(img, edge).x + 0.2f) << "outlined, then not";
    EXPECT_TRUE(isBackground(at(img, middle))) << "a pane inside the board";
}

TEST_F(GlRendererTest, CubesAreSeenFromOutsideOnly) {
    // From inside a cube, every face turns its back to the camera.
    addCamera(kBackground, {0.0f, 0.0f, 0.0f});
    addCube("room", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, 4.0f);
    const Image img = frame();
    EXPECT_TRUE(isBackground(at(img, {img.width / 2.0f, img.height / 2.0f})));
    EXPECT_TRUE(isBackground(at(img, {10.0f, 10.0f})));
}

TEST_F(GlRendererTest, BoardOfCellsAndCubesTakesAHandfulOfDrawCalls) {
    addCamera(kBackground, {0.0f, 0.0f, -14.0f});
    // Five cells along each axis, 125 in all, which is the count of translucent instances expected
    // below.
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            for (int z = 0; z < 5; ++z)
                addCube("cell", {x - 2.0f, y - 2.0f, z - 2.0f}, {0.8f, 0.9f, 1.0f, 0.15f})
                    .translucent = true;
    // Five columns and six rows, i = 29 ending at (2, 3), each just smaller than a cell.
    for (int i = 0; i < 30; ++i)
        addCube("cube", {i % 5 - 2.0f, i / 5 - 2.0f, -2.0f}, {0.9f, 0.4f, 0.1f, 1.0f}, 0.9f);
    registerSprite("test.button", roundedRect(64, 64));
    // Buttons and captions are made in turn. If each change of kind started a new draw call, these
    // 24 widgets alone would need 24.
    for (int i = 0; i < 12; ++i) {
        auto& s = uiObject("button", {-400.0f + 70.0f * i, -800.0f}).addComponent<Sprite>();
        s.spriteName = "test.button";
        auto& l = uiObject("caption", {-400.0f + 70.0f * i, -700.0f}).addComponent<Label>();
        l.text = std::to_string(i);
    }
    frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto& s = renderer().stats();
    EXPECT_EQ(s.opaqueInstances, 30);
    EXPECT_EQ(s.translucentInstances, 125);
    EXPECT_EQ(s.widgets, 24);
    // Room for one call each for the solid cubes, the cells, the buttons and the captions. Drawing
    // objects one by one, or breaking up a batch, goes over it at once.
    EXPECT_LE(s.drawCalls, 4);
}

// A red face turned in its plane, seen square on: its slanted sides cross pixels partway. Drawn
// without smoothing every pixel is the backdrop or the face; smoothed, the sides blend the two,
// and the UI on top stays exactly as it was.
TEST_F(GlRendererTest, SlantedEdgesBlendIntoTheBackdropOnlyWhenSmoothedAndTheUiStaysSharp) {
    using engine::platform::Smoothing;
    Camera& cam = addCamera(kBackground);
    const glm::vec4 red{0.9f, 0.2f, 0.1f, 1.0f};
    MeshRenderer& face = addCube("face", {0.0f, 0.0f, 0.0f}, red, 3.0f);
    face.material().rim = 0.0f;
    face.transform().setEulerAngles({0.0f, 0.0f, 20.0f});
    auto& caption = uiObject("caption", {0.0f, 700.0f}).addComponent<Label>();
    caption.text = "Sharp 123";
    caption.fontSize = 60.0f;
    caption.width = 600.0f;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);

    struct Case {
        const char* name;
        Smoothing smoothing;
        int samples;
        bool blends;
    };
    const Case cases[] = {
        {"off", Smoothing::Off, -1, false},
        {"edge filter", Smoothing::EdgeFilter, -1, true},
        {"4x multisampling", Smoothing::Multisample, 4, true},
    };
    const glm::vec2 centre(cam.worldToScreenPoint({0.0f, 0.0f, 0.0f}));
    const glm::vec2 label = canvasToScreen({0.0f, 700.0f});
    std::vector<glm::vec4> sharpText;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.samples > maxSamples) {
            std::printf("this GL has no %dx multisampling\n", c.samples);
            continue;
        }
        renderer().setSmoothing(c.smoothing);
        renderer().setMsaaSamples(c.samples);
        const Image img = frame();
        EXPECT_EQ(renderer().edgeFilterInUse(), c.smoothing == Smoothing::EdgeFilter);
        // Every pixel of a box around the face that is neither the backdrop nor a shade of red.
        int mixed = 0;
        const float half = 0.8f * std::abs(cam.worldToScreenPoint({2.5f, 0.0f, 0.0f}).x - centre.x);
        for (float y = centre.y - half; y < centre.y + half; y += 1.0f)
            for (float x = centre.x - half; x < centre.x + half; x += 1.0f) {
                const glm::vec4 px = at(img, {x, y});
                if (!isBackground(px) && !sameHue(px, red)) ++mixed;
            }
        const int side = static_cast<int>(half);  // about a side's length in pixels
        if (c.blends)
            EXPECT_GT(mixed, side) << "the slanted sides are blended";
        else
            EXPECT_EQ(mixed, 0) << "nothing but the face and the backdrop";
        if (c.samples > 0) continue;  // multisampled, the UI is drawn with more samples too
        std::vector<glm::vec4> text;
        for (float y = label.y - 30.0f; y < label.y + 30.0f; y += 1.0f)
            for (float x = label.x - 200.0f; x < label.x + 200.0f; x += 1.0f)
                text.push_back(at(img, {x, y}));
        if (sharpText.empty()) sharpText = text;
        size_t changed = 0;
        for (size_t i = 0; i < text.size(); ++i)
            changed += !near(text[i], sharpText[i], 0.5f / 255);
        EXPECT_EQ(changed, 0u) << "the caption is drawn over the scene as it is";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One-pixel stripes on a quad seen at a quarter of their size: read straight they alias into
// coarse bands; read through the mesh's mipmaps they come out as their even average.
TEST_F(GlRendererTest, AFinePictureOnAMeshSeenSmallerReadsAsItsAverage) {
    addCamera(kBackground, {0.0f, 0.0f, -30.0f});
    renderer().setSmoothing(engine::platform::Smoothing::Off);  // only the texture's own reading
    Image stripes(128, 128, {0, 0, 0, 1});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; x += 2) stripes.setPixel(x, y, {1, 1, 1, 1});
    registerSprite("test.stripes", stripes);
    MeshRenderer& quad =
        addCube("quad", {0.0f, 0.0f, 0.0f}, {1, 1, 1, 1}, 1.0f, MeshRenderer::Mesh::Quad);
    quad.material().texture = "test.stripes";
    quad.material().rim = 0.0f;
    const Image img = frame();
    // The quad's extent on screen, then the middle half of it.
    int x0 = img.width, x1 = 0, y0 = img.height, y1 = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (!isBackground(img.pixel(x, y))) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 16);
    ASSERT_LT(x1 - x0, 128 / 4) << "the picture is seen at a quarter of its size";
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = y0 + (y1 - y0) / 4; y < y1 - (y1 - y0) / 4; ++y)
        for (int x = x0 + (x1 - x0) / 4; x < x1 - (x1 - x0) / 4; ++x) {
            const float l = img.pixel(x, y).y;
            sum += l;
            sq += l * l;
            ++n;
        }
    const double mean = sum / n, sd = std::sqrt(std::max(0.0, sq / n - mean * mean));
    EXPECT_GT(mean, 0.2);
    EXPECT_LT(sd, 0.03) << "mean " << mean;
}

TEST_F(GlRendererTest, BackgroundSpriteFillsTheScreenBehindTheScene) {
    addCamera(kBackground);
    const glm::vec4 top{1.0f, 0.0f, 0.0f, 1.0f}, bottom{0.0f, 0.0f, 1.0f, 1.0f};
    // A gradient and not a flat colour, so the probes also tell which way up the picture is drawn
    // and whether it is stretched over the full height.
    registerSprite("test.backdrop", verticalGradient(36, 64, top, bottom));  // the screen's 9:16
    renderer().setBackgroundSprite("test.backdrop");
    Image img = frame();
    // Frame y counts upwards, so the top of the picture is at height - 1. Halfway down, the colour
    // should be about (0.5, 0, 0.5).
    EXPECT_TRUE(near(at(img, {img.width / 2.0f, img.height - 1.0f}), top, 0.05f));
    EXPECT_TRUE(near(at(img, {img.width / 2.0f, 0.0f}), bottom, 0.05f));
    EXPECT_TRUE(near(at(img, {img.width / 2.0f, img.height / 2.0f}), (top + bottom) * 0.5f, 0.05f));

    // A name that no sprite has must not leave the old backdrop standing: the camera's colour
    // shows again.
    renderer().setBackgroundSprite("test.no-such-backdrop");
    img = frame();
    EXPECT_TRUE(isBackground(at(img, {img.width / 2.0f, img.height / 2.0f})));
}

TEST_F(GlRendererTest, UnknownSpriteIsATintedRectangleLoggedOnce) {
    addCamera(kBackground);
    auto& s = uiObject("mystery", {0.0f, 0.0f}).addComponent<Sprite>();
    s.spriteName = "test.never-registered";
    s.color = {0.0f, 1.0f, 0.0f, 1.0f};
    // Cleared just before the two frames, so the count below covers both. A message repeated every
    // frame would give 2.
    clearLog();
    frame();
    const Image img = frame();
    EXPECT_TRUE(near(at(img, canvasToScreen({0.0f, 0.0f})), s.color, 1.5f / 255.0f));
    int lines = 0;
    for (const auto& l : logLines()) lines += l.find("test.never-registered") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// A framed picture (a red 8-pixel frame round green), sliced and stretched onto a wide panel:
// the frame keeps its 16 canvas units on every side while the middle stretches (unsliced, the
// frame would be 150 units wide).
TEST_F(GlRendererTest, SlicedSpriteKeepsItsBorderAtEverySize) {
    addCamera(kBackground);
    const glm::vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // Red all over first, then the middle 16 by 16 texels turn green, which leaves the 8-texel
    // frame.
    Image framed(32, 32, red);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) framed.setPixel(x, y, green);
    registerSprite("test.framed", framed);
    auto& panel = uiObject("panel", {0.0f, 0.0f}).addComponent<Sprite>();
    panel.spriteName = "test.framed";
    panel.width = 600.0f;
    panel.height = 300.0f;
    // Border in texels of the picture times scale gives its width on the canvas: 8 * 2 = 16 units.
    panel.sliceBorder = 8.0f;
    panel.sliceScale = 2.0f;
    const Image img = frame();
    // The outer probes are 8 units in, the middle of the 16-unit frame. The inner ones are 60 in
    // from the sides and 30 in from the top and bottom; unsliced, the frame would be 150 and 75
    // units wide there, so they would be red.
    const Probe probes[] = {
        {"left frame", {-300 + 8, 0}, red},       {"inside left", {-300 + 60, 0}, green},
        {"right frame", {300 - 8, 0}, red},       {"inside right", {300 - 60, 0}, green},
        {"top frame", {0, 150 - 8}, red},         {"inside top", {0, 150 - 30}, green},
        {"bottom frame", {100, -150 + 8}, red},   {"inside bottom", {100, -150 + 30}, green},
        {"corner", {-300 + 8, 150 - 8}, red},     {"middle", {0, 0}, green},
        {"outside", {-300 - 10, 0}, kBackground},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(at(img, canvasToScreen(p.canvas)), p.want, 2.0f / 255.0f)) << p.where;
}

// The widget is left alone throughout; only the picture under its name changes. The renderer has
// to notice that by itself, and the three pictures take it through a first upload, an update and a
// move out of the atlas.
TEST_F(GlRendererTest, ChangedSpriteIsUploadedAgain) {
    addCamera(kBackground);
    registerSprite("test.swatch", Image(4, 4, {1.0f, 0.0f, 0.0f, 1.0f}));
    auto& s = uiObject("swatch", {0.0f, 0.0f}).addComponent<Sprite>();
    s.spriteName = "test.swatch";
    const glm::vec2 c = canvasToScreen({0.0f, 0.0f});
    EXPECT_TRUE(near(at(frame(), c), {1.0f, 0.0f, 0.0f, 1.0f}, 1.5f / 255.0f));
    registerSprite("test.swatch",
                   Image(4, 4, {0.0f, 1.0f, 0.0f, 1.0f}));  // same size: updated in place
    EXPECT_TRUE(near(at(frame(), c), {0.0f, 1.0f, 0.0f, 1.0f}, 1.5f / 255.0f));
    registerSprite("test.swatch",
                   Image(700, 700, {0.0f, 0.0f, 1.0f, 1.0f}));  // too big for the atlas
    EXPECT_TRUE(near(at(frame(), c), {0.0f, 0.0f, 1.0f, 1.0f}, 1.5f / 255.0f));
}

TEST_F(GlRendererTest, SpritesAddedLaterLeaveEarlierOnesAndOverflowTheAtlasSafely) {
    addCamera(kBackground);
    // Twenty big pictures: the atlas holds sixteen, the rest get textures of their own.
    std::vector<glm::vec4> colors;
    std::vector<glm::vec2> places;
    for (int i = 0; i < 20; ++i) {
        // Red steps with the column and green with the row, so the twenty colours all differ and a
        // sprite that shows another one's picture is caught.
        const glm::vec4 c(static_cast<float>(i % 5) / 4.0f, static_cast<float>(i / 5) / 3.0f, 0.5f,
                          1.0f);
        const std::string name = "test.big" + std::to_string(i);
        registerSprite(name, Image(500, 500, c));
        // Within this loop the name hides the at() pixel helper, which is used again after it.
        const glm::vec2 at(-400.0f + 200.0f * static_cast<float>(i % 5),
                           600.0f - 300.0f * static_cast<float>(i / 5));
        auto& s = uiObject(name, at).addComponent<Sprite>();
        s.spriteName = name;
        colors.push_back(c);
        places.push_back(at);
        // Frames are drawn with 4 and with 13 pictures registered, so later uploads have to leave
        // room and contents already in use as they are.
        if (i == 3 || i == 12) frame();  // some arrive after others are already uploaded
    }
    const Image img = frame();
    for (size_t i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE("sprite " + std::to_string(i));
        EXPECT_TRUE(near(at(img, canvasToScreen(places[i])), colors[i], 1.5f / 255.0f));
    }
}

// The game's copies of uploaded pictures are freed; when later sprites outgrow the atlas, the
// earlier ones move into the new one on the GPU and look as they did.
TEST_F(GlRendererTest, FreedSpritesLookTheSameOnceTheAtlasGrows) {
    clearSprites();  // earlier tests' big ones would leave these no room in the atlas
    setSpritePixels(SpritePixels::FreedOnceUploaded);
    // Puts the setting back however the test ends, also when an ASSERT returns early. It outlives
    // the test, and later tests would otherwise run with pixels being freed.
    struct Policy {
        ~Policy() { setSpritePixels(SpritePixels::Kept); }
    } restore;
    addCamera(kBackground);
    // Texel for texel on screen; no two neighbours alike, so a copy a texel off shows.
    const float units = 40.0f / ppu();
    std::vector<glm::vec2> places;
    for (int i = 0; i < 3; ++i) {
        Image img(40, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                img.setPixel(x, y, {x / 39.0f, y / 39.0f, i / 2.0f, (x + y) % 2 ? 1.0f : 0.55f});
        const std::string name = "test.freed" + std::to_string(i);
        registerSprite(name, img);
        places.push_back({-300.0f + 300.0f * i, 0.0f});
        auto& s = uiObject(name, places.back()).addComponent<Sprite>();
        s.spriteName = name;
        s.width = s.height = units;
    }
    const Image before = frame();
    for (int i = 0; i < 3; ++i) {
        const std::string name = "test.freed" + std::to_string(i);
        // The pixels are gone after the first frame, yet the size is still known, as packing the
        // atlas again needs it.
        EXPECT_TRUE(findSprite(name)->empty()) << name;
        EXPECT_EQ(spriteSize(name), glm::ivec2(40, 40));
    }

    clearLog();
    // No widget shows these. Being registered is enough for the next frame to need room for them.
    for (int i = 0; i < 12; ++i) registerSprite("test.filler" + std::to_string(i), Image(500, 500));
    const Image after = frame();
    bool grew = false;
    // The log was cleared above, so a SPRITES: line here comes from the frame that took in the
    // fillers. Without it the comparison below would prove nothing about moving pictures.
    for (const auto& l : logLines()) grew |= l.find("SPRITES: ") != std::string::npos;
    EXPECT_TRUE(grew) << "the atlas was not packed again";

    int differ = 0, patterned = 0;
    for (const glm::vec2 p : places) {
        const glm::vec2 c = canvasToScreen(p);
        // 37 by 37 points within the 40-pixel sprite, which leaves out its outermost pixels.
        for (int dy = -18; dy <= 18; ++dy)
            for (int dx = -18; dx <= 18; ++dx) {
                const glm::vec2 q = c + glm::vec2(dx, dy);
                differ += !near(at(after, q), at(before, q), 1.5f / 255.0f);
                patterned += !isBackground(at(before, q));
            }
    }
    EXPECT_EQ(differ, 0);
    // Guards against comparing two blank frames. Of the 3 * 37 * 37 = 4107 points looked at, more
    // than 3888 must have shown a picture before.
    EXPECT_GT(patterned, 3 * 36 * 36);
}

// Pictures announced first and drawn later: the atlas is made once, at the size that holds them
// all, and each picture goes into its place as it comes, without the atlas being packed again;
// until then it draws as nothing.
TEST_F(GlRendererTest, ReservedSpritesComeOneByOneIntoTheAtlasMadeForThem) {
    // Sprites left by earlier tests would take part in the sizing of the atlas and upset the
    // counts of atlases made.
    clearSprites();
    setSpritePixels(SpritePixels::FreedOnceUploaded);
    // As in the test before, the destructor restores the setting on every way out.
    struct Policy {
        ~Policy() { setSpritePixels(SpritePixels::Kept); }
    } restore;
    addCamera(kBackground);
    struct Picture {
        std::string name;
        glm::ivec2 size;
        glm::vec4 color;
        glm::vec2 at;
    };
    std::vector<Picture> pics;
    for (int i = 0; i < 12; ++i)  // more than the smallest atlas holds
        pics.push_back({"test.reserved" + std::to_string(i),
                        {300, 300},
                        {0.2f + 0.06f * float(i), 0.9f - 0.05f * float(i), 0.5f, 1.0f},
                        {-400.0f + 200.0f * float(i % 5), 600.0f - 300.0f * float(i / 5)}});
    pics.push_back({"test.reserved.wide", {600, 80}, {0.9f, 0.6f, 0.1f, 1.0f}, {0.0f, -500.0f}});
    for (const Picture& p : pics) {
        // Only name and size are given here; the widget already uses the name, though there are no
        // pixels behind it yet.
        reserveSprite(p.name, p.size);
        auto& s = uiObject(p.name, p.at).addComponent<Sprite>();
        s.spriteName = p.name;
        s.width = s.height = 120.0f;
    }
    // Counts atlas messages since the last clearLog(), so each clear below begins a new count.
    auto atlasesMade = [] {
        int n = 0;
        for (const auto& l : logLines()) n += l.find("SPRITES: ") != std::string::npos;
        return n;
    };
    clearLog();
    Image img = frame();
    // All thirteen reserved sizes are known by the first frame, so a single atlas is enough.
    EXPECT_EQ(atlasesMade(), 1);
    for (const Picture& p : pics)
        EXPECT_TRUE(isBackground(at(img, canvasToScreen(p.at))))
            << p.name << " drew before it came";

    // The wide one and then every third: later ones go into places between earlier ones.
    std::vector<size_t> order{pics.size() - 1};
    for (size_t step = 0; step < 3; ++step)
        for (size_t i = step; i + 1 < pics.size(); i += 3) order.push_back(i);
    std::vector<bool> came(pics.size(), false);
    // Forgets the one atlas made above, so the zero expected at the end speaks only of the time in
    // which pictures arrive.
    clearLog();
    for (size_t k : order) {
        registerSprite(pics[k].name, Image(pics[k].size.x, pics[k].size.y, pics[k].color));
        came[k] = true;
        img = frame();
        EXPECT_TRUE(findSprite(pics[k].name)->empty()) << pics[k].name << " kept its pixels";
        // Every picture is looked at after each arrival, not just the new one: an upload that
        // spills into a neighbour's place, or shows one that hasn't come, fails at the step that
        // caused it.
        for (size_t i = 0; i < pics.size(); ++i) {
            SCOPED_TRACE(pics[k].name + " came, looking at " + pics[i].name);
            const glm::vec4 px = at(img, canvasToScreen(pics[i].at));
            if (came[i])
                EXPECT_TRUE(near(px, pics[i].color, 1.5f / 255.0f));
            else
                EXPECT_TRUE(isBackground(px));
        }
    }
    EXPECT_EQ(atlasesMade(), 0) << "the atlas was packed again";
    // Takes the sprites away again so that their room in the atlas isn't held in later tests.
    clearSprites();
}

TEST_F(GlRendererTest, ScreenshotIsThePngOfTheLastFrameTopRowFirst) {
    addCamera(kBackground);
    auto& s = uiObject("top band", {0.0f, 800.0f}).addComponent<Sprite>();
    // As wide as the whole canvas, so the middle column probed below is sure to cross it.
    s.width = 1080.0f;
    s.color = {1.0f, 1.0f, 0.0f, 1.0f};
    const Image img = frame();
    const std::string path =
        (std::filesystem::temp_directory_path() / "zentrel_screenshot_test.png").string();
    ASSERT_TRUE(platform.screenshot(path));
    int w = 0, h = 0, n = 0;
    // Asks for four channels whatever the file holds, so that the bytes line up with the RGBA of
    // the captured frame.
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, img.width);
    EXPECT_EQ(h, img.height);
    // A captured Image keeps its top row first, as the PNG does, so the two can be compared byte
    // by byte with no flip.
    EXPECT_TRUE(std::equal(img.rgba.begin(), img.rgba.end(), png));
    stbi_image_free(png);
    std::filesystem::remove(path);
    // The band is near the top of the picture, i.e. in its first rows.
    const int row = static_cast<int>(img.height - canvasToScreen({0.0f, 800.0f}).y);
    EXPECT_TRUE(near(img.pixel(img.width / 2, row), s.color, 1.5f / 255.0f));
}

// Without multisampling the frame goes straight to the window, and a capture draws the scene
// again offscreen; with it, the frame is drawn offscreen and shown from there. Either way the
// window and the capture hold the same picture, and the second frame's pipeline warm-up leaves
// no mark.
TEST_F(GlRendererTest, WindowAndCaptureShowTheSameFrameWhateverSmoothesTheEdges) {
    Camera& cam = addCamera(kBackground);
    const glm::vec4 red{0.9f, 0.2f, 0.1f, 1.0f};
    addCube("red", {0.0f, 0.0f, 0.0f}, red, 2.0f);
    auto& band = uiObject("band", {0.0f, 700.0f}).addComponent<Sprite>();
    band.width = 800.0f;
    band.color = {1.0f, 1.0f, 0.0f, 1.0f};
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);

    using engine::platform::Smoothing;
    const std::pair<int, Smoothing> ways[] = {
        {0, Smoothing::Auto}, {4, Smoothing::Auto}, {0, Smoothing::EdgeFilter}};
    for (const auto& [samples, smoothing] : ways) {
        SCOPED_TRACE("MSAA " + std::to_string(samples) +
                     (smoothing == Smoothing::EdgeFilter ? ", edge filter" : ""));
        if (samples > maxSamples) {
            std::printf("this GL has no %dx multisampling\n", samples);
            continue;
        }
        renderer().setMsaaSamples(samples);
        renderer().setSmoothing(smoothing);
        EXPECT_EQ(renderer().msaaSamplesInUse(), samples);
        for (int f = 0; f < 2; ++f) {
            h.frames(1);
            // What the window got, read before it is shown.
            const int w = platform.drawableWidth(), hgt = platform.drawableHeight();
            std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(hgt) * 4);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, hgt, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
            platform.present();
            const Image shot = renderer().capture();
            ASSERT_EQ(shot.width, w);
            ASSERT_EQ(shot.height, hgt);
            auto window = [&](glm::vec2 p) {
                const size_t i =
                    (static_cast<size_t>(p.y) * static_cast<size_t>(w) + static_cast<size_t>(p.x)) *
                    4;
                return glm::vec4(raw[i], raw[i + 1], raw[i + 2], raw[i + 3]) / 255.0f;
            };
            const glm::vec2 cube(cam.worldToScreenPoint({0.0f, 0.0f, 0.0f}));
            const glm::vec2 bandAt = canvasToScreen({0.0f, 700.0f});
            for (const glm::vec2 p : {cube, bandAt, glm::vec2(0.0f), glm::vec2(w / 2.0f, 2.0f)})
                EXPECT_TRUE(near(window(p), at(shot, p), 1.5f / 255.0f))
                    << "frame " << f << " at " << p.x << ", " << p.y;
            EXPECT_TRUE(sameHue(at(shot, cube), red));
            EXPECT_TRUE(near(at(shot, bandAt), band.color, 1.5f / 255.0f));
            EXPECT_TRUE(isBackground(window({0.0f, 0.0f})));
            EXPECT_TRUE(isBackground(window({w / 2.0f, 2.0f})));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Resident memory of this process in MB, or -1 where /proc is missing.
double residentMB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    // Stays -1 if no VmRSS line is found. The result is then still below zero, so the caller
    // treats it like a missing file.
    double kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
}

// Offscreen the swap shows nothing and so waits for nothing: unless each frame is handed to the
// driver, a software one keeps every frame's commands (a third of a MB each, here).
TEST_F(GlRendererTest, FramesDoNotPileUpInTheDriver) {
    addCamera(kBackground, {0, 0, -14});
    for (int i = 0; i < 125; ++i)
        addCube("c" + std::to_string(i), {i % 5 - 2.0f, (i / 5) % 5 - 2.0f, i / 25 - 2.0f},
                {0.2f * (i % 5), 0.5f, 0.8f, 1.0f}, 0.9f);
    // The first frames bring one-time costs such as buffers and shaders, so twenty of them pass
    // before memory is measured.
    for (int f = 0; f < 20; ++f) {
        h.frames(1);
        platform.present();
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so resident size says nothing";
#endif
    const double before = residentMB();
    if (before < 0) GTEST_SKIP() << "no /proc here";
    for (int f = 0; f < 200; ++f) {
        h.frames(1);
        platform.present();
    }
    // If each of the 200 frames left a third of a MB behind, that would add about 67 MB. The limit
    // of 20 lies well below that and above ordinary variation.
    EXPECT_LT(residentMB() - before, 20.0);
}

// The player drags the window to another size: the next frame fills the new drawable, the
// scene stays centred and the canvas keeps its width, so the UI scales with the window.
TEST_F(GlRendererTest, ResizedWindowIsDrawnAtItsNewSize) {
    Camera& cam = addCamera(kBackground);
    const glm::vec4 red{0.9f, 0.2f, 0.1f, 1.0f};
    addCube("red", {0.0f, 0.0f, 0.0f}, red, 1.0f);
    auto& band = uiObject("band", {-400.0f, 0.0f}).addComponent<Sprite>();
    band.width = 100.0f;
    band.height = 100.0f;
    band.color = {1.0f, 1.0f, 0.0f, 1.0f};
    // A frame at the starting size first, so the sizes below are real changes to a renderer
    // already in use.
    frame();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    for (const glm::ivec2 size : {glm::ivec2(360, 640), glm::ivec2(720, 1280)}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        SDL_SetWindowSize(window, size.x, size.y);
        // The new size reaches the platform through the event queue, so events are pumped before
        // the next frame is drawn.
        ASSERT_TRUE(platform.pumpEvents());
        const Image img = frame();
        ASSERT_EQ(img.width, platform.drawableWidth());
        ASSERT_EQ(img.height, platform.drawableHeight());
        EXPECT_EQ(img.width, size.x) << "offscreen, a pixel is a window unit";
        EXPECT_EQ(img.height, size.y);
        EXPECT_TRUE(sameHue(at(img, {img.width / 2.0f, img.height / 2.0f}), red));
        // The canvas stays 1080 units wide: at 360 pixels a unit is a third of a pixel, at 720 two
        // thirds.
        EXPECT_NEAR(ppu(), img.width / 1080.0f, 1e-4f);
        EXPECT_TRUE(near(at(img, canvasToScreen({-400.0f, 0.0f})), band.color, 1.5f / 255.0f));
        // The band ends at x = -350, so 20 units further right must be bare. Together with the
        // probe at its centre this shows that the band scaled with the window, not just moved.
        EXPECT_TRUE(isBackground(at(img, canvasToScreen({-330.0f, 0.0f}))));
        EXPECT_NEAR(cam.worldToScreenPoint({0, 0, 0}).x, img.width / 2.0f, 1.0f);
    }
}

TEST(SoftwareRasteriser, IsToldFromAGpuByTheRendererName) {
    using engine::platform::isSoftwareRasteriser;
    // The software names come with other words around them, such as a version after them or a
    // maker before them, so the whole string can't be what is compared. The GPU names must not
    // match by accident.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"Adreno (TM) 640", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(isSoftwareRasteriser(name), software) << name;
}

TEST_F(GlRendererTest, ShadersAlsoCompileAsGlslEs300) {
    // A desktop context accepts ES 3.0 shader source only with this extension. Without it a
    // failure to compile would say nothing about the shaders.
    if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility"))
        GTEST_SKIP() << "this GL can't compile ES shaders";
    std::string error;
    EXPECT_TRUE(GlRenderer::checkShaders(GlslDialect::Es300, &error)) << error;
    EXPECT_TRUE(GlRenderer::checkShaders(GlslDialect::Desktop330, &error)) << error;
}

// A frame is drawn only when its picture would differ from the one shown: each change below
// comes after a frame that was drawn and one that was not.
TEST_F(GlRendererTest, DrawsOnlyWhatChangedAndTellsDecorationApart) {
    Camera& cam = addCamera(kBackground);
    MeshRenderer& cube = addCube("cube", {0.0f, 0.0f, 0.0f}, {0.9f, 0.2f, 0.1f, 1.0f});
    GameObject& spinner = createObject("spinner");
    // Set on the parent only. The mesh hangs on its child, so the cases below also show that the
    // flag reaches down the hierarchy.
    spinner.decorative = true;
    GameObject& part = createObject("part", &spinner);
    part.transform().setLocalPosition({2.0f, 0.0f, 0.0f});
    MeshRenderer& partMesh = part.addComponent<MeshRenderer>();
    auto& label = uiObject("label", {0.0f, 500.0f}).addComponent<Label>();
    label.text = "A";
    auto& swatch = uiObject("swatch", {0.0f, -500.0f}).addComponent<Sprite>();
    registerSprite("test.back", Image(9, 16, {0.2f, 0.2f, 0.2f, 1.0f}));

    struct Case {
        const char* what;
        std::function<void()> change;
        // `drawn` is whether the change needs a new picture; `steady` is whether something other
        // than a decoration caused it.
        bool drawn, steady;
    };
    // The cases run in order on one scene and their changes add up: the cube stays hidden from its
    // case on, and the new backdrop is the picture replaced just before.
    const Case cases[] = {
        {"nothing", [] {}, false, false},
        {"a cube moves",
         [&] {
             cube.transform().setPosition({0.05f, 0.0f, 0.0f});
         },
         true, true},
        {"a cube moves by far less than a pixel",
         [&] {
             // The stored number does change, as floats near 0.05 are about 4e-9 apart. The
             // renderer must judge by what would show and not by whether values are equal.
             cube.transform().setPosition({0.05f + 1e-6f, 0.0f, 0.0f});
         },
         false, false},
        {"a cube changes colour", [&] { cube.material().color.y = 0.5f; }, true, true},
        {"a cube is hidden", [&] { cube.setEnabled(false); }, true, true},
        {"the camera moves",
         [&] {
             // The cube is hidden by now, so the mesh still enabled is the decoration's. A camera
             // move counts as a steady change all the same.
             cam.transform().setPosition({0.0f, 0.1f, -10.0f});
         },
         true, true},
        {"the camera's colour changes", [&] { cam.backgroundColor.x = 0.3f; }, true, true},
        {"a decoration turns",
         [&] {
             spinner.transform().setLocalEulerAngles({0.0f, 0.0f, 10.0f});
         },
         true, false},
        {"a decoration's part changes colour", [&] { partMesh.material().color.x = 0.1f; }, true,
         false},
        {"a label's text changes", [&] { label.text = "B"; }, true, true},
        {"a sprite fades", [&] { swatch.color.w = 0.5f; }, true, true},
        {"a sprite's picture changes",
         [&] {
             // Neither the swatch nor the backdrop uses this picture yet: registering a sprite
             // again is by itself reason enough to draw.
             registerSprite("test.back", Image(9, 16, {0.8f, 0.2f, 0.2f, 1.0f}));
         },
         true, true},
        {"the backdrop changes", [&] { renderer().setBackgroundSprite("test.back"); }, true, true},
        {"the window is resized",
         [&] {
             renderer().setTargetSize(renderer().targetWidth() - 10, renderer().targetHeight());
         },
         true, true},
        {"the window lost its picture", [&] { renderer().invalidate(); }, true, true},
    };
    h.frames(1);
    ASSERT_TRUE(renderer().stats().drawn) << "the first frame is always drawn";
    for (const Case& c : cases) {
        c.change();
        h.frames(1);
        EXPECT_EQ(renderer().stats().drawn, c.drawn) << c.what;
        EXPECT_EQ(renderer().stats().steadyChange, c.steady) << c.what;
        // A second frame with no change must be skipped. It also brings the renderer to rest, so
        // the next case sees only its own change.
        h.frames(1);
        EXPECT_FALSE(renderer().stats().drawn) << "the frame after: " << c.what;
    }
}

// When only a decoration moves, only the rectangle it covers is drawn again, and where the
// window keeps its frame only that rectangle is copied in: the window must still show, to the
// pixel, what a whole new frame would, wherever the decoration went.
TEST_F(GlRendererTest, ADecorationRedrawnAloneLeavesTheSamePictureAsAWholeFrame) {
    addCamera(kBackground);
    registerSprite("test.backdrop", verticalGradient(36, 64, {1, 0, 0, 1}, {0, 0, 1, 1}));
    renderer().setBackgroundSprite("test.backdrop");
    addCube("still", {-1.5f, 0.0f, 0.0f}, {0.2f, 0.8f, 0.2f, 1.0f});
    MeshRenderer& spun = addCube("spun", {1.0f, 0.0f, 0.0f}, {0.9f, 0.2f, 0.1f, 1.0f}, 1.5f);
    spun.gameObject().decorative = true;
    auto& over = uiObject("over", {200.0f, 0.0f}).addComponent<Sprite>();
    over.width = 300.0f;
    over.color = {1.0f, 1.0f, 0.0f, 0.5f};
    // Far from the decoration, quads of two kinds stacked in turn: each ends the other's batch.
    for (int i = 0; i < 4; ++i) {
        GameObject& far = uiObject("far", {0.0f, 850.0f - 10.0f * i});
        if (i % 2) {
            far.addComponent<Label>().text = "W";
        } else {
            auto& s = far.addComponent<Sprite>();
            s.width = 300.0f - 50.0f * i;
            s.color = {0.2f, 0.9f, 0.9f, 0.8f};
        }
    }
    auto window = [&] {
        const int w = platform.drawableWidth(), hgt = platform.drawableHeight();
        std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(hgt) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, hgt, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        return raw;
    };
    for (const bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "the window keeps its frame" : "the window is swapped");
        renderer().setWindowKeepsFrame(keeps);
        h.frames(1);
        const engine::platform::RenderStats& st = renderer().stats();
        EXPECT_EQ(glm::ivec4(st.changedX, st.changedY, st.changedW, st.changedH),
                  glm::ivec4(0, 0, platform.drawableWidth(), platform.drawableHeight()))
            << "a whole frame changes all the window";
        for (int step = 1; step <= 6; ++step) {
            spun.transform().setEulerAngles({10.0f * step, 25.0f * step, 0.0f});
            spun.transform().setPosition({1.0f + 0.4f * step, 0.3f * step, 0.0f});
            h.frames(1);
            ASSERT_TRUE(renderer().stats().drawn);
            ASSERT_FALSE(renderer().stats().steadyChange);
            const long area = long(st.changedW) * st.changedH;
            const long all = long(platform.drawableWidth()) * platform.drawableHeight();
            if (keeps) {
                EXPECT_GT(area, 0);
                EXPECT_LT(area, all / 2) << "only the decoration's rectangle is copied in";
            } else {
                EXPECT_EQ(area, all);
            }
            const auto part = window();
            const int partDraws = st.drawCalls;
            platform.present();
            renderer().invalidate();
            h.frames(1);
            const auto whole = window();
            if (keeps) {
                EXPECT_LT(partDraws, st.drawCalls) << "quads outside the rectangle are not drawn";
            }
            platform.present();
            ASSERT_EQ(part.size(), whole.size());
            size_t differing = 0;
            for (size_t i = 0; i < part.size(); ++i) differing += part[i] != whole[i];
            EXPECT_EQ(differing, 0u) << "step " << step;
        }
    }
}

// The backdrop is drawn once into a picture of the screen's size and copied in each frame: it
// must follow its sprite, the camera's colour under it, the window's size, and the way the
// frame is drawn (into the window, or multisampled into our buffers, where it is drawn over).
TEST_F(GlRendererTest, CachedBackdropFollowsItsSpriteColourSizeAndMultisampling) {
    Camera& cam = addCamera(kBackground);
    const glm::vec4 top{1.0f, 0.0f, 0.0f, 1.0f}, bottom{0.0f, 0.0f, 1.0f, 1.0f};
    registerSprite("test.backdrop", verticalGradient(36, 64, top, bottom));
    renderer().setBackgroundSprite("test.backdrop");
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    for (int samples : {0, 4}) {
        SCOPED_TRACE("MSAA " + std::to_string(samples));
        if (samples > maxSamples) continue;
        renderer().setMsaaSamples(samples);
        // The round before ended with a flat green picture, so the gradient is put back before its
        // two ends are checked.
        registerSprite("test.backdrop", verticalGradient(36, 64, top, bottom));
        Image img = frame();
        EXPECT_TRUE(near(at(img, {img.width / 2.0f, img.height - 1.0f}), top, 0.05f));
        EXPECT_TRUE(near(at(img, {img.width / 2.0f, 0.0f}), bottom, 0.05f));

        const glm::vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
        // Same name and same size as before, so only the contents tell the renderer that its copy
        // is out of date.
        registerSprite("test.backdrop", Image(36, 64, green));
        img = frame();
        EXPECT_TRUE(near(at(img, {img.width / 2.0f, img.height / 2.0f}), green, 1.5f / 255.0f));

        // Half see-through: the camera's colour shows under it.
        registerSprite("test.backdrop", Image(36, 64, {1.0f, 1.0f, 1.0f, 0.5f}));
        cam.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
        img = frame();
        EXPECT_TRUE(near(at(img, {10.0f, 10.0f}), glm::vec4(0.5f), 2.5f / 255.0f));
        // Only the camera's colour changes here, not the sprite. A copy renewed for sprite changes
        // alone would still show grey.
        cam.backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
        img = frame();
        EXPECT_TRUE(near(at(img, {10.0f, 10.0f}), {1.0f, 0.5f, 0.5f, 1.0f}, 2.5f / 255.0f));

        // Halves the target, so a copy kept at the old size no longer fits. The probe is the far
        // corner, where a copy that doesn't reach across would show first.
        renderer().setTargetSize(renderer().targetWidth() / 2, renderer().targetHeight() / 2);
        registerSprite("test.backdrop", Image(36, 64, green));
        img = frame();
        EXPECT_EQ(img.width, renderer().targetWidth());
        EXPECT_TRUE(near(at(img, {img.width - 1.0f, img.height - 1.0f}), green, 1.5f / 255.0f));
        // Brings back the size and the colour, so the multisampled round starts from the same
        // state as the first.
        renderer().setTargetSize(renderer().targetWidth() * 2, renderer().targetHeight() * 2);
        cam.backgroundColor = kBackground;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A picture is taken just after a frame was drawn into the same buffer: it must hold the scene
// as it is now, never tiles of the frame before (Mesa's software rasteriser read back too soon).
TEST_F(GlRendererTest, APictureTakenJustAfterAFrameHoldsOnlyTheSceneAsItIs) {
    addCamera(kBackground);
    registerSprite("test.backdrop", verticalGradient(36, 64, {1, 0, 0, 1}, {0, 0, 1, 1}));
    renderer().setBackgroundSprite("test.backdrop");
    MeshRenderer& cube = addCube("cube", {0.0f, 0.0f, 0.0f}, {0.2f, 0.8f, 0.2f, 1.0f}, 2.0f);
    for (int step = 0; step < 8; ++step) {
        cube.transform().setPosition({-2.0f + 0.6f * step, 1.5f - 0.4f * step, 0.0f});
        cube.transform().setEulerAngles({20.0f * step, 35.0f * step, 0.0f});
        // Draws the cube at one place and shows it. The cube then jumps to the mirrored place with
        // no frame in between, so what is left in the buffer is clearly the wrong picture.
        h.frames(1);
        platform.present();
        cube.transform().setPosition({2.0f - 0.6f * step, -1.5f + 0.4f * step, 0.0f});
        // capture() draws the scene as it now stands. At step 0 the cube was shown at (-2, 1.5)
        // and has to be caught at (2, -1.5).
        const Image first = renderer().capture();
        // The scene doesn't change between the two captures, so the second serves as the
        // reference: a tile left over from the earlier frame in the first would make them differ.
        const Image again = renderer().capture();
        ASSERT_EQ(first.rgba.size(), again.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < first.rgba.size(); ++i) differing += first.rgba[i] != again.rgba[i];
        EXPECT_EQ(differing, 0u) << "step " << step;
    }
}

}  // namespace
