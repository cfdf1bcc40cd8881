#include "app/text_report.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/json.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/image.h"
#include "engine/platform/atlas.h"
#include "engine/text_layout.h"
#include "engine/ui.h"

namespace {

// The faces the renderer draws with, measured the same way; a headless run bakes them here.
const engine::TextMeasure& measure() {
    static const std::unique_ptr<engine::platform::FontAtlas> atlas = [] {
        auto a = std::make_unique<engine::platform::FontAtlas>();
        a->bake(engine::fontFiles());
        return a;
    }();
    return *atlas;
}

struct Shown {
    const engine::Label* label;
    std::string name;
    engine::FittedText fitted;
    glm::vec2 min, max;  // the set text's rectangle, canvas units
    glm::vec2 boxMin, boxMax;
    int depth;
};

bool overlap(glm::vec2 a0, glm::vec2 a1, glm::vec2 b0, glm::vec2 b1) {
    return a0.x < b1.x && b0.x < a1.x && a0.y < b1.y && b0.y < a1.y;
}

// A panel or dim drawn between two labels hides the lower one where it lies.
bool hiddenBetween(const Shown& a, const Shown& b, glm::vec2 at0, glm::vec2 at1) {
    const int lo = std::min(a.depth, b.depth), hi = std::max(a.depth, b.depth);
    for (const engine::Widget* w : engine::ui().shownWidgets()) {
        if (dynamic_cast<const engine::Label*>(w) || w->depth <= lo || w->depth > hi) continue;
        if (!w->isActiveAndEnabled() || w->effectiveAlpha() < 0.5f ||
            !engine::shownOnScreen(w->gameObject()))
            continue;
        const glm::vec2 c = w->canvasCenter(), h = w->canvasSize() * 0.5f;
        if (c.x - h.x <= at0.x && c.x + h.x >= at1.x && c.y - h.y <= at0.y && c.y + h.y >= at1.y)
            return true;
    }
    return false;
}

bool isAncestorOrSelf(const engine::GameObject* a, const engine::GameObject* of) {
    for (; of; of = of->parent())
        if (of == a) return true;
    return false;
}

bool covers(glm::vec2 c, glm::vec2 h, glm::vec2 at0, glm::vec2 at1) {
    return c.x - h.x <= at0.x && c.x + h.x >= at1.x && c.y - h.y <= at0.y && c.y + h.y >= at1.y;
}

// Widgets, other than labels, that a text runs over where the player sees both: not its own
// button or card (an ancestor, or a box behind it holding the whole text), not a full-screen
// dim, and not where a panel drawn between them hides the lower one.
std::vector<std::string> coveredWidgets(const Shown& s, float screenW, float screenH) {
    std::vector<std::string> out;
    const auto& widgets = engine::ui().shownWidgets();
    auto visible = [](const engine::Widget* w, float least) {
        return !dynamic_cast<const engine::Label*>(w) && w->isActiveAndEnabled() &&
               w->effectiveAlpha() >= least && engine::shownOnScreen(w->gameObject());
    };
    for (const engine::Widget* w : widgets) {
        if (!visible(w, 0.1f) || isAncestorOrSelf(&w->gameObject(), &s.label->gameObject()))
            continue;
        const glm::vec2 c = w->canvasCenter(), h = w->canvasSize() * 0.5f;
        if (!overlap(s.min, s.max, c - h, c + h)) continue;
        if (w->depth <= s.depth && covers(c, h, s.min, s.max)) continue;
        if (h.x * 2.0f >= screenW - 1.0f && h.y * 2.0f >= screenH - 1.0f) continue;
        const glm::vec2 at0 = glm::max(s.min, c - h), at1 = glm::min(s.max, c + h);
        const int lo = std::min(w->depth, s.depth), hi = std::max(w->depth, s.depth);
        bool hidden = false;
        for (const engine::Widget* p : widgets)
            if (p != w && p->depth > lo && p->depth <= hi && visible(p, 0.5f) &&
                covers(p->canvasCenter(), p->canvasSize() * 0.5f, at0, at1)) {
                hidden = true;
                break;
            }
        if (!hidden) out.push_back(w->gameObject().name);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

// Every label a player sees, with where its text is set and the box it was given.
std::vector<Shown> shownLabels() {
    const engine::TextMeasure& m = measure();
    std::vector<Shown> shown;
    for (const engine::Widget* w : engine::ui().shownWidgets()) {
        const auto* l = dynamic_cast<const engine::Label*>(w);
        if (!l || l->text.empty() || !l->isActiveAndEnabled() || l->effectiveAlpha() <= 0.01f ||
            !engine::shownOnScreen(l->gameObject()))
            continue;
        Shown s{l,
                l->gameObject().name,
                engine::fitLabel(*l, m, engine::ui().textScale()),
                {},
                {},
                {},
                {},
                l->depth};
        const glm::vec2 scale =
            l->canvasSize() / glm::vec2(std::max(l->width, 1e-3f), std::max(l->height, 1e-3f));
        const glm::vec2 c = l->canvasCenter(), half = l->canvasSize() * 0.5f;
        // Between the first line's capitals and the last one's baseline: the line gap of two
        // stacked labels is no overlap.
        const float perLine = s.fitted.height / static_cast<float>(std::max(s.fitted.lines, 1));
        const float inked = perLine * static_cast<float>(s.fitted.lines - 1) + 0.8f * s.fitted.size;
        const float tw = s.fitted.width * scale.x, th = inked * scale.y;
        const float left = l->align == engine::Label::Align::Left    ? c.x - half.x
                           : l->align == engine::Label::Align::Right ? c.x + half.x - tw
                                                                     : c.x - tw * 0.5f;
        s.min = {left, c.y - th * 0.5f};
        s.max = {left + tw, c.y + th * 0.5f};
        s.boxMin = c - half;
        s.boxMax = c + half;
        shown.push_back(std::move(s));
    }
    return shown;
}

std::string textReport() {
    std::vector<Shown> shown = shownLabels();
    std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
        return a.name != b.name ? a.name < b.name : a.min.y > b.min.y;
    });
    Json j;
    j.beginObject();
    j.key("language").value(engine::i18n::language());
    j.key("labels").beginArray();
    std::vector<std::string> overflowing;
    for (const Shown& s : shown) {
        j.beginObject();
        j.key("name").value(s.name);
        j.key("source").value(s.label->text);
        j.key("text").value(s.fitted.text);
        j.key("size").value(static_cast<double>(s.fitted.size));
        j.key("fontSize").value(static_cast<double>(s.label->fontSize));
        j.key("lines").value(s.fitted.lines);
        j.key("rect").beginArray();
        for (float v : {s.min.x, s.min.y, s.max.x, s.max.y}) j.value(std::round(v * 10) / 10.0);
        j.endArray();
        j.key("box").beginArray();
        for (float v : {s.boxMin.x, s.boxMin.y, s.boxMax.x, s.boxMax.y})
            j.value(std::round(v * 10) / 10.0);
        j.endArray();
        j.key("fits").value(s.fitted.fits);
        j.endObject();
        if (!s.fitted.fits) overflowing.push_back(s.name);
    }
    j.endArray();
    j.key("overflowing").beginArray();
    for (const std::string& n : overflowing) j.value(n);
    j.endArray();
    // Two texts over each other, where nothing drawn between them hides one.
    j.key("overlapping").beginArray();
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b) {
            const Shown &x = shown[a], &y = shown[b];
            if (!overlap(x.min, x.max, y.min, y.max)) continue;
            const glm::vec2 at0 = glm::max(x.min, y.min), at1 = glm::min(x.max, y.max);
            if (hiddenBetween(x, y, at0, at1)) continue;
            j.beginArray().value(x.name).value(y.name).endArray();
        }
    j.endArray();
    // Texts over a widget that is not theirs: [label, widget].
    j.key("covering").beginArray();
    const float screenW = engine::ui().canvasWidth(), screenH = engine::ui().canvasHeight();
    for (const Shown& s : shown)
        for (const std::string& w : coveredWidgets(s, screenW, screenH))
            j.beginArray().value(s.name).value(w).endArray();
    j.endArray();
    j.endObject();
    return j.str();
}
