// The text report's widget check: a text that runs over another widget is reported, while its
// own button, a card behind it, a full-screen dim and whatever a panel hides are not.
#include "app/text_report.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/ui.h"

using namespace engine;

namespace {

// Runs the text report against small hand-built layouts and compares only its list of covered
// widgets. Every case gets a fresh harness holding a label, "lbl", at the centre on a button that
// has no sprite of its own; the case then adds its sprites, one frame runs, and the list is
// compared as literal JSON text. Positions are sprite centres, and a higher depth is drawn over a
// lower one, with the label at 6.
GameObject& placed(const std::string& name, glm::vec2 at, GameObject* parent = nullptr) {
    GameObject& o = createObject(name, parent);
    o.layer = kUiLayer;
    o.transform().setPosition({at, 0});
    return o;
}

Sprite& box(GameObject& o, glm::vec2 size, int depth, float alpha = 1.0f) {
    auto& s = o.addComponent<Sprite>();
    s.width = size.x;
    s.height = size.y;
    s.depth = depth;
    s.color.w = alpha;
    return s;
}

// A label 600 wide at the centre; short text keeps to the middle, long text reaches x = +-280.
Label& text(GameObject& o, const char* t, int depth) {
    auto& l = o.addComponent<Label>();
    l.text = t;
    l.fontSize = 48;
    l.width = 600;
    l.height = 60;
    l.depth = depth;
    return l;
}

// Cuts the list out by position, so "covering" must be the report's last member. The key with its
// quotes and colon is 11 characters, and the 12 also drops the closing brace: {"covering":[]}
// gives [].
std::string covering() {
    const std::string r = textReport();
    const size_t at = r.find("\"covering\":");
    return at == std::string::npos ? "missing" : r.substr(at + 11, r.size() - at - 12);
}

constexpr const char* kLong = "A LONG CAPTION THAT FILLS IT";
constexpr const char* kShort = "OK";

// The builders capture nothing, which lets them be plain function pointers.
struct Case {
    const char* what;
    const char* caption;
    void (*build)(GameObject& label);
    const char* want;
};

const Case kCases[] = {
    {"an icon beside a long text", kLong,
     [](GameObject&) {
         // The icon spans x = 220 to 300, so it overlaps the long text's last 60 units, up to 280.
         box(placed("icon", {260, 0}), {80, 80}, 5);
     },
     R"([["lbl","icon"]])"},
    {"an icon beside a short text", kShort,
     [](GameObject&) {
         box(placed("icon", {260, 0}), {80, 80}, 5);
     },
     "[]"},
    {"an icon drawn over the text", kLong,
     [](GameObject&) {
         box(placed("icon", {0, 0}), {80, 80}, 9);
     },
     R"([["lbl","icon"]])"},
    {"its own button", kLong,
     [](GameObject& l) {
         box(*l.parent(), {200, 100}, 4);
     },
     "[]"},
    {"a card behind holding the whole text", kLong,
     [](GameObject&) {
         box(placed("card", {0, 0}), {700, 120}, 2);
     },
     "[]"},
    {"a card behind holding part of it", kLong,
     [](GameObject&) {
         // Spans x = 50 to 350: the text crosses the card's left edge, so the card does not hold
         // it.
         box(placed("card", {200, 0}), {300, 120}, 2);
     },
     R"([["lbl","card"]])"},
    {"a full-screen dim over it", kLong,
     [](GameObject&) {
         box(placed("dim", {0, 0}), {1080, 1920}, 8, 0.6f);
     },
     "[]"},
    {"a dialog on a dim over it", kLong,
     [](GameObject&) {
         box(placed("dim", {0, 0}), {1080, 1920}, 8, 0.6f);
         // Would overlap the text from x = 200 to 280, but the dim lies between them.
         box(placed("dialog", {300, 0}), {200, 200}, 9);
     },
     "[]"},
    {"an icon under a panel the text lies on", kLong,
     [](GameObject&) {
         box(placed("icon", {260, 0}), {80, 80}, 1);
         // Spans x = -400 to 400 at depth 3, hiding the whole icon at depth 1.
         box(placed("panel", {0, 0}), {800, 300}, 3);
     },
     "[]"},
    {"an icon faded out", kLong,
     [](GameObject&) {
         box(placed("icon", {260, 0}), {80, 80}, 5, 0.0f);
     },
     "[]"},
};

TEST(TextReport, ATextOverAnotherWidgetIsReportedAndItsOwnAreNot) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Harness h;  // 1080 x 1920: one pixel is one canvas unit
        GameObject& button = placed("button", {0, 0});
        GameObject& l = placed("lbl", {0, 0}, &button);
        text(l, c.caption, 6);
        c.build(l);
        h.frames(1);
        EXPECT_EQ(covering(), c.want);
    }
}

}  // namespace
