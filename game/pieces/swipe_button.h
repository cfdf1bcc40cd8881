// One of the three shape slots: shows what the session offers in its place (picture, colour),
// deals a new shape when asked, and keeps a press for the placement controller to take.
#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "game/core/game_state.h"
#include "game/model/session.h"

class SwipeButton : public engine::Behaviour<SwipeButton> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    int slotIndex = 0;                      // 0..2: its place in the session's offers
    std::vector<engine::Template> level1Objects;
    std::vector<engine::Handle> objectSprites;
    std::vector<glm::vec4> themeColors;
    glm::vec4 selectedColor{1.0f};

    void start() override;
    void update() override;
    void onPress(bool isPress) override { OnPress(isPress); }

    // What this slot offers, in the session.
    const model::Offer& offer() const;
    bool didUsed() const { return offer().used; }
    void setUsed(bool used);
    int randomColorId() const { return offer().colorId; }
    std::string shapeOfCurrent() const;
    // The offered piece's template; empty once the shape has been placed.
    engine::Template currentObject() const;

    void RefreshObjects();
    void GiveColors();
    void EnableSprite();
    void DisableAllSprites();
    void OnPress(bool isPress);
    // Serves a press that came while the board was busy and is still held now it stands.
    void servePress();

    // A press waiting for the placement controller, which takes it once.
    bool takePress() {
        const bool p = pressWaiting_;
        pressWaiting_ = false;
        return p;
    }

    int currentSelected() const { return currentSelected_; }
    // Puts a given shape on offer (tests and tools); draws nothing.
    void offerShape(int shapeIndex);

  private:
    model::Offer& offerInSession();
    void showSprite(int index);
    void tintShown(const glm::vec4& c);
    void showOffer();
    bool pressOnce = false;
    bool pressWaiting_ = false;
    int currentSelected_ = 0;
    model::Offer shown_;
};
