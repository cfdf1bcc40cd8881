/*
 * Draws a slot's fit map and its colour symbol. start builds the sprites once and hides them;
 * update then decides each frame what is visible and redraws the net when the board, its size, the
 * colour mode, the offer or the face in view differs from what was last drawn. The verdict comes
 * from model::fitFaces as one bit per face, and that mask sets the size and colour of the fills
 * and whether the mark for no fit shows.
 */
#include "game/pieces/fit_net.h"

#include <string>

#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/core/colors.h"
#include "game/core/game_state.h"
#include "game/core/settings.h"
#include "game/model/footprints.h"
#include "game/model/preview.h"

namespace {
constexpr float kCell = 32.0f;  // canvas units a face of the net
constexpr glm::vec4 kFits{0.45f, 0.95f, 0.55f, 1.0f};
constexpr glm::vec4 kNoFit{1.0f, 1.0f, 1.0f, 0.35f};
constexpr glm::vec4 kBase{0.22f, 0.27f, 0.42f, 0.95f};
constexpr glm::vec4 kFrame{1.0f, 1.0f, 1.0f, 0.9f};

engine::Sprite& square(engine::GameObject& parent, const std::string& name, glm::vec2 at,
                       float size, int depth) {
    engine::GameObject& o = engine::createObject(name, &parent);
    o.layer = engine::kUiLayer;
    o.transform().setLocalPosition({at, 0.0f});
    auto& s = o.addComponent<engine::Sprite>();
    s.width = s.height = size;
    s.depth = depth;
    s.raycastTarget = false;
    return s;
}
}  // namespace

// A number outside 1..6 gets (0, 0), a corner of the net that no face uses.
glm::ivec2 FitNet::netCell(int face) {
    switch (face) {
        case 4:
            return {0, 1};
        case 1:
            return {1, 1};
        case 3:
            return {2, 1};
        case 2:
            return {3, 1};
        case 5:
            return {1, 0};
        case 6:
            return {1, 2};
        default:
            return {0, 0};
    }
}

void FitNet::build() {
    engine::GameObject& net = engine::createObject("FitNet", &gameObject());
    net.layer = engine::kUiLayer;
    // Over the slot, clear of its picture.
    net.transform().setLocalPosition({-20.0f, 205.0f, 0.0f});
    net_ = net.handle();
    for (int f = 1; f <= 6; ++f) {
        const glm::ivec2 c = netCell(f);
        // Centres the four columns and three rows on the net: column 0 lies at x = -48 and column
        // 3 at 48, row 0 at y = 32 and row 2 at -32.
        const glm::vec2 at{(float(c.x) - 1.5f) * kCell, (1.0f - float(c.y)) * kCell};
        const std::string name = "FitFace" + std::to_string(f);
        // Three squares lie over each other: frame 32 wide, base 28, fill 22. A shown frame is
        // therefore a border of 2 units round the base.
        engine::Sprite& frame = square(net, name + "Frame", at, kCell, 3);
        frame.color = kFrame;
        frames_[static_cast<size_t>(f - 1)] = frame.gameObject().handle();
        square(net, name + "Base", at, kCell - 4.0f, 4).color = kBase;
        fills_[static_cast<size_t>(f - 1)] =
            square(net, name, at, kCell - 10.0f, 5).gameObject().handle();
    }
    engine::GameObject& mark = engine::createObject("FitNowhere", &net);
    mark.layer = engine::kUiLayer;
    // The mark is centred at x = 105.6 and 64 wide, so its left edge at 73.6 clears the net's
    // right edge at 64.
    mark.transform().setLocalPosition({3.3f * kCell, 0.0f, 0.0f});
    auto& icon = mark.addComponent<engine::Sprite>();
    icon.spriteName = "icon:block";
    icon.width = icon.height = 2.0f * kCell;
    icon.depth = 4;
    icon.raycastTarget = false;
    icon.color = {1.0f, 0.45f, 0.4f, 1.0f};
    nowhere_ = mark.handle();
}

void FitNet::start() {
    build();
    engine::GameObject& sym = engine::createObject("SlotSymbol", &gameObject());
    sym.layer = engine::kUiLayer;
    sym.transform().setLocalPosition({-108.0f, 108.0f, 0.0f});
    auto& icon = sym.addComponent<engine::Sprite>();
    icon.width = icon.height = 64.0f;
    icon.depth = 3;
    icon.raycastTarget = false;
    sym.setActive(false);
    symbol_ = sym.handle();
    // Hidden to agree with visible_, which starts false; update switches the net only when the two
    // differ.
    if (engine::GameObject* n = net_.get()) n->setActive(false);
}

void FitNet::update() {
    engine::GameObject* net = net_.get();
    if (!net) return;
    const model::Session& s = ctx->session;
    const model::Offer& offer = s.offers[static_cast<size_t>(slotIndex)];
    // The symbol is settled before the early return for a hidden net, since it follows colour help
    // and not the fit map setting.
    if (engine::GameObject* sym = symbol_.get()) {
        const bool show =
            s.colour() && settings::colourHelp() && offer.offered() && MainCubeCreate::gameStarted;
        if (sym->activeSelf() != show) sym->setActive(show);
        if (show)
            sym->getComponent<engine::Sprite>()->spriteName = colors::symbolSprite(offer.colorId);
    }
    const bool visible = settings::fitMap() && MainCubeCreate::gameStarted &&
                         !MainCubeCreate::boardBusy() && offer.offered() && !s.gameover;
    if (visible != visible_) {
        net->setActive(visible);
        visible_ = visible;
    }
    if (!visible) return;
    const glm::vec3 holder = camera_link::holderAngles();
    const int inView = footprints::orientationFor(holder.x, holder.y).face;
    // The mode too: a normal game after a colour one can start on the same empty board and hand.
    if (s.board.cells() == board_ && s.size() == size_ && s.colour() == colour_ &&
        offer.shape == offer_.shape && offer.colorId == offer_.colorId && inView == faceInView_)
        return;
    // What is drawn is remembered only on this path. Changes made while the net is hidden are
    // therefore noticed by the comparison above on the first visible frame, and size_ starting at
    // -1 makes the first comparison fail.
    board_ = s.board.cells();
    size_ = s.size();
    colour_ = s.colour();
    offer_ = offer;
    faceInView_ = inView;
    shownFaces_ = model::fitFaces(s.board, offer.shape, offer.colorId, s.colour());
    for (int f = 1; f <= 6; ++f) {
        // Face f is bit f - 1: a mask of 5 marks faces 1 and 3.
        const bool fits = shownFaces_ & (1u << (f - 1));
        if (engine::GameObject* o = fills_[static_cast<size_t>(f - 1)].get()) {
            auto* sp = o->getComponent<engine::Sprite>();
            // A face that fits is a full square, one that does not a small dim dot: told
            // apart by size, not by colour alone.
            const float size = fits ? kCell - 10.0f : kCell * 0.25f;
            sp->width = sp->height = size;
            sp->color = !fits ? kNoFit : s.colour() ? colors::ofNumberOr(f) : kFits;
        }
        // The face the camera looks at carries a frame.
        if (engine::GameObject* o = frames_[static_cast<size_t>(f - 1)].get())
            o->setActive(f == inView);
    }
    if (engine::GameObject* o = nowhere_.get()) o->setActive(shownFaces_ == 0);
}
