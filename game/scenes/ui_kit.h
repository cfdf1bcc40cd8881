// The pieces every screen is built from: UI objects, sprites, labels, buttons, screens and
// dialogs, in the canvas units of the portrait layout.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "game/menus/main_buttons.h"

namespace kit {

// The dark ink of captions on the light, tinted buttons.
inline constexpr glm::vec4 kInk{0.06f, 0.07f, 0.16f, 1};
// The side of a dim that covers any window: the portrait canvas is centred in a wide one, whose
// width in canvas units has no bound but the window's.
inline constexpr float kCoverAll = 100000;

engine::GameObject& uiObject(const std::string& name, engine::GameObject* parent, glm::vec2 pos);
engine::Sprite& sprite(engine::GameObject& o, const std::string& name, float w, float h, int depth);
// A screen shown at scale 1 and hidden at scale 0; playing its tween forward hides it.
engine::GameObject& screen(const std::string& name, engine::GameObject* root, bool shown);
engine::Label& label(engine::GameObject& o, const std::string& text, float size, bool bold,
                     int depth);
// A rounded button with a caption (its label is "lbl" + name).
engine::GameObject& menuButton(const std::string& name, engine::GameObject* parent, glm::vec2 pos,
                               glm::vec2 size, glm::vec4 tint, const std::string& caption,
                               float captionSize = 64, int depth = 5);
// A modal panel: a dimmed screen with a card in the middle and a title on it.
engine::GameObject& dialog(const std::string& name, engine::GameObject* root, float height,
                           const std::string& title);
// Lifts a dialog and all on it by `by` depths.
void raise(engine::GameObject& o, int by);
// The menu code behind a button: what its click does.
MainButtons& bind(engine::GameObject& button, MainButtons::Action action);
// A button on a dialog's card, drawn above the card.
void dialogButton(const std::string& name, engine::GameObject& dialog, float y, glm::vec2 size,
                  glm::vec4 tint, const std::string& caption, float captionSize,
                  MainButtons::Action action);
engine::GameObject* uiRoot();
// The dialog `name` under the UI root, made by `build` the first time it is wanted: every part
// is wired before any wakes, as in a scene being built. nullptr without a UI root.
engine::GameObject* buildOnce(const char* name, engine::GameObject& (*build)(engine::GameObject&));
// The colour of text on a panel under this theme.
glm::vec4 onPanel(const std::vector<glm::vec4>& theme);

}  // namespace kit
