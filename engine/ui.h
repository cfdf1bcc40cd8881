// The UI model: widgets (sprites and labels) placed on a canvas, buttons that report presses and
// clicks to the components of their object, and tweens. The canvas is 1080 units wide with its
// origin at the screen centre and y up; a UI object's canvas position is its world x, y.
#pragma once

#include <algorithm>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

class UiSystem;

// Where a widget or button sits in the UI's list of shown ones; a copy starts off it.
struct ShownPlace {
    UiSystem* ui = nullptr;
    size_t index = 0;
    ShownPlace() = default;
    ShownPlace(const ShownPlace&) {}
    ShownPlace& operator=(const ShownPlace&) { return *this; }
};

// Keeps a widget or a button in the UI's list of shown ones while it is enabled on an active
// object: hit tests read the lists, not the scene.
template <class Base, class Self>
class ShownInUi : public Base {
  public:
    void onEnable() final;
    void onDisable() final;
    ~ShownInUi() override;

  protected:
    ShownInUi() = default;
    ShownInUi(const ShownInUi&) = default;

  private:
    friend class UiSystem;
    ShownPlace shown_;
};

// The canvas is 1080 units wide on portrait screens (1920 tall at 9:16, taller on longer
// phones). On screens wider than 9:16 (a desktop window, full screen on a monitor) it is 1920
// tall instead and wider than 1080, so the portrait layout stays whole in the middle.
constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasMinHeight = 1920.0f;
// Screen pixels per canvas unit for a screen of this size.
inline float canvasPixelsPerUnit(float screenWidth, float screenHeight) {
    const float ppu = std::min(screenWidth / kCanvasWidth, screenHeight / kCanvasMinHeight);
    return ppu > 0.0f ? ppu : 1.0f;
}

class Widget : public ShownInUi<Component, Widget> {
  public:
    float width = 100.0f;  // canvas units, before the object's scale
    float height = 100.0f;
    glm::vec4 color{1.0f};  // tint; alpha fades it
    int depth = 0;          // higher draws on top and wins hit tests
    bool raycastTarget = true;

    // The canvas rectangle the widget covers now: centre and full size.
    glm::vec2 canvasCenter() const;
    glm::vec2 canvasSize() const;
    bool contains(glm::vec2 canvasPoint) const;
    // Colour with every ancestor's alpha factor applied.
    float effectiveAlpha() const;

  protected:
    Widget() = default;
    Widget(const Widget& o) = default;
};

class Sprite : public Widget {
  public:
    std::string spriteName;
    float fillAmount = 1.0f;  // 0..1, filled left to right (or radially, see fillRadial)
    bool fillRadial = false;
    // Nine-slice: this many pixels of the picture at each edge keep their size (sliceScale
    // canvas units a pixel) while the middle stretches, so rounded corners stay round on a
    // panel of any shape. 0: the whole picture stretches. Ignored while partly filled.
    float sliceBorder = 0.0f;
    float sliceScale = 1.0f;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Sprite>(*this); }
};

class Label : public Widget {
  public:
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 48.0f;  // canvas units
    bool bold = false;
    Align align = Align::Center;
    Label() { raycastTarget = false; }
    std::unique_ptr<Component> clone() const override { return std::make_unique<Label>(*this); }
};

// An alpha factor for a whole UI subtree (a panel fading in and out).
class UiGroup : public Behaviour<UiGroup> {
  public:
    float alpha = 1.0f;
};

class Button : public ShownInUi<Behaviour<Button>, Button> {
  public:
    bool interactable = true;
    // Hit area when the object has no widget (canvas units).
    float width = 100.0f;
    float height = 100.0f;
    bool contains(glm::vec2 canvasPoint) const;
    int hitDepth() const;
};

extern template class ShownInUi<Component, Widget>;
extern template class ShownInUi<Behaviour<Button>, Button>;

class Tweener : public Component {
  public:
    enum class Style { Once, Loop, PingPong };
    float duration = 1.0f;
    float delay = 0.0f;
    Style style = Style::Once;
    bool ignoreTimeScale = false;

    // Play toward the end value (enables the tween).
    void playForward();
    // Play back toward the start value.
    void playReverse();
    void play(bool forward) { forward ? playForward() : playReverse(); }
    // Jump to the beginning of the current direction and apply it.
    void resetToBeginning();
    // 0 at the start value, 1 at the end value.
    float factor() const { return factor_; }
    bool playingForward() const { return direction_ > 0; }
    void setFactor(float f);

    void tweenUpdate() override;

  protected:
    Tweener();
    Tweener(const Tweener& o) = default;
    virtual void apply(float t) = 0;

  private:
    float factor_ = 0.0f;
    float direction_ = 1.0f;
    float delayLeft_ = 0.0f;
};

class TweenPosition : public Tweener {
  public:
    glm::vec3 from{0.0f}, to{0.0f};
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<TweenPosition>(*this);
    }

  protected:
    void apply(float t) override;
};

class TweenScale : public Tweener {
  public:
    glm::vec3 from{1.0f}, to{1.0f};
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<TweenScale>(*this);
    }

  protected:
    void apply(float t) override;
};

class TweenRotation : public Tweener {
  public:
    glm::vec3 from{0.0f}, to{0.0f};  // Euler degrees
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<TweenRotation>(*this);
    }

  protected:
    void apply(float t) override;
};

// Fades the widget on its object, or the UiGroup when there is one.
class TweenAlpha : public Tweener {
  public:
    float from = 1.0f, to = 1.0f;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<TweenAlpha>(*this);
    }

  protected:
    void apply(float t) override;
};

class UiSystem {
  public:
    // Canvas size for the current screen (1080 x 1920 at 9:16).
    float canvasWidth() const;
    float canvasHeight() const;
    // Screen pixels per canvas unit.
    float pixelsPerUnit() const;
    glm::vec2 screenToCanvas(glm::vec2 pixels) const;
    glm::vec2 canvasToScreen(glm::vec2 canvas) const;

    // The topmost interactable button under a screen point, or nullptr.
    Button* buttonAt(glm::vec2 pixels) const;
    // Whether a tap on the object's centre would reach its own button: nothing lies over it.
    bool reachesOwnButton(const GameObject& o) const;
    // Whether a screen point is over any shown widget that takes the pointer.
    bool isOverUi(glm::vec2 pixels) const;
    // Whether the first pointer is over the UI now (where it is, not who owns its gesture).
    bool pointerOverUi() const;
    // Whether a press here is the UI's: over such a widget, or an interactable button.
    bool takesPointer(glm::vec2 pixels) const;

    // Every widget enabled on an active object now, in no set order. Hit tests look at these
    // alone, so the hidden menus of a scene cost them nothing.
    const std::vector<Widget*>& shownWidgets() const { return shown_; }
    // The same for buttons.
    const std::vector<Button*>& shownButtons() const { return shownButtons_; }

    // Called by the frame after the gestures: sends the UI's presses and clicks to buttons.
    void processPointer();

    Handle pressed() const { return pressed_; }

    // Every label is drawn this much larger (a player's text size); 1 by default.
    float textScale() const { return textScale_; }
    void setTextScale(float s) { textScale_ = s > 0.0f ? s : 1.0f; }

  private:
    template <class, class>
    friend class ShownInUi;
    template <class T>
    std::vector<T*>& shownList();
    template <class T>
    void list(T& x);
    // By its place alone: a component being destroyed is no longer whole.
    template <class T>
    void unlist(ShownPlace& place);
    Button* lastTopButtonInTreeOrder(glm::vec2 canvasPoint) const;

    Handle pressed_;
    float textScale_ = 1.0f;
    std::vector<Widget*> shown_;
    std::vector<Button*> shownButtons_;
};

UiSystem& ui();

// Whether a UI object is on screen: active, and not scaled away by a closed screen's tween.
bool shownOnScreen(const GameObject& o);

}  // namespace engine
