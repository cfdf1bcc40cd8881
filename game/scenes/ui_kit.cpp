#include "game/scenes/ui_kit.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/content/pictures.h"
#include "game/content/themes.h"
#include "game/core/names.h"
#include "game/menus/theme_color_control.h"

namespace kit {

engine::GameObject& uiObject(const std::string& name, engine::GameObject* parent, glm::vec2 pos) {
    engine::GameObject& o = engine::createObject(name, parent);
    o.layer = engine::kUiLayer;
    o.transform().setLocalPosition({pos, 0.0f});
    return o;
}

// Framed pictures (panels, slot backs, buttons) are sliced, so their rounded corners keep
// their shape at any size.
engine::Sprite& sprite(engine::GameObject& o, const std::string& name, float w, float h,
                       int depth) {
    auto& s = o.addComponent<engine::Sprite>();
    s.spriteName = name;
    s.width = w;
    s.height = h;
    s.depth = depth;
    s.sliceBorder = pictures::sliceBorderOf(name);
    return s;
}

// A screen shown at scale 1 and hidden at scale 0; playing its tween forward hides it.
engine::GameObject& screen(const std::string& name, engine::GameObject* root, bool shown) {
    engine::GameObject& o = uiObject(name, root, {0, 0});
    auto& t = o.addComponent<engine::TweenScale>();
    t.from = glm::vec3(1.0f);
    t.to = glm::vec3(0.0f);
    t.duration = 0.25f;
    t.setFactor(shown ? 0.0f : 1.0f);
    return o;
}

engine::Label& label(engine::GameObject& o, const std::string& text, float size, bool bold,
                     int depth) {
    auto& l = o.addComponent<engine::Label>();
    l.text = text;
    l.fontSize = size;
    l.bold = bold;
    l.width = 1000;
    l.height = size * 1.3f;
    l.depth = depth;
    return l;
}

// A rounded button with a caption.
engine::GameObject& menuButton(const std::string& name, engine::GameObject* parent, glm::vec2 pos,
                               glm::vec2 size, glm::vec4 tint, const std::string& caption,
                               float captionSize, int depth) {
    engine::GameObject& b = uiObject(name, parent, pos);
    auto& sp = sprite(b, "button", size.x, size.y, depth);
    sp.sliceScale = size.y / pictures::kButtonPixelHeight;
    sp.color = tint;
    b.addComponent<engine::Button>();
    if (!caption.empty()) {
        engine::GameObject& cap = uiObject("lbl" + name, &b, {0, 0});
        auto& l = label(cap, caption, captionSize, true, depth + 1);
        // Larger text stops short of the rounded ends.
        l.width = size.x * 0.88f;
        l.color = {0.06f, 0.07f, 0.16f, 1};
    }
    return b;
}

// A modal panel: a dimmed screen with a card in the middle.
engine::GameObject& dialog(const std::string& name, engine::GameObject* root, float height,
                           const std::string& title) {
    engine::GameObject& d = uiObject(name, root, {0, 0});
    // It also keeps clicks off whatever lies behind.
    auto& dim = sprite(d, "", kCoverAll, kCoverAll, 20);
    dim.color = {0.01f, 0.02f, 0.06f, 0.55f};
    engine::GameObject& card = uiObject(name + "_card", &d, {0, 60});
    sprite(card, "panel", 900, height, 21);
    engine::GameObject& t = uiObject(name + "_title", &d, {0, 60 + height / 2 - 150});
    // Larger text grows a title only as far as the card's top leaves room.
    label(t, title, 76, true, 22).width = 640;
    return d;
}

// Lifts a dialog and all on it by `by` depths: a dialog that comes over another must be drawn
// above it, and its dim must take the taps meant for what lies under it.
void raise(engine::GameObject& o, int by) {
    if (auto* s = o.getComponent<engine::Sprite>()) s->depth += by;
    if (auto* l = o.getComponent<engine::Label>()) l->depth += by;
    for (engine::GameObject* c : o.children()) raise(*c, by);
}

// The menu code behind a button: what its click does.
MainButtons& bind(engine::GameObject& button, MainButtons::Action action) {
    auto& b = button.addComponent<MainButtons>();
    b.action = std::move(action);
    return b;
}

// A button on a dialog's card, drawn above the card.
void dialogButton(const std::string& name, engine::GameObject& dialog, float y, glm::vec2 size,
                  glm::vec4 tint, const std::string& caption, float captionSize,
                  MainButtons::Action action) {
    bind(menuButton(name, &dialog, {0, y}, size, tint, caption, captionSize, 25),
         std::move(action));
}

engine::GameObject* uiRoot() {
    return engine::Engine::current().findIncludingInactive(names::kUiRoot);
}

engine::GameObject* buildOnce(const char* name, engine::GameObject& (*build)(engine::GameObject&)) {
    engine::GameObject* root = uiRoot();
    if (!root) return nullptr;
    engine::Engine& e = engine::Engine::current();
    if (engine::GameObject* built = e.findIncludingInactive(name)) return built;
    e.beginConstruction();
    engine::GameObject& made = build(*root);
    e.endConstruction();
    return &made;
}

// The panels are dark on every theme, so a light theme's dark label colour would vanish there;
// the panel's own white stands in for it.
glm::vec4 onPanel(const std::vector<glm::vec4>& theme) {
    return themes::theme(ThemeColorControl::appliedNumber()).light ? glm::vec4(1.0f) : theme[9];
}

}  // namespace kit
