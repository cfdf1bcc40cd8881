/*
 * Builds the in-game interface as a tree of objects and returns pointers to the parts that must be
 * reached later. buildPlayScreen picks an ink colour to suit the theme and then calls the add
 * functions in turn; those given the PlayScreen record their objects in it. No game rules run
 * here: taps are bound to MainButtons actions or small handlers, and the attached components do
 * their work afterwards. Hints and offers that belong to certain moments are built at once but
 * switched off. The pointers are of use only while the objects they name exist.
 */
#include "game/scenes/play_screen.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/content/themes.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/menus/main_buttons.h"
#include "game/menus/theme_color_control.h"
#include "game/model/shapes.h"
#include "game/pieces/fit_net.h"
#include "game/pieces/swipe_button.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/scenes/comfort.h"
#include "game/scenes/fade_when_shown.h"
#include "game/scenes/growth_caption.h"
#include "game/scenes/pause_menu.h"
#include "game/scenes/score_pops.h"
#include "game/scenes/store_notice.h"
#include "game/scenes/templates.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

namespace {

// Hides its object a while after it was shown.
class HideAfter : public engine::Behaviour<HideAfter> {
  public:
    float seconds = 5.0f;
    // Its seconds count only once the board stands: while it builds, the player's eyes are on it.
    bool oncePlayable = false;
    // Restarts the countdown each time the object is shown. A value given to seconds after that
    // counts from the next showing.
    void onEnable() override { left_ = seconds; }
    // It goes as soon as this screen shows: the game-over card is no place for an offer.
    const char* goneWith = nullptr;
    void update() override {
        // The other screen may not be built yet when this one is, so the search goes on until it
        // is found; from then on the handle saves looking it up by name.
        if (goneWith && !over_.get())
            if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(goneWith))
                over_ = o->handle();
        // Comes before the wait for the board and the countdown, so that neither can delay the
        // hiding.
        if (engine::GameObject* o = over_.get(); o && o->activeSelf()) {
            gameObject().setActive(false);
            return;
        }
        // Returns without touching left_, so the full time remains once the game has started.
        if (oncePlayable && !MainCubeCreate::gameStarted) return;
        left_ -= engine::time().deltaTime;
        if (left_ <= 0.0f) gameObject().setActive(false);
    }

  private:
    float left_ = 0.0f;
    engine::Handle over_;
};

// Fills in the bar, the score and the two small numbers of the result. The two icons are built as
// a pair so that their pulses and numbers are set up alike.
void addTopBar(engine::GameObject& gameplay, const std::vector<glm::vec4>& theme, PlayScreen& out) {
    engine::GameObject& topBar = uiObject("TopAdBar", &gameplay, {0, MainSingleton::kTopBarY});
    sprite(topBar, "panel", 1040, 170, 1);
    engine::GameObject& lbl = uiObject("lblScore", &topBar, {0, 0});
    auto& scoreLabel = lbl.addComponent<engine::Label>();
    scoreLabel.text = "0";
    scoreLabel.fontSize = 96;
    scoreLabel.bold = true;
    scoreLabel.width = 600;
    scoreLabel.height = 120;
    scoreLabel.depth = 2;
    // The trophy carries the best, the star the lines left to the next growth.
    engine::GameObject& cup1 = uiObject("Cup_Score", &topBar, {-250, 20});
    sprite(cup1, "Cup_Score", 70, 70, 3);
    engine::GameObject& cup2 = uiObject("Cup_Score2", &topBar, {250, 20});
    sprite(cup2, "Cube-Score-rubic2-Icon", 70, 70, 3);
    const char* numberNames[2] = {"lblBestTop", "lblLinesTop"};
    engine::GameObject* numbers[2] = {};
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* icon = i == 0 ? &cup1 : &cup2;
        auto& pulse = icon->addComponent<engine::TweenScale>();
        // The pulse starts a third larger and ends at scale 1, so the icon comes to rest at the
        // size given to its sprite.
        pulse.from = glm::vec3(1.35f);
        pulse.to = glm::vec3(1.0f);
        pulse.duration = 0.25f;
        // Takes its x from the icon, so a moved icon keeps its number right below it.
        numbers[i] = &uiObject(numberNames[i], &topBar, {icon->transform().localPosition().x, -38});
        // The best starts as "0", but the lines number stays blank until there is a value to show.
        auto& l = label(*numbers[i], i == 0 ? "0" : "", 34, true, 3);
        l.width = 200;
        l.color = onPanel(theme);
    }
    engine::GameObject& pause = uiObject("btnPause", &topBar, {-440, 0});
    sprite(pause, "icon:pause", 100, 100, 3);
    pause.addComponent<engine::Button>();
    bind(pause, [](MainButtons&) {
        AnalyticsEventControl::Raise("button_pause_clicked");
        pause_menu::open();
    });
    engine::GameObject& gift = uiObject("btnGift", &topBar, {440, 0});
    sprite(gift, "icon:gift", 100, 100, 3);
    gift.addComponent<engine::Button>();
    bind(gift, &MainButtons::gift);
    // Each pass's points rise towards the score as it counts up.
    topBar.addComponent<ScorePops>();
    out.topBar = &topBar;
    out.scoreLabel = &lbl;
    out.bestNumber = numbers[0];
    out.linesNumber = numbers[1];
}

// Sets aside a line for the notice. The label starts empty and gets no text here, only its look
// and the StoreNotice component.
void addStoreNotice(engine::GameObject& gameplay) {
    engine::GameObject& notice = uiObject("lblStoreNotice", &gameplay, {0, 755});
    auto& noticeLabel = label(notice, "", 30, false, 2);
    noticeLabel.width = 1000;
    noticeLabel.height = 44;
    noticeLabel.color = {1, 0.85f, 0.6f, 0.9f};
    notice.addComponent<StoreNotice>();
}

void addColourHelpOffer(engine::GameObject& gameplay) {
    // Colour help is offered at the start of a colour game until the player answers.
    engine::GameObject& offer =
        menuButton("btnColourHelpOffer", &gameplay, {0, 565}, {900, 110}, {1, 1, 1, 0.9f},
                   N_("COLOUR HELP? TAP FOR SYMBOLS"), 44, 8);
    bind(offer, [](MainButtons& b) {
        // The setting is stored first because applyComfort is given no value of its own to apply.
        // Marking the offer as answered belongs to the tap alone: when HideAfter lets the offer
        // run out, it only hides it and leaves that mark unset.
        settings::setColourHelp(true);
        settings::setColourHelpOffered();
        applyComfort();
        b.gameObject().setActive(false);
    });
    auto& hide = offer.addComponent<HideAfter>();
    // Longer than the default of 5 seconds, and counted only from the moment the board is ready.
    hide.seconds = 8.0f;
    hide.oncePlayable = true;
    hide.goneWith = "GAMEOVER";
    offer.setActive(false);
}

void addPowerups(engine::GameObject& gameplay, const std::vector<glm::vec4>& theme,
                 PlayScreen& out) {
    // Under the top bar: the space over the slots holds their fit maps.
    engine::GameObject& powerupsBar = uiObject("Powerups", &gameplay, {0, 665});
    // A daily game's tag stands where the power-ups would.
    engine::GameObject& dailyTag = uiObject("lblDailyTag", &gameplay, {0, 665});
    label(dailyTag, "", 40, true, 3).width = 1000;
    dailyTag.setActive(false);
    // Alpha 0 makes the panel invisible, so only the buttons on it are seen.
    sprite(powerupsBar, "panel", 700, 110, 1).color.w = 0.0f;
    // The three power-ups, each on a disc of its theme colour with its count beside it; their
    // icon, colour and count label are the power-ups' own, in the order of powerups::kinds().
    struct PowerupButton {
        const char* name;
        const char* disc;
        MainButtons::Action action;
    };
    // Entry i is paired with powerups::kinds()[i] below. Changing the order of one list alone
    // would give a button the icon, colour and count of another power-up.
    const PowerupButton pbs[3] = {
        {"btnHammerPlay", "btnHammer", &MainButtons::toggleHammer},
        {"btnChangePlay", "btnExchange", &MainButtons::requestChange},
        {"btnDoublePlay", "btnDouble", &MainButtons::requestDouble},
    };
    for (int i = 0; i < 3; ++i) {
        const PowerupButton& pb = pbs[i];
        const powerups::Kind& kind = powerups::kinds()[static_cast<size_t>(i)];
        // The three buttons stand at x -220, 0 and 220, centred on the bar.
        engine::GameObject& b = uiObject(pb.name, &powerupsBar, {-220.0f + 220.0f * float(i), 0});
        engine::GameObject& disc = uiObject(pb.disc, &b, {0, 0});
        // Depths rise from the disc at 2 through the icon at 3 and the badge at 4 to the count at
        // 5, which keeps each one drawn over the last.
        sprite(disc, "disc", 110, 110, 2).color = theme[static_cast<size_t>(kind.themeEntry)];
        sprite(b, kind.icon, 76, 76, 3).color = kInk;
        b.addComponent<engine::Button>();
        bind(b, pb.action);
        auto& pulse = b.addComponent<engine::TweenScale>();
        pulse.from = glm::vec3(1.0f);
        pulse.to = glm::vec3(1.18f);
        pulse.duration = 0.4f;
        engine::GameObject& badge = uiObject(kind.countLabel + std::string("Badge"), &b, {48, 40});
        auto& badgeDisc = sprite(badge, "disc", 50, 50, 4);
        badgeDisc.color = kInk;
        // The badge overlaps the button's corner; as no raycast target, it lets a tap there
        // through to the button.
        badgeDisc.raycastTarget = false;
        auto& count = label(uiObject(kind.countLabel, &badge, {0, 0}), "0", 30, true, 5);
        count.width = 50;
        out.powerupButtons[i] = &b;
        out.powerupCounts[i] = &count.gameObject();
    }
    out.powerupsBar = &powerupsBar;
}

void addHints(engine::GameObject& uiRoot, engine::GameObject& gameplay,
              const std::vector<glm::vec4>& theme, glm::vec4 ink, PlayScreen& out) {
    // Makes a hint that starts hidden. It takes no raycasts, so text lying over the play area
    // cannot swallow a tap meant for a cube or a piece.
    auto hint = [&](const char* name, const char* text, float y) -> engine::GameObject& {
        engine::GameObject& h = uiObject(name, &gameplay, {0, y});
        auto& l = label(h, text, 44, true, 6);
        l.color = ink;
        l.raycastTarget = false;
        h.setActive(false);
        return h;
    };
    out.destroyCubeText = &hint("destroyCubeText", N_("Tap a cube to destroy it"), -455);
    out.shapesChangedText = &hint("shapesChangedText", N_("New shapes!"), -455);
    // This hint clears itself: it stays full for 0.8 seconds and fades for 0.6, so it is gone 1.4
    // seconds after the tween starts.
    auto& fadeOut = out.shapesChangedText->addComponent<engine::TweenAlpha>();
    fadeOut.from = 1.0f;
    fadeOut.to = 0.0f;
    fadeOut.delay = 0.8f;
    fadeOut.duration = 0.6f;
    out.doublePointText = &hint("doublePointText", N_("Double points"), 565);
    // Between the board and the slots' fit maps.
    engine::GameObject& grown = uiObject("lblGrowth", &gameplay, {0, -470});
    auto& grownLabel = label(grown, "", 96, true, 6);
    grownLabel.width = 900;
    grownLabel.height = 120;
    grownLabel.color = ink;
    grownLabel.raycastTarget = false;
    // The caption is left active with an empty text, unlike the hints above, which start switched
    // off.
    grown.addComponent<GrowthCaption>();
    // The hammer's target when keys or a gamepad aim it.
    engine::GameObject& marker = uiObject("hammerTarget", &uiRoot, {0, 0});
    auto& markerSprite = sprite(marker, "Powerup-Destroy", 90, 90, 9);
    markerSprite.raycastTarget = false;
    markerSprite.color = theme[0];
    marker.setActive(false);
    out.hammerTarget = &marker;
}

void addSlots(engine::GameObject& gameplay, const std::vector<glm::vec4>& theme, glm::vec4 ink,
              PlayScreen& out) {
    const std::string slotNames[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
    // One template per shape, with the shape's number as its index. The list is made once and
    // handed to all three slots.
    std::vector<engine::Template> pieceTemplates;
    for (int i = 0; i < shapes::kCount; ++i) pieceTemplates.push_back(templates::piece(i));
    for (int s = 0; s < 3; ++s) {
        engine::GameObject& slot =
            uiObject(slotNames[s], &gameplay, {MainSingleton::kSlotX[s], MainSingleton::kSlotY});
        slot.tag = tags::kSwipeButton;
        sprite(slot, "slot", 300, 300, 1).color = ink;
        slot.addComponent<engine::Button>();
        auto& sb = slot.addComponent<SwipeButton>();
        // Counts from 0. The slot's button and its fit map need the same index and context, or the
        // map would describe another slot's piece.
        sb.slotIndex = s;
        sb.ctx = &game::context();
        auto& net = slot.addComponent<FitNet>();
        net.slotIndex = s;
        net.ctx = &game::context();
        sb.themeColors = theme;
        sb.level1Objects = pieceTemplates;
        // Each slot gets a hidden picture of every shape, added in the order of the templates, so
        // one shape number picks both the picture and the piece.
        for (int i = 0; i < shapes::kCount; ++i) {
            const std::string& pattern = shapes::patterns()[static_cast<size_t>(i)];
            engine::GameObject& pic = uiObject("Pic" + std::to_string(i), &slot, {0, 0});
            const float cellsAcross =
                float(std::max(shapes::rowsOf(pattern), shapes::columnsOf(pattern)));
            // Scales by the longer side so that the picture fits the 300-wide slot, with a cap for
            // small shapes. Three cells across would allow 76.7 each but get 64, making 192 in
            // all; five across get 46 each, making 230.
            const float unit = std::min(64.0f, 230.0f / cellsAcross);
            auto& sp = sprite(pic, "shape:" + pattern, unit * float(shapes::columnsOf(pattern)),
                              unit * float(shapes::rowsOf(pattern)), 2);
            // The picture covers the middle of the slot, and a press there has to reach the slot's
            // own button.
            sp.raycastTarget = false;
            pic.setActive(false);
            sb.objectSprites.push_back(pic.handle());
        }
        out.slots[s] = &slot;
    }
}

void addTutorial(engine::GameObject& uiRoot, glm::vec4 ink, PlayScreen& out) {
    // On the middle slot, where a drag starts, its tip at the shape; between the slots and the
    // board it covered the board's bottom.
    engine::GameObject& finger = uiObject("TutorialFinger", &uiRoot, {80, -850});
    auto& fingerSprite = sprite(finger, "icon:touch_app", 140, 140, 10);
    // The finger lies over the slot that the player is asked to drag from, so it must not catch
    // the press itself.
    fingerSprite.raycastTarget = false;
    fingerSprite.color = ink;
    auto& fade = finger.addComponent<engine::TweenAlpha>();
    fade.from = 1.0f;
    fade.to = 0.0f;
    fade.duration = 0.5f;
    finger.setActive(false);
    engine::GameObject& rotateHint = uiObject("TutorialRotate", &uiRoot, {0, 300});
    auto& rotateSprite = sprite(rotateHint, "icon:screen_rotation", 160, 160, 10);
    rotateSprite.raycastTarget = false;
    rotateSprite.color = ink;
    auto& rotateFade = rotateHint.addComponent<engine::TweenAlpha>();
    rotateFade.from = 1.0f;
    rotateFade.to = 0.0f;
    // Stays fully visible for 2.5 seconds and then fades for 0.8, so it is gone after 3.3 seconds.
    rotateFade.delay = 2.5f;
    rotateFade.duration = 0.8f;
    rotateHint.addComponent<FadeWhenShown>();
    rotateHint.setActive(false);
    out.finger = &finger;
    out.rotateHint = &rotateHint;
}

}  // namespace

// The play screen: the top bar with the score, the three slots and the tutorial hints.
PlayScreen buildPlayScreen(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    // The empty braces start the pointers at null, so a part that no add function fills in can be
    // told apart.
    PlayScreen out{};
    // White hints and slot frames vanish on a light backdrop: there they are drawn in ink.
    const glm::vec4 ink =
        themes::theme(ThemeColorControl::appliedNumber()).light ? kInk : glm::vec4(1.0f);
    engine::GameObject& gameplay = screen(names::kGameplay, &uiRoot, false);
    addTopBar(gameplay, theme, out);
    addStoreNotice(gameplay);
    addColourHelpOffer(gameplay);
    addPowerups(gameplay, theme, out);
    // The hints and the tutorial are given uiRoot as well, because some of their objects hang
    // beside the gameplay screen and not inside it.
    addHints(uiRoot, gameplay, theme, ink, out);
    addSlots(gameplay, theme, ink, out);
    addTutorial(uiRoot, ink, out);
    return out;
}
