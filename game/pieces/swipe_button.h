// One of the three shape slots: offers a shape (picture, piece template, pattern, colour) and
// hands it to the placement controller when pressed.
#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"

class SwipeButton : public engine::Behaviour<SwipeButton> {
  public:
    engine::Template currentObject;  // empty once the shape has been placed
    std::vector<engine::Template> level1Objects;
    std::vector<engine::Handle> objectSprites;
    bool didUsed = false;
    int randomColorId = 0;
    std::string shapeOfCurrent;
    std::vector<glm::vec4> themeColors;
    glm::vec4 selectedColor{1.0f};

    void start() override;
    void onPress(bool isPress) override { OnPress(isPress); }

    void RefreshObjects();
    void GiveColors();
    void EnableSprite();
    void DisableAllSprites();
    void OnPress(bool isPress);

    int currentSelected() const { return currentSelected_; }
    // Puts a given shape on offer (tests and tools); draws nothing.
    void offerShape(int shapeIndex);

  private:
    void showSprite(int index);
    void tintShown(const glm::vec4& c);
    bool pressOnce = false;
    int currentSelected_ = 0;
};
