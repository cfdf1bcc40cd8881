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

// As small as holds the sprites: a software driver keeps a copy of it, or more.
constexpr int kAtlasStartSize = 1024;
constexpr int kAtlasLargest = 2048;
constexpr int kAtlasMaxSprite = 512;

#ifdef __GLIBC__
// Pixels freed since the heap was last trimmed, over every renderer: it is the process's heap.
size_t g_untrimmed = 0;
#endif

// The picture premultiplied (unless it already is), with a `pad`-pixel copy of its border all
// round (so filtering at its edge never reads a neighbour in the atlas).
std::vector<uint8_t> premultipliedPadded(const Image& img, int pad, bool already = false) {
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
            if (already) {
                std::copy(p, p + 4, d);
                continue;
            }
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

void GlRenderer::Impl::uploadSprite(SpriteSlot& s, const Image& img, bool premultiplied) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (img.empty()) return;
    if (s.inAtlas) {
        const auto padded = premultipliedPadded(img, 1, premultiplied);
        glBindTexture(GL_TEXTURE_2D, atlasTex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, s.x - 1, s.y - 1, img.width + 2, img.height + 2, GL_RGBA,
                        GL_UNSIGNED_BYTE, padded.data());
        return;
    }
    const auto pm = premultipliedPadded(img, 0, premultiplied);
    if (!s.own) {
        s.own = makeTexture(GL_RGBA8, GL_RGBA, img.width, img.height, pm.data());
    } else {
        glBindTexture(GL_TEXTURE_2D, s.own);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pm.data());
    }
}

namespace {
bool fitsAtlas(glm::ivec2 size) {
    return size.x > 0 && size.y > 0 && size.x <= kAtlasMaxSprite && size.y <= kAtlasMaxSprite;
}
}  // namespace

void GlRenderer::Impl::syncSprites() {
    const uint64_t libVersion = spriteLibraryVersion();
    if (libVersion == seenLibrary) return;
    seenLibrary = libVersion;

    SpriteNow now;
    const bool arriving = readSpriteLibrary(now);
    dropChangedSlots(now);
    std::vector<std::string> fresh;
    std::vector<PackRect> rects;
    addNewSlots(now, fresh, rects);
    std::vector<SpriteMove> moves;
    GLuint oldAtlas = 0;
    if (!rects.empty() && (!atlasTex || !packer.add(rects)))
        oldAtlas = repackAtlas(now, fresh, rects, moves);
    for (size_t i = 0; i < fresh.size(); ++i) {
        SpriteSlot& s = slots[fresh[i]];
        s.inAtlas = rects[i].packed;  // what doesn't fit gets a texture of its own
        s.x = s.inAtlas ? rects[i].x + 2 : 0;
        s.y = s.inAtlas ? rects[i].y + 2 : 0;
        s.version = 0;
    }
    if (oldAtlas) moveFreedPictures(oldAtlas, moves);
    trimHeap(uploadChangedSprites(now), arriving);
    keptPictures.clear();
}

bool GlRenderer::Impl::readSpriteLibrary(SpriteNow& now) const {
    bool arriving = false;
    for (const std::string& name : spriteNames())
        if (const Image* img = findSprite(name)) {
            // Freed by the library, but read back from the GPU before a rebuild.
            auto kept = keptPictures.find(name);
            const bool useKept = img->empty() && kept != keptPictures.end() &&
                                 kept->second.version == spriteVersion(name);
            now[name] = {spriteSize(name), useKept ? &kept->second.picture : img,
                         spriteArriving(name), useKept};
            arriving |= now[name].arriving;
        }
    return arriving;
}

// Gone or resized: its atlas area stays unused until the next full repack.
void GlRenderer::Impl::dropChangedSlots(const SpriteNow& now) {
    for (auto it = slots.begin(); it != slots.end();) {
        auto n = now.find(it->first);
        if (n == now.end() || n->second.size != glm::ivec2(it->second.w, it->second.h)) {
            if (it->second.own) glDeleteTextures(1, &it->second.own);
            it = slots.erase(it);
        } else {
            ++it;
        }
    }
}

// New sprites go around the ones already in the atlas; only when they don't fit is the
// whole atlas packed and uploaded again.
void GlRenderer::Impl::addNewSlots(const SpriteNow& now, std::vector<std::string>& fresh,
                                   std::vector<PackRect>& rects) {
    for (const auto& [name, n] : now) {
        if (slots.count(name)) continue;
        SpriteSlot& s = slots[name];
        if (n.img->empty() && n.size != glm::ivec2(0) && !n.arriving) {
            // Freed by a renderer before this one: nothing is left to draw.
            if (loggedMissing.insert(name).second)
                log("SPRITE: the pixels of \"" + name + "\" were freed, it draws as nothing");
            continue;
        }
        s.w = n.size.x;
        s.h = n.size.y;
        if (!fitsAtlas(n.size)) continue;  // uploaded later, as its own texture
        fresh.push_back(name);
        rects.push_back({s.w + 4, s.h + 4});
    }
}

// Everything again, into the smallest atlas that holds it all. Each sprite's padding is
// uploaded with it, so the texture never needs clearing. Sprites whose pixels are freed are
// listed in `moves`, to be copied from the old atlas (returned, 0 when none) on the GPU.
GLuint GlRenderer::Impl::repackAtlas(SpriteNow& now, std::vector<std::string>& fresh,
                                     std::vector<PackRect>& rects, std::vector<SpriteMove>& moves) {
    fresh.clear();
    rects.clear();
    for (auto& [name, s] : slots) {
        if (!fitsAtlas({s.w, s.h})) continue;
        const SpriteNowEntry& n = now[name];
        if (s.inAtlas && n.img->empty() && !n.arriving) moves.push_back({name, s.x, s.y});
        if (s.own) glDeleteTextures(1, &s.own);
        s.own = 0;
        fresh.push_back(name);
        rects.push_back({s.w + 4, s.h + 4});
    }
    // 1024², then the full width and 256 rows more at a time, up to 2048².
    glm::ivec2 size{kAtlasStartSize};
    for (;;) {
        packer.reset(size.x, size.y);
        if (packer.add(rects) || size.y >= kAtlasLargest) break;
        if (size.x < kAtlasLargest) size = {kAtlasLargest, kAtlasStartSize / 2};
        size.y += 256;
    }
    GLuint oldAtlas = 0;
    if (size != atlasSize || !atlasTex || !moves.empty()) {
        if (!moves.empty())
            oldAtlas = atlasTex;
        else if (atlasTex)
            glDeleteTextures(1, &atlasTex);
        if (size != atlasSize || !atlasTex)
            log("SPRITES: " + std::to_string(size.x) + "x" + std::to_string(size.y) + " atlas");
        atlasSize = size;
        atlasTex = makeTexture(GL_RGBA8, GL_RGBA, size.x, size.y, nullptr);
    }
    return oldAtlas;
}

void GlRenderer::Impl::moveFreedPictures(GLuint oldAtlas, const std::vector<SpriteMove>& moves) {
    GLint readFbo = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    GLuint from = 0;
    glGenFramebuffers(1, &from);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, oldAtlas, 0);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    for (const SpriteMove& m : moves) {
        SpriteSlot& s = slots[m.name];
        if (!s.inAtlas) continue;  // the new atlas is full: it draws as nothing, logged later
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, s.x - 1, s.y - 1, m.fromX - 1, m.fromY - 1, s.w + 2,
                            s.h + 2);
        s.version = spriteVersion(m.name);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    glDeleteFramebuffers(1, &from);
    glDeleteTextures(1, &oldAtlas);
}

// Uploads what changed; the bytes of pictures handed back to the library once uploaded.
size_t GlRenderer::Impl::uploadChangedSprites(SpriteNow& now) {
    size_t released = 0;
    for (auto& [name, s] : slots) {
        const uint64_t v = spriteVersion(name);
        if (s.version == v) continue;
        const SpriteNowEntry& n = now[name];
        if (n.arriving) continue;  // version 0 until it comes: it draws as nothing
        const Image& img = *n.img;
        s.version = v;
        if (img.empty() && s.w > 0) {
            if (loggedMissing.insert(name).second)
                log("SPRITE: the pixels of \"" + name + "\" were freed, it draws as nothing");
            s.w = s.h = 0;
            continue;
        }
        uploadSprite(s, img, n.premultiplied);
        // One outside the atlas keeps its pixels while it fits one: a repack moves it in.
        if (releasesPixels && (s.inAtlas || !fitsAtlas({s.w, s.h}))) {
            const size_t bytes = img.rgba.size();
            releaseSpritePixels(name);
            if (img.empty()) released += bytes;
        }
    }
    return released;
}

void GlRenderer::Impl::trimHeap(size_t released, bool arriving) {
#ifdef __GLIBC__
    // Most pictures are small enough to live in the heap, and freed they stay resident there,
    // about 2.5 MB at the menu; handing those pages back takes under a millisecond. Counted
    // across frames, as pictures that arrive one by one each free little; the last of them
    // hands back the rest.
    g_untrimmed += released;
    if (g_untrimmed >= (size_t{1} << 20) || (g_untrimmed > 0 && !arriving)) {
        malloc_trim(0);
        g_untrimmed = 0;
    }
#else
    (void)released, (void)arriving;
#endif
}

void GlRenderer::Impl::keepPictures() {
    keptPictures.clear();
    GLuint from = 0;
    glGenFramebuffers(1, &from);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (const auto& [name, s] : slots) {
        const GLuint tex = s.inAtlas ? atlasTex : s.own;
        if (s.w <= 0 || s.h <= 0 || s.version == 0 || !tex) continue;
        const Image* img = findSprite(name);
        if (!img || !img->empty()) continue;  // the library still holds it
        KeptPicture& k = keptPictures[name];
        k.version = s.version;
        k.picture.width = s.w;
        k.picture.height = s.h;
        k.picture.rgba.resize(static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 4);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        // Rows as they were uploaded: the picture's first at the lowest y.
        glReadPixels(s.inAtlas ? s.x : 0, s.inAtlas ? s.y : 0, s.w, s.h, GL_RGBA, GL_UNSIGNED_BYTE,
                     k.picture.rgba.data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &from);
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
    if (s.w <= 0 || s.h <= 0 || s.version == 0) return nullptr;  // version 0: still arriving
    if (s.inAtlas) {
        out.tex = atlasTex;
        out.uv = glm::vec4(s.x, s.y, s.w, s.h) / glm::vec4(atlasSize, atlasSize);
    } else {
        out.tex = s.own;
        out.uv = glm::vec4(0, 0, 1, 1);
    }
    return &out;
}

// A picture on a mesh is mostly seen smaller than it was drawn, turning and at a slant: read
// straight from the atlas it breaks into stripes and grain. Its mesh reads a copy of its own
// with mipmaps, taken from the GPU's copy (the library may have freed its pixels); the UI,
// drawn at its pictures' size, keeps reading the atlas, sharp.
const GlRenderer::Impl::TextureRef* GlRenderer::Impl::meshSprite(const std::string& name,
                                                                 TextureRef& out) {
    const TextureRef* src = sprite(name, true, out);
    if (!src) return nullptr;
    const SpriteSlot& s = slots.find(name)->second;
    MipCopy& c = mipCopies[name];
    if (!c.tex || c.version != s.version || c.w != s.w || c.h != s.h) {
        if (!c.tex) glGenTextures(1, &c.tex);
        glBindTexture(GL_TEXTURE_2D, c.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.w, s.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GLint readFbo = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        GLuint from = 0;
        glGenFramebuffers(1, &from);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src->tex,
                               0);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.inAtlas ? s.x : 0, s.inAtlas ? s.y : 0, s.w,
                            s.h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
        glDeleteFramebuffers(1, &from);
        glGenerateMipmap(GL_TEXTURE_2D);
        c.version = s.version;
        c.w = s.w;
        c.h = s.h;
    }
    out.tex = c.tex;
    out.uv = glm::vec4(0, 0, 1, 1);
    return &out;
}

}  // namespace engine::platform
