/*
 * Places widgets on the canvas, plays tweens, and turns pointer gestures into presses and clicks
 * on buttons. Widgets and buttons enter the UI's shown lists when enabled and leave them when
 * disabled or destroyed, and hit tests scan those lists rather than the scene. A press or release
 * arrives in screen pixels, is converted to canvas units, and is matched first against the buttons
 * and then against widgets that could cover the winner. The object pressed is held as a handle
 * from press to release, which decides whether a click follows.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/pointer.h"
#include "engine/time.h"

namespace engine {

UiSystem& ui() {
    return Engine::current().ui();
}

// An active object can still be invisible when a tween has shrunk it, so a world scale of 0.01 or
// less on either axis counts as hidden.
bool shownOnScreen(const GameObject& o) {
    if (!o.activeInHierarchy()) return false;
    const glm::vec3 s = o.transform().lossyScale();
    return std::abs(s.x) > 0.01f && std::abs(s.y) > 0.01f;
}

// ---------------------------------------------------------------- widgets

glm::vec2 Widget::canvasCenter() const {
    const glm::vec3 p = transform().position();
    return {p.x, p.y};
}

// The absolute value keeps the size positive for mirrored objects: width 100 at scale -2 covers
// 200 units.
glm::vec2 Widget::canvasSize() const {
    const glm::vec3 s = transform().lossyScale();
    return {std::abs(width * s.x), std::abs(height * s.y)};
}

bool Widget::contains(glm::vec2 q) const {
    const glm::vec2 c = canvasCenter(), h = canvasSize() * 0.5f;
    // Without this, a widget of zero size would still be hit exactly at its centre, since the
    // comparisons below include the edge.
    if (h.x <= 0.0f || h.y <= 0.0f) return false;  // scaled to nothing: hidden
    return std::abs(q.x - c.x) <= h.x && std::abs(q.y - c.y) <= h.y;
}

// The walk starts at the widget's own object, so a group there counts too: colour alpha 0.8 under
// groups of 0.5 and 0.5 gives 0.2.
float Widget::effectiveAlpha() const {
    float a = color.w;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (const auto* g = o->getComponent<UiGroup>()) a *= g->alpha;
    return a;
}

template <class Base, class Self>
void ShownInUi<Base, Self>::onEnable() {
    ui().list(static_cast<Self&>(*this));
}

template <class Base, class Self>
void ShownInUi<Base, Self>::onDisable() {
    if (shown_.ui) shown_.ui->template unlist<Self>(shown_);
}

// Covers a component destroyed while still listed. After an earlier onDisable the place is already
// cleared, so nothing is removed twice.
template <class Base, class Self>
ShownInUi<Base, Self>::~ShownInUi() {
    if (shown_.ui) shown_.ui->template unlist<Self>(shown_);
}

// A widget on the same object decides the area alone; the button's own width and height count only
// without one.
bool Button::contains(glm::vec2 q) const {
    if (const auto* w = gameObject().getComponent<Widget>()) return w->contains(q);
    const glm::vec3 p = transform().position();
    const glm::vec3 s = transform().lossyScale();
    if (width * s.x == 0.0f || height * s.y == 0.0f) return false;
    return std::abs(q.x - p.x) <= std::abs(width * s.x) * 0.5f &&
           std::abs(q.y - p.y) <= std::abs(height * s.y) * 0.5f;
}

int Button::hitDepth() const {
    const auto* w = gameObject().getComponent<Widget>();
    return w ? w->depth : 0;
}

// ---------------------------------------------------------------- tweens

Tweener::Tweener() {
    runsInTweenPhase_ = true;
    setEnabled(false);  // a tween rests until it is played
}

// The factor is kept, so a tween turned round midway goes on from where it stands instead of
// jumping; the delay is waited out again.
void Tweener::playForward() {
    direction_ = 1.0f;
    delayLeft_ = delay;
    setEnabled(true);
}

void Tweener::playReverse() {
    direction_ = -1.0f;
    delayLeft_ = delay;
    setEnabled(true);
}

// Moves the value only: a resting tween stays at rest until it is played.
void Tweener::resetToBeginning() {
    factor_ = direction_ > 0 ? 0.0f : 1.0f;
    delayLeft_ = delay;
    apply(factor_);
}

void Tweener::setFactor(float f) {
    factor_ = std::clamp(f, 0.0f, 1.0f);
    apply(factor_);
}

void Tweener::tweenUpdate() {
    const float dt = ignoreTimeScale ? time().unscaledDeltaTime : time().deltaTime;
    if (delayLeft_ > 0.0f) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0.0f) return;
    }
    // A share of the whole range: 0.02 s of a 0.5 s tween moves the factor by 0.04. A duration of
    // zero crosses the range in one update.
    const float step = duration > 0.0f ? dt / duration : 1.0f;
    factor_ += step * direction_;
    bool finished = false;
    switch (style) {
        case Style::Once:
            if (factor_ >= 1.0f || factor_ <= 0.0f) {
                factor_ = std::clamp(factor_, 0.0f, 1.0f);
                finished = true;
            }
            break;
        case Style::Loop:
            // Keeps the overshoot so the loop's pace stays even: 1.3 goes on at 0.3, and -0.3
            // going backward at 0.7.
            if (factor_ > 1.0f) factor_ -= std::floor(factor_);
            if (factor_ < 0.0f) factor_ += std::ceil(-factor_);
            break;
        case Style::PingPong:
            // The overshoot is reflected at the end: 1.2 becomes 0.8, now heading back. The clamp
            // below catches a step longer than the range, such as 2.5, which reflects to -0.5 and
            // is held at 0.
            if (factor_ > 1.0f) {
                factor_ = 2.0f - factor_;
                direction_ = -direction_;
            } else if (factor_ < 0.0f) {
                factor_ = -factor_;
                direction_ = -direction_;
            }
            factor_ = std::clamp(factor_, 0.0f, 1.0f);
            break;
    }
    apply(factor_);
    if (finished) setEnabled(false);
}

void TweenPosition::apply(float t) {
    transform().setLocalPosition(from + (to - from) * t);
}
void TweenScale::apply(float t) {
    transform().setLocalScale(from + (to - from) * t);
}
void TweenRotation::apply(float t) {
    transform().setLocalRotation(quatFromEuler(from + (to - from) * t));
}
// A group takes precedence and fades the whole subtree; the widget's own alpha is then left
// untouched.
void TweenAlpha::apply(float t) {
    const float a = from + (to - from) * t;
    if (auto* g = gameObject().getComponent<UiGroup>()) {
        g->alpha = a;
        return;
    }
    if (auto* w = gameObject().getComponent<Widget>()) w->color.w = a;
}

// ---------------------------------------------------------------- canvas and pointer

float UiSystem::canvasWidth() const {
    return static_cast<float>(input().screenWidth()) / pixelsPerUnit();
}

float UiSystem::canvasHeight() const {
    return static_cast<float>(input().screenHeight()) / pixelsPerUnit();
}

// The tighter axis decides: 1080 x 2400 pixels gives 1.0 and a canvas 2400 tall, while 1920 x 1080
// gives 0.5625 and a canvas 1920 tall and about 3413 wide.
float UiSystem::pixelsPerUnit() const {
    const auto& in = input();
    return canvasPixelsPerUnit(static_cast<float>(in.screenWidth()),
                               static_cast<float>(in.screenHeight()));
}

// Neither axis is flipped, so pixel y has to grow upward as the canvas does.
glm::vec2 UiSystem::screenToCanvas(glm::vec2 px) const {
    const auto& in = input();
    const float ppu = pixelsPerUnit();
    return {(px.x - static_cast<float>(in.screenWidth()) * 0.5f) / ppu,
            (px.y - static_cast<float>(in.screenHeight()) * 0.5f) / ppu};
}

glm::vec2 UiSystem::canvasToScreen(glm::vec2 c) const {
    const auto& in = input();
    const float ppu = pixelsPerUnit();
    return {c.x * ppu + static_cast<float>(in.screenWidth()) * 0.5f,
            c.y * ppu + static_cast<float>(in.screenHeight()) * 0.5f};
}

template <class T>
std::vector<T*>& UiSystem::shownList() {
    if constexpr (std::is_same_v<T, Widget>)
        return shown_;
    else
        return shownButtons_;
}

template <class T>
void UiSystem::list(T& x) {
    // Enabling twice must not list it twice, as one stored index can describe only one entry.
    if (x.shown_.ui) return;
    std::vector<T*>& v = shownList<T>();
    x.shown_.ui = this;
    x.shown_.index = v.size();
    v.push_back(&x);
}

template <class T>
void UiSystem::unlist(ShownPlace& place) {
    if (place.ui != this) return;
    std::vector<T*>& v = shownList<T>();
    // The last one takes its place: the lists keep no order.
    if (place.index + 1 != v.size()) {
        T* last = v.back();
        v[place.index] = last;
        // The moved entry must learn its new index, or its own removal would later take out
        // another one.
        last->shown_.index = place.index;
    }
    v.pop_back();
    place.ui = nullptr;
}

// The member templates are defined only in this source file, so both uses are instantiated here to
// match the header's extern declarations.
template class ShownInUi<Component, Widget>;
template class ShownInUi<Behaviour<Button>, Button>;

bool UiSystem::reachesOwnButton(const GameObject& o) const {
    const glm::vec3 p = o.transform().position();
    const Button* top = buttonAt(canvasToScreen({p.x, p.y}));
    return top && &top->gameObject() == &o;
}

namespace {
bool hittable(const Button& b, glm::vec2 q) {
    return b.interactable && b.isActiveAndEnabled() && !b.gameObject().destroyPending() &&
           b.contains(q);
}
}  // namespace

// Walks every root's tree, so it is kept for ties. With >=, a later button of equal depth replaces
// an earlier one.
Button* UiSystem::lastTopButtonInTreeOrder(glm::vec2 q) const {
    Button* best = nullptr;
    for (GameObject* root : Engine::current().roots())
        for (Button* b : root->getComponentsInChildren<Button>())
            if (hittable(*b, q) && (!best || b->hitDepth() >= best->hitDepth())) best = b;
    return best;
}

Button* UiSystem::buttonAt(glm::vec2 px) const {
    const glm::vec2 q = screenToCanvas(px);
    Button* best = nullptr;
    bool tied = false;
    for (Button* b : shownButtons_) {
        if (!hittable(*b, q)) continue;
        const int d = b->hitDepth();
        if (!best || d > best->hitDepth()) {
            best = b;
            // A deeper winner makes ties among the buttons below it irrelevant.
            tied = false;
        } else if (d == best->hitDepth()) {
            tied = true;
        }
    }
    if (!best) return nullptr;
    // Later objects draw over earlier ones at equal depth, so the last hit in the scene's order
    // wins a tie; the shown list keeps no order, the scene's tree does.
    if (tied) best = lastTopButtonInTreeOrder(q);
    if (!best) return nullptr;
    // A shown widget that takes the pointer above the button (a dialog's dim, a panel) keeps
    // the tap off it; the button's own pictures and captions do not.
    const int bestDepth = best->hitDepth();
    // Only widgets strictly above the button's depth can block it; one at equal depth does not.
    for (const Widget* w : shown_) {
        if (w->depth <= bestDepth || !w->raycastTarget || !w->isActiveAndEnabled() ||
            !w->contains(q) || w->effectiveAlpha() <= 0.001f)
            continue;
        const GameObject& o = w->gameObject();
        if (&o != &best->gameObject() && !o.isDescendantOf(&best->gameObject())) return nullptr;
    }
    return best;
}

bool UiSystem::isOverUi(glm::vec2 px) const {
    const glm::vec2 q = screenToCanvas(px);
    for (const Widget* w : shown_)
        if (w->raycastTarget && w->isActiveAndEnabled() && w->contains(q) &&
            w->effectiveAlpha() > 0.001f)
            return true;
    return false;
}

// Both tests are needed: a button may have no widget, or one that ignores the pointer, while a
// panel takes the pointer without any button.
bool UiSystem::takesPointer(glm::vec2 px) const {
    return buttonAt(px) != nullptr || isOverUi(px);
}

bool UiSystem::pointerOverUi() const {
    return isOverUi(pointer().slot(0).position);
}

void UiSystem::processPointer() {
    const Gesture& p = pointer().slot(0);
    if (p.pressed && p.owner == PointerOwner::Ui) {
        if (Button* b = buttonAt(p.position)) {
            pressed_ = b->handle();
            const auto& comps = b->gameObject().components();
            // The size is read again each turn, so components added by a handler are reached as
            // well.
            for (size_t i = 0; i < comps.size(); ++i) comps[i]->onPress(true);
        }
    }
    // The pressed button hears its release even when its press was passed on.
    if (p.released) {
        GameObject* o = pressed_.get();
        // Cleared before the handlers run, so they already see nothing pressed. The object may
        // have gone since the press, hence the null check.
        pressed_ = Handle();
        if (!o) return;
        for (size_t i = 0; i < o->components().size(); ++i) o->components()[i]->onPress(false);
        // Looked up after the release handlers, so a button they disabled or covered gets no
        // click. Sliding off before letting go also ends in a release without a click.
        Button* over = buttonAt(p.position);
        if (over && &over->gameObject() == o)
            for (size_t i = 0; i < o->components().size(); ++i) o->components()[i]->onClick();
    }
}

}  // namespace engine
