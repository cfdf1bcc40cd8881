#include "engine/text_layout.h"

#include <algorithm>
#include <vector>

#include "engine/i18n.h"

namespace engine {

namespace {

std::vector<std::string> splitAt(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(sep, from);
        out.emplace_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

struct Set {
    std::vector<std::string> lines;
    float width = 0;
};

// Breaks each line at spaces so none is wider than `room`; a word wider than it stays whole.
Set wrap(const std::vector<std::string>& given, float room, float size, bool bold,
         const TextMeasure& m) {
    Set s;
    for (const std::string& line : given) {
        std::string cur;
        for (const std::string& word : splitAt(line, ' ')) {
            const std::string next = cur.empty() ? word : cur + ' ' + word;
            if (!cur.empty() && m.lineWidth(next, size, bold) > room) {
                s.lines.push_back(cur);
                cur = word;
            } else {
                cur = next;
            }
        }
        s.lines.push_back(cur);
    }
    for (const std::string& l : s.lines) s.width = std::max(s.width, m.lineWidth(l, size, bold));
    return s;
}

float widest(const std::vector<std::string>& lines, float size, bool bold, const TextMeasure& m) {
    float w = 0;
    for (const std::string& l : lines) w = std::max(w, m.lineWidth(l, size, bold));
    return w;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k) out += (k ? "\n" : "") + lines[k];
    return out;
}

}  // namespace

FittedText fitLabel(const Label& label, const TextMeasure& m, float textScale) {
    FittedText f;
    const std::string shown = i18n::tr(label.text);
    const std::vector<std::string> given = splitAt(shown, '\n');
    const float base = label.fontSize;
    const float box = label.width, boxHeight = label.height;
    float size = base * std::max(textScale, 0.01f);
    // Larger text for the player who asked, as far as the label's width takes it, clear of a
    // button's rounded ends.
    if (size > base) {
        const float tw = widest(given, size, label.bold, m);
        const float room = box * 0.9f;
        if (tw > room && tw > 0.0f) size = std::max(base, size * room / tw);
    }
    auto finish = [&](std::vector<std::string> lines, float at, float width) {
        f.text = joined(lines);
        f.size = at;
        f.width = width;
        f.lines = static_cast<int>(lines.size());
        f.height = m.lineHeight(at, label.bold) * static_cast<float>(lines.size());
        f.fits = width <= box + 0.5f;
        return f;
    };
    float w = widest(given, size, label.bold, m);
    if (w <= box || shown.empty()) return finish(given, size, w);
    // Too wide: smaller first, a step at a time, wrapping at each size where the box holds
    // more lines than the text brings.
    const float floor = std::min(size, base * kSmallestTextPart);
    for (float at = size;; at = std::max(floor, at * 0.94f)) {
        w = widest(given, at, label.bold, m);
        if (w <= box) return finish(given, at, w);
        const Set s = wrap(given, box, at, label.bold, m);
        const float tall = m.lineHeight(at, label.bold) * static_cast<float>(s.lines.size());
        // A tenth over the box still stays clear of its neighbours: boxes are set with room.
        if (s.lines.size() > given.size() && s.width <= box && tall <= boxHeight * 1.1f)
            return finish(s.lines, at, s.width);
        if (at <= floor) return finish(given, at, w);
    }
}

}  // namespace engine
