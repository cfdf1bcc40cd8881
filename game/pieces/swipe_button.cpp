#include "game/pieces/swipe_button.h"

#include "engine/random.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/core/colors.h"
#include "game/core/game_record_keeper.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/model/shapes.h"

// The cast comes before the remainder, so even a negative `slotIndex` gives an index from 0 to 2.
model::Offer& SwipeButton::offerInSession() {
    return game::session().offers[static_cast<size_t>(slotIndex) % 3];
}
const model::Offer& SwipeButton::offer() const {
    return game::session().offers[static_cast<size_t>(slotIndex) % 3];
}

// The picture follows in the next update, whichever path changed the offer.
void SwipeButton::setUsed(bool used) {
    offerInSession().used = used;
}

std::string SwipeButton::shapeOfCurrent() const {
    const int s = offer().shape;
    return s >= 0 && s < shapes::kCount ? shapes::patterns()[static_cast<size_t>(s)]
                                        : std::string();
}

engine::Template SwipeButton::currentObject() const {
    const model::Offer& o = offer();
    if (o.used || o.shape < 0 || static_cast<size_t>(o.shape) >= level1Objects.size()) return {};
    return level1Objects[static_cast<size_t>(o.shape)];
}

void SwipeButton::start() {
    RefreshObjects();
}

void SwipeButton::update() {
    // A resumed game brings back the slots it had: show what the session now offers.
    const model::Offer& o = offer();
    if (o.shape != shown_.shape || o.colorId != shown_.colorId || o.used != shown_.used)
        showOffer();
}

void SwipeButton::showOffer() {
    const model::Offer o = offer();
    const bool recolour = o.shape != shown_.shape || o.colorId != shown_.colorId;
    shown_ = o;
    // Used or not is part of what shows: the same shape used shows nothing.
    currentSelected_ = o.shape;
    DisableAllSprites();
    if (!o.used) showSprite(currentSelected_);
    if (!recolour) return;
    if (game::session().colour())
        GiveColors();
    else
        tintShown(selectedColor);
}

void SwipeButton::RefreshObjects() {
    // The shape and its colour come from the game's own stream; only the tint from the run's.
    offerInSession() = model::dealOffer(game::deal(), game::session().size());
    currentSelected_ = offer().shape;
    shown_ = offer();
    DisableAllSprites();
    showSprite(currentSelected_);
    if (game::session().colour()) {
        GiveColors();
    } else {
        const int r = engine::random().range(0, 8);
        if (r < static_cast<int>(themeColors.size()))
            selectedColor = themeColors[static_cast<size_t>(r)];
        tintShown(selectedColor);
    }
}

void SwipeButton::GiveColors() {
    glm::vec4 c;
    // An id without a colour leaves the tint as it was.
    if (colors::ofNumber(randomColorId(), c)) tintShown(c);
}

void SwipeButton::EnableSprite() {
    setUsed(false);
    shown_.used = false;
    showSprite(currentSelected_);
}

void SwipeButton::DisableAllSprites() {
    for (auto& h : objectSprites)
        if (engine::GameObject* o = h.get()) o->setActive(false);
}

void SwipeButton::OnPress(bool isPress) {
    if (!isPress) {
        pressOnce = false;
        return;
    }
    // No piece while the board is being built or grown: the placement controller keeps such a
    // press and serves it when the board stands.
    if (pressOnce || MainCubeCreate::boardBusy()) return;
    // `pressOnce` lets one hold serve one press until the release clears it. A press refused above
    // does not set it.
    servePress();
    pressOnce = true;
}

// The session's offer stays unused here, so `EnableSprite` can bring the same picture back.
void SwipeButton::servePress() {
    pressWaiting_ = true;
    const auto idx = static_cast<size_t>(currentSelected_);
    if (idx < objectSprites.size())
        if (engine::GameObject* o = objectSprites[idx].get()) o->setActive(false);
}

void SwipeButton::offerShape(int shapeIndex) {
    currentSelected_ = shapeIndex;
    offerInSession().shape = shapeIndex;
    offerInSession().used = false;
    shown_ = offer();
    DisableAllSprites();
    showSprite(shapeIndex);
}

void SwipeButton::showSprite(int index) {
    // A negative index becomes a huge unsigned one, so the single bound check rejects it too.
    const auto idx = static_cast<size_t>(index);
    if (idx < objectSprites.size())
        if (engine::GameObject* o = objectSprites[idx].get()) o->setActive(true);
}

void SwipeButton::tintShown(const glm::vec4& c) {
    const auto idx = static_cast<size_t>(currentSelected_);
    if (idx >= objectSprites.size()) return;
    engine::GameObject* pic = objectSprites[idx].get();
    if (!pic) return;
    // Alpha is kept, so only the hue changes. The tint reaches the picture and its direct
    // children, no deeper.
    auto tint = [&](engine::GameObject& o) {
        if (auto* sp = o.getComponent<engine::Sprite>())
            sp->color = glm::vec4(glm::vec3(c), sp->color.w);
    };
    tint(*pic);
    for (auto* ch : pic->children()) tint(*ch);
}
