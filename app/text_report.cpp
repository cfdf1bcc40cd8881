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

}  // namespace

std::string textReport() {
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
    j.endObject();
    return j.str();
}
