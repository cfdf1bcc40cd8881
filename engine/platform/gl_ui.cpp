#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/gl_internal.h"
#include "engine/sprites.h"
#include "engine/worker.h"

namespace engine::platform {

namespace {

// These numbers travel in UiInstance::b.z and must match the shader's vKind thresholds and UI_KIND
// values; drawUi also uses them as the index of the program.
enum UiKind { kSolid = 0, kSprite = 1, kGlyph = 2 };

// The glyph atlas is the same for every renderer of the process; it is baked once, on a worker
// thread when prepareFont() ran early enough to overlap with the GL context's creation.
struct FontBakery {
    // Guards forFiles and atlas, which change together.
    std::mutex m;
    std::string forFiles;
    std::shared_future<std::shared_ptr<const FontAtlas>> atlas;

    static std::string key(const FontFiles& f) { return f.regular + '\n' + f.bold; }
    void start(std::launch how) {
        const FontFiles files = fontFiles();
        std::lock_guard lock(m);
        if (atlas.valid() && forFiles == key(files)) return;
        forFiles = key(files);
        // With std::launch::deferred nothing runs yet: the bake happens inside the first get() or
        // wait() on the future, in that caller's thread.
        atlas = std::async(how, [files] {
                    auto a = std::make_shared<FontAtlas>();
                    a->bake(files);
                    return std::shared_ptr<const FontAtlas>(std::move(a));
                }).share();
    }
    // Drops the baked atlas: its pixels live on the GPU now. A later renderer bakes again.
    void forget() {
        std::lock_guard lock(m);
        atlas = {};
        forFiles.clear();
    }
    std::shared_ptr<const FontAtlas> get() {
        start(std::launch::deferred);  // no-op when already started for these files
        // The future is copied under the lock but waited for outside it, so a long bake doesn't
        // hold up other threads that need the mutex.
        std::shared_future<std::shared_ptr<const FontAtlas>> f;
        {
            std::lock_guard lock(m);
            f = atlas;
        }
        return f.get();
    }
};
FontBakery& fontBakery() {
    static FontBakery b;
    return b;
}

}  // namespace

void GlRenderer::prepareFont() {
    fontBakery().start(engine::kBeside);
}

void GlRenderer::finishFont() {
    FontBakery& b = fontBakery();
    std::shared_future<std::shared_ptr<const FontAtlas>> f;
    {
        std::lock_guard lock(b.m);
        f = b.atlas;
    }
    // Not valid when no bake was started or loadFont has already dropped it; waiting on such a
    // future is undefined.
    if (f.valid()) f.wait();
}

void GlRenderer::Impl::makeUiQuad() {
    const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                               -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiQuadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiQuadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &uiInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiInstanceVbo);
    // Attributes 1 to 5 are the instance's a, b, uvRect, color and fill, 16 bytes apart, so fill
    // starts at (5 - 1) * 16 = 64. Reordering UiInstance breaks this and the same sums in drawUi.
    // Divisor 1 steps them once per quad, not per vertex.
    for (GLuint a = 1; a < 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, a == 5 ? 2 : 4, GL_FLOAT, GL_FALSE, sizeof(UiInstance),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(a - 1) * 16));
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}

void GlRenderer::Impl::loadFont() {
    font = fontBakery().get();
    // Without a usable font glyphTex isn't made; addWidget skips labels and drawUi binds the white
    // texture in its place.
    if (!font->ready()) return;
    glyphTex = makeTexture(GL_R8, GL_RED, font->width(), font->height(), font->pixels().data());
    // The CPU copy (2 MB) isn't read again: keep only what lays text out.
    font = font->withoutPixels();
    fontBakery().forget();
}

// Nine quads: corners at their own size, edges stretched one way, the middle both ways.
void GlRenderer::Impl::addSliced(const Sprite& sp, const glm::mat4& m, const UiInstance& whole,
                                 glm::vec2 picturePixels, GLuint texture,
                                 std::vector<GLuint>& tex) {
    const glm::vec2 half(sp.width * 0.5f, sp.height * 0.5f);
    const float scale = std::max(sp.sliceScale, 1e-6f);
    // On canvas, at most half the widget each way; in the picture, at most half of it.
    const glm::vec2 border = glm::min(glm::vec2(sp.sliceBorder * scale), half);
    // Back from canvas units to picture pixels, then to a share of the sprite's rectangle. A
    // border of 16 at scale 0.5 is 8 on canvas; on a picture 64 wide, 8 / 0.5 / 64 = 0.25 of its
    // width. When the widget is too small and `border` was cut, the corners are cropped, not
    // squashed.
    const glm::vec2 uvBorder = glm::min(border / scale / picturePixels, glm::vec2(0.5f)) *
                               glm::vec2(whole.uvRect.z, whole.uvRect.w);
    const float xs[4] = {-half.x, -half.x + border.x, half.x - border.x, half.x};
    const float us[4] = {whole.uvRect.x, whole.uvRect.x + uvBorder.x,
                         whole.uvRect.x + whole.uvRect.z - uvBorder.x,
                         whole.uvRect.x + whole.uvRect.z};
    const float ys[4] = {-half.y, -half.y + border.y, half.y - border.y, half.y};
    // v runs from the picture's top, y up the canvas.
    const float vs[4] = {whole.uvRect.y + whole.uvRect.w,
                         whole.uvRect.y + whole.uvRect.w - uvBorder.y, whole.uvRect.y + uvBorder.y,
                         whole.uvRect.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const float w = xs[i + 1] - xs[i], h = ys[j + 1] - ys[j];
            // When the borders meet, the middle is empty: a width of 20 with a border of 16 is cut
            // to 10 and gives xs of -10, 0, 0, 10.
            if (w <= 0.0f || h <= 0.0f) continue;
            const glm::vec2 c((xs[i] + xs[i + 1]) * 0.5f, (ys[j] + ys[j + 1]) * 0.5f);
            UiInstance q = whole;
            // The centre takes the full transform, the axes only its rotation and scale, stretched
            // to this piece's size.
            q.a = glm::vec4(glm::vec2(m * glm::vec4(c, 0, 1)), glm::vec2(m[0]) * w);
            q.b = glm::vec4(glm::vec2(m[1]) * h, whole.b.z, whole.b.w);
            q.uvRect = glm::vec4(us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]);
            uiData.push_back(q);
            tex.push_back(texture);
        }
}

void GlRenderer::Impl::addWidget(const Widget& w, std::vector<GLuint>& tex) {
    const float alpha = w.effectiveAlpha();
    if (alpha <= 0.0f) return;
    const glm::mat4 m = w.transform().localToWorld();
    const glm::vec4 color(glm::vec3(w.color), alpha);
    const auto* spriteWidget = dynamic_cast<const Sprite*>(&w);
    const auto* label = dynamic_cast<const Label*>(&w);
    if (spriteWidget) {
        if (spriteWidget->fillAmount <= 0.0f) return;
        UiInstance in;
        in.a = glm::vec4(glm::vec2(m[3]), glm::vec2(m[0]) * w.width);
        in.b =
            glm::vec4(glm::vec2(m[1]) * w.height, kSolid, std::min(spriteWidget->fillAmount, 1.0f));
        in.uvRect = glm::vec4(0, 0, 1, 1);
        in.color = color;
        in.fill = glm::vec2(spriteWidget->fillRadial ? 1.0f : 0.0f, 0.0f);
        GLuint t = 0;
        if (!spriteWidget->spriteName.empty()) {
            TextureRef scratch;
            if (const TextureRef* r = sprite(spriteWidget->spriteName, true, scratch)) {
                in.b.z = kSprite;
                in.uvRect = glm::vec4(r->uv.x, r->uv.y, r->uv.z, r->uv.w);
                t = r->tex;
                if (spriteWidget->sliceBorder > 0.0f && spriteWidget->fillAmount >= 1.0f) {
                    const SpriteSlot& slot = slots.find(spriteWidget->spriteName)->second;
                    addSliced(*spriteWidget, m, in, glm::vec2(slot.w, slot.h), t, tex);
                    ++stats.widgets;
                    return;
                }
            } else if (findSprite(spriteWidget->spriteName)) {
                return;  // an empty picture draws nothing
            }
        }
        uiData.push_back(in);
        tex.push_back(t);
        ++stats.widgets;
        return;
    }
    if (label && !label->text.empty() && font && font->ready()) {
        const glm::vec3 s = w.transform().lossyScale();
        glyphs.clear();
        const FittedText fitted = fitLabel(*label, *font, engine::ui().textScale());
        font->layout(fitted.text, fitted.size, label->bold, label->align, w.width,
                     canvasPpu() * std::abs(s.y), glyphs);
        for (const GlyphQuad& q : glyphs) {
            const glm::vec2 c = (q.min + q.max) * 0.5f, size = q.max - q.min;
            UiInstance in;
            in.a = glm::vec4(glm::vec2(m * glm::vec4(c, 0, 1)), glm::vec2(m[0]) * size.x);
            in.b = glm::vec4(glm::vec2(m[1]) * size.y, kGlyph, 1.0f);
            in.uvRect = glm::vec4(q.uv.x, q.uv.y, q.uv.z - q.uv.x, q.uv.w - q.uv.y);
            in.color = color;
            in.fill = glm::vec2(0.0f);
            uiData.push_back(in);
            tex.push_back(0);
        }
        stats.glyphs += static_cast<int>(glyphs.size());
        ++stats.widgets;
    }
}

// Groups the quads that reach the clip into as few draws as keep the picture the same, in
// uiBatches, and lays their instances out batch by batch in uiOrdered.
void GlRenderer::Impl::batchUi(const std::vector<UiInstance>& inst, const std::vector<GLuint>& tex,
                               const glm::vec4& clip, float ppu) {
    auto variant = [&inst](size_t i) {
        return inst[i].b.w < 1.0f ? kUiAny : std::clamp(static_cast<int>(inst[i].b.z), 0, 2);
    };
    // Each build of the shader draws its own batches, so a label on a button would end the
    // button's batch. A quad joins the last batch that can draw it when it overlaps nothing
    // drawn since: only quads that don't touch trade places, and the picture stays the same.
    auto& batches = uiBatches;
    batches.clear();
    uiBatchOf.resize(inst.size());
    const float margin = 2.0f / std::max(ppu, 1e-6f);  // a pixel of filtering each way, and more
    for (size_t i = 0; i < inst.size(); ++i) {
        const UiInstance& q = inst[i];
        const glm::vec2 half =
            0.5f * (glm::abs(glm::vec2(q.a.z, q.a.w)) + glm::abs(glm::vec2(q.b.x, q.b.y))) +
            glm::vec2(margin);
        const glm::vec4 box(glm::vec2(q.a) - half, glm::vec2(q.a) + half);
        // A quad wholly outside what is redrawn changes none of its pixels. Left out, it ends
        // no batch: a software driver pays for every draw call, whatever it covers.
        if (!(box.x < clip.z && clip.x < box.z && box.y < clip.w && clip.y < box.w)) {
            uiBatchOf[i] = SIZE_MAX;
            continue;
        }
        const int v = variant(i);
        size_t into = batches.size();
        for (size_t k = batches.size(); k-- > 0;) {
            const UiBatch& b = batches[k];
            if (b.variant == v && (tex[i] == 0 || b.tex == 0 || b.tex == tex[i])) {
                into = k;
                break;
            }
            if (box.x < b.box.z && b.box.x < box.z && box.y < b.box.w && b.box.y < box.w) break;
        }
        if (into == batches.size()) batches.push_back({v, 0, 0, 0, box});
        UiBatch& b = batches[into];
        if (tex[i]) b.tex = tex[i];
        ++b.count;
        uiBatchOf[i] = into;
        b.box = glm::vec4(glm::min(glm::vec2(b.box), glm::vec2(box)),
                          glm::max(glm::vec2(b.box.z, b.box.w), glm::vec2(box.z, box.w)));
    }
    if (batches.empty()) return;
    // Batch by batch, each keeping its quads in their order.
    uiOrdered.clear();
    for (size_t k = 0; k < batches.size(); ++k) {
        batches[k].first = uiOrdered.size();
        for (size_t i = 0; i < inst.size(); ++i)
            if (uiBatchOf[i] == k) uiOrdered.push_back(inst[i]);
    }
}

void GlRenderer::Impl::drawUi(const std::vector<UiInstance>& inst, const std::vector<GLuint>& tex,
                              const std::optional<glm::ivec4>& region) {
    if (inst.empty()) return;
    const float ppu = canvasPpu();
    // The region in canvas units, whose origin is the window's centre.
    glm::vec4 clip(-1e30f, -1e30f, 1e30f, 1e30f);
    if (region) {
        const glm::vec2 centre(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height));
        const float scale = 1.0f / std::max(ppu, 1e-6f);
        clip = glm::vec4((glm::vec2(region->x, region->y) - centre) * scale,
                         (glm::vec2(region->z, region->w) - centre) * scale);
    }
    batchUi(inst, tex, clip, ppu);
    auto& batches = uiBatches;
    if (batches.empty()) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphTex ? glyphTex : whiteTex);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, uiInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiOrdered.size() * sizeof(UiInstance)),
                 uiOrdered.data(), GL_STREAM_DRAW);
    glBindVertexArray(uiVao);
    int bound = -1;
    for (const UiBatch& b : batches) {
        if (b.variant != bound) {
            bound = b.variant;
            glUseProgram(uiPrograms[bound].id);
            glUniform2f(uiPrograms[bound].canvasToNdc, 2.0f * ppu / static_cast<float>(width),
                        2.0f * ppu / static_cast<float>(height));
        }
        glBindTexture(GL_TEXTURE_2D, b.tex ? b.tex : whiteTex);
        const auto base = static_cast<uintptr_t>(b.first * sizeof(UiInstance));
        for (int k = 0; k < 5; ++k)
            glVertexAttribPointer(
                static_cast<GLuint>(1 + k), k == 4 ? 2 : 4, GL_FLOAT, GL_FALSE, sizeof(UiInstance),
                reinterpret_cast<const void*>(base + static_cast<uintptr_t>(k) * 16));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
}

void GlRenderer::Impl::drawBackground() {
    // The renderer's own option wins; otherwise the scene's backdrop.
    const std::string& name =
        opt.backgroundSprite.empty() ? engine::backdrop() : opt.backgroundSprite;
    if (name.empty()) return;
    TextureRef scratch;
    const TextureRef* r = sprite(name, true, scratch);
    if (!r) return;
    const SpriteSlot& s = slots.find(name)->second;
    // Covers the screen, cropping the picture's overflow evenly (no stretching).
    const float ppu = canvasPpu();
    const float canvasW = static_cast<float>(width) / ppu,
                canvasH = static_cast<float>(height) / ppu;
    const float screenAspect = canvasW / canvasH,
                picAspect = static_cast<float>(s.w) / static_cast<float>(s.h);
    glm::vec4 uv = r->uv;
    // A picture of aspect 2 on a screen of aspect 1.6 keeps 1.6 / 2 = 0.8 of its width, with 0.1
    // cut from each side. The offset is worked out first, as it needs the uncut size.
    if (picAspect > screenAspect) {
        const float keep = screenAspect / picAspect;
        uv.x += uv.z * (1.0f - keep) * 0.5f;
        uv.z *= keep;
    } else {
        const float keep = picAspect / screenAspect;
        uv.y += uv.w * (1.0f - keep) * 0.5f;
        uv.w *= keep;
    }
    UiInstance in;
    in.a = glm::vec4(0, 0, canvasW, 0);
    in.b = glm::vec4(0, canvasH, kSprite, 1.0f);
    in.uvRect = uv;
    in.color = glm::vec4(1.0f);
    in.fill = glm::vec2(0.0f);
    drawUi({in}, {r->tex});
}

// Fills the target with the clear colour and backdrop from a kept picture, repainted only when
// something it depends on changes. False means nothing was put there and the caller must do it
// another way; `target` is bound on return if it was bound on entry.
bool GlRenderer::Impl::copyBackdrop(GLuint target, bool multisampled, glm::vec4 clear) {
    const std::string& name =
        opt.backgroundSprite.empty() ? engine::backdrop() : opt.backgroundSprite;
    BackdropCache& c = backdropCache;
    if (name.empty() || !findSprite(name)) return false;
    const uint64_t version = spriteVersion(name);
    if (!c.tex || c.name != name || c.version != version || c.w != width || c.h != height ||
        c.clear != clear) {
        if (!c.tex || c.w != width || c.h != height) {
            if (c.tex) glDeleteTextures(1, &c.tex);
            c.tex = makeTexture(GL_RGBA8, GL_RGBA, width, height, nullptr);
            if (!c.fbo) glGenFramebuffers(1, &c.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.tex, 0);
            // On failure all is freed and the cache reset, so the next call starts afresh, and the
            // target is bound again for the caller.
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                glDeleteFramebuffers(1, &c.fbo);
                glDeleteTextures(1, &c.tex);
                c = BackdropCache{};
                glBindFramebuffer(GL_FRAMEBUFFER, target);
                return false;
            }
        }
        c.name = name;
        c.version = version;
        c.w = width;
        c.h = height;
        c.clear = clear;
        const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);  // the whole backdrop, whatever part this frame redraws
        glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
        glClearColor(clear.x, clear.y, clear.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        drawBackground();
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        if (scissored) glEnable(GL_SCISSOR_TEST);
    }
    // The kept picture is opaque, so it simply replaces what is there. Blending is still off when
    // this returns true.
    glDisable(GL_BLEND);
    if (multisampled) {
        // A copy can't go into multisampled buffers: draw the texture over them instead.
        UiInstance in;
        const float ppu = canvasPpu();
        in.a = glm::vec4(0, 0, static_cast<float>(width) / ppu, 0);
        in.b = glm::vec4(0, static_cast<float>(height) / ppu, kSprite, 1.0f);
        // The shader computes v = 1 + (1 - vLocal.y) * -1 = vLocal.y, so the quad's bottom edge
        // reads row 0, the bottom one.
        in.uvRect = glm::vec4(0, 1, 1, -1);  // its rows run up from the bottom
        in.color = glm::vec4(1.0f);
        in.fill = glm::vec2(0.0f);
        drawUi({in}, {c.tex});
    } else {
        // The scissor applies to a blit too, so a partial redraw copies only its rectangle. Both
        // sides have the same size, so GL_NEAREST copies pixel for pixel.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    }
    return true;
}

}  // namespace engine::platform
