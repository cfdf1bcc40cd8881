#include <algorithm>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/log.h"
#include "engine/platform/gl_internal.h"
#include "engine/sprites.h"

namespace engine::platform {

namespace {

// Pages as small as hold the sprites: a software driver keeps a copy of each, or more. A page
// is as tall as the largest sprite that goes in one; the last is cut to what it holds.
constexpr int kAtlasMaxSprite = 512;
constexpr int kAtlasPageWidth = 1024, kAtlasPageHeight = kAtlasMaxSprite + 4;

// The picture premultiplied, with a `pad`-pixel copy of its border all round (so filtering at
// its edge never reads a neighbour in the atlas).
std::vector<uint8_t> premultipliedPadded(const Image& img, int pad) {
    const int w = img.width + 2 * pad, h = img.height + 2 * pad;
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const auto mul = [](unsigned c, unsigned a) {  // c * a / 255, rounded, without a division
        const unsigned t = c * a + 128;
        return static_cast<uint8_t>((t + (t >> 8)) >> 8);
    };
    for (int y = 0; y < h; ++y) {
        const int sy = std::clamp(y - pad, 0, img.height - 1);
        const uint8_t* src =
            &img.rgba[static_cast<size_t>(sy) * static_cast<size_t>(img.width) * 4];
        uint8_t* d = &out[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
        for (int x = 0; x < w; ++x, d += 4) {
            const uint8_t* p = src + static_cast<size_t>(std::clamp(x - pad, 0, img.width - 1)) * 4;
            const unsigned a = p[3];
            d[0] = mul(p[0], a);
            d[1] = mul(p[1], a);
            d[2] = mul(p[2], a);
            d[3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

}  // namespace

GLuint GlRenderer::Impl::makeTexture(GLenum internal, GLenum format, int w, int h,
                                     const void* data) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE,
                 data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void GlRenderer::Impl::uploadSprite(SpriteSlot& s, const Image& img) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (img.empty()) return;
    if (s.inAtlas) {
        AtlasPage& page = *pages[static_cast<size_t>(s.page)];
        if (!page.tex) page.tex = makeTexture(GL_RGBA8, GL_RGBA, page.size.x, page.size.y, nullptr);
        const auto padded = premultipliedPadded(img, 1);
        glBindTexture(GL_TEXTURE_2D, page.tex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, s.x - 1, s.y - 1, img.width + 2, img.height + 2, GL_RGBA,
                        GL_UNSIGNED_BYTE, padded.data());
        return;
    }
    const auto pm = premultipliedPadded(img, 0);
    if (!s.own) {
        s.own = makeTexture(GL_RGBA8, GL_RGBA, img.width, img.height, pm.data());
    } else {
        glBindTexture(GL_TEXTURE_2D, s.own);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pm.data());
    }
}

void GlRenderer::Impl::syncSprites() {
    const uint64_t libVersion = spriteLibraryVersion();
    if (libVersion == seenLibrary) return;
    seenLibrary = libVersion;

    struct Now {
        glm::ivec2 size;
        const Image* img;
    };
    std::map<std::string, Now, std::less<>> now;
    for (const std::string& name : spriteNames())
        if (const Image* img = findSprite(name)) now[name] = {spriteSize(name), img};
    auto fitsAtlas = [](glm::ivec2 size) {
        return size.x > 0 && size.y > 0 && size.x <= kAtlasMaxSprite && size.y <= kAtlasMaxSprite;
    };

    // Gone or resized: its area stays unused until its page empties, and the page goes.
    for (auto it = slots.begin(); it != slots.end();) {
        auto n = now.find(it->first);
        if (n == now.end() || n->second.size != glm::ivec2(it->second.w, it->second.h)) {
            if (it->second.own) glDeleteTextures(1, &it->second.own);
            if (it->second.inAtlas) {
                AtlasPage& page = *pages[static_cast<size_t>(it->second.page)];
                if (--page.sprites == 0) {
                    if (page.tex) glDeleteTextures(1, &page.tex);
                    page.tex = 0;
                    page.size = glm::ivec2(0);
                    page.packer.reset(0, 0);
                }
            }
            it = slots.erase(it);
        } else {
            ++it;
        }
    }

    // New sprites go around the ones already placed, in the pages there are, then in new ones;
    // nothing placed ever moves.
    std::vector<std::string> fresh;
    std::vector<PackRect> rects;
    for (const auto& [name, n] : now) {
        if (slots.count(name)) continue;
        SpriteSlot& s = slots[name];
        if (n.img->empty() && n.size != glm::ivec2(0)) {
            // Freed by a renderer before this one: nothing is left to draw.
            if (loggedMissing.insert(name).second)
                log("SPRITE: the pixels of \"" + name + "\" were freed, it draws as nothing");
            continue;
        }
        s.w = n.size.x;
        s.h = n.size.y;
        if (!fitsAtlas(n.size)) continue;  // uploaded below, as its own texture
        fresh.push_back(name);
        rects.push_back({s.w + 4, s.h + 4});
    }
    std::vector<size_t> left(rects.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    const auto place = [&](int pageIndex) {
        std::vector<PackRect> attempt;
        for (size_t i : left) attempt.push_back({rects[i].width, rects[i].height});
        AtlasPage& page = *pages[static_cast<size_t>(pageIndex)];
        page.packer.add(attempt);
        std::vector<size_t> still;
        for (size_t k = 0; k < left.size(); ++k) {
            SpriteSlot& s = slots[fresh[left[k]]];
            if (!attempt[k].packed) {
                still.push_back(left[k]);
                continue;
            }
            s.inAtlas = true;
            s.page = pageIndex;
            s.x = attempt[k].x + 2;
            s.y = attempt[k].y + 2;
            s.version = 0;
            ++page.sprites;
        }
        left = std::move(still);
    };
    for (size_t p = 0; p < pages.size() && !left.empty(); ++p)
        if (pages[p]->size.x > 0) place(static_cast<int>(p));
    while (!left.empty()) {
        // Packed into a whole page first, then into one just as tall as that needs.
        std::vector<PackRect> trial;
        for (size_t i : left) trial.push_back({rects[i].width, rects[i].height});
        packRects(trial, kAtlasPageWidth, kAtlasPageHeight);
        int rows = 0;
        for (const PackRect& r : trial)
            if (r.packed) rows = std::max(rows, r.y + r.height);
        if (rows == 0) break;  // cannot happen with sprites that fit a page
        rows = std::min(kAtlasPageHeight, (rows + 3) / 4 * 4);
        size_t slot = 0;
        while (slot < pages.size() && pages[slot]->size.x > 0) ++slot;
        if (slot == pages.size()) pages.push_back(std::make_unique<AtlasPage>());
        AtlasPage& page = *pages[slot];
        page.size = {kAtlasPageWidth, rows};
        page.packer.reset(page.size.x, page.size.y);
        log("SPRITES: " + std::to_string(page.size.x) + "x" + std::to_string(page.size.y) +
            " atlas page");
        const size_t before = left.size();
        place(static_cast<int>(slot));
        if (left.size() == before) break;
    }
    for (size_t i : left) slots[fresh[i]].inAtlas = false;  // a texture of its own

    // Page by page, each one's pictures freed before the next page is made.
    std::vector<std::pair<std::string, SpriteSlot*>> due;
    for (auto& [name, s] : slots)
        if (s.version != spriteVersion(name)) due.emplace_back(name, &s);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return (a.second->inAtlas ? a.second->page : -1) <
               (b.second->inAtlas ? b.second->page : -1);
    });
    size_t released = 0;
    const auto handBack = [&released] {
#ifdef __GLIBC__
        // Most pictures are small enough to live in the heap, and freed they stay resident
        // there; handing those pages back takes under a millisecond.
        if (released >= (size_t{1} << 20)) malloc_trim(0);
#endif
        released = 0;
    };
    int lastPage = -1;
    for (auto& [name, sp] : due) {
        SpriteSlot& s = *sp;
        const Image& img = *now[name].img;
        s.version = spriteVersion(name);
        if (img.empty() && s.w > 0) {
            if (loggedMissing.insert(name).second)
                log("SPRITE: the pixels of \"" + name + "\" were freed, it draws as nothing");
            s.w = s.h = 0;
            continue;
        }
        if (s.inAtlas && s.page != lastPage) {
            handBack();
            lastPage = s.page;
        }
        uploadSprite(s, img);
        const size_t bytes = img.rgba.size();
        releaseSpritePixels(name);
        if (img.empty()) released += bytes;
    }
    handBack();
}

// The texture and rectangle of a sprite; nullptr for an unknown or empty one.
const GlRenderer::Impl::TextureRef* GlRenderer::Impl::sprite(const std::string& name,
                                                             bool logMissing, TextureRef& out) {
    auto it = slots.find(name);
    if (it == slots.end()) {
        if (logMissing && !findSprite(name) && loggedMissing.insert(name).second)
            log("SPRITE: unknown sprite \"" + name + "\", drawn as a plain rectangle");
        return nullptr;
    }
    const SpriteSlot& s = it->second;
    if (s.w <= 0 || s.h <= 0) return nullptr;
    if (s.inAtlas) {
        const AtlasPage& page = *pages[static_cast<size_t>(s.page)];
        out.tex = page.tex;
        out.uv = glm::vec4(s.x, s.y, s.w, s.h) / glm::vec4(page.size, page.size);
    } else {
        out.tex = s.own;
        out.uv = glm::vec4(0, 0, 1, 1);
    }
    return &out;
}

}  // namespace engine::platform
