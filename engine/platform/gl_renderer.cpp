#include "engine/platform/gl_renderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>
#include <optional>
#include <string>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform/gl_internal.h"
#include "engine/sprites.h"
#include "engine/time.h"

#define STBIW_STATIC
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace engine::platform {

namespace {
#ifdef __EMSCRIPTEN__
// clang-format off
// WebGL names itself "WebKit WebGL" whatever draws; the driver underneath (a GPU, or SwiftShader
// on the CPU) comes from the debug extension where the browser offers it.
EM_JS(char*, webglDriverName, (), {
    var name = "";
    try {
        var ext = GLctx.getExtension("WEBGL_debug_renderer_info");
        if (ext) name = GLctx.getParameter(ext.UNMASKED_RENDERER_WEBGL) || "";
    } catch (e) {
    }
    if (!name) return 0;
    var size = lengthBytesUTF8(name) + 1;
    var out = _malloc(size);
    stringToUTF8(name, out, size);
    return out;
});
// clang-format on
#endif

std::string driverName() {
#ifdef __EMSCRIPTEN__
    if (char* name = webglDriverName()) {
        std::string s(name);
        std::free(name);
        return s;
    }
#endif
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer ? renderer : "";
}

#ifdef __EMSCRIPTEN__
// clang-format off
// A canvas that keeps its frame between presents, with a depth buffer and no multisampling of
// its own, can be drawn straight into: the browser then copies nothing more of ours.
EM_JS(int, canvasKeepsFrame, (), {
    var a = GLctx.getContextAttributes();
    return a && a.preserveDrawingBuffer && a.depth && !a.antialias ? 1 : 0;
});
// clang-format on
#endif

// WebGL has no program binaries, and a desktop driver may offer no format.
bool programBinariesWork() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
#endif
}
}  // namespace

bool isSoftwareRasteriser(std::string_view glRenderer) {
    std::string r(glRenderer);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
        if (r.find(cpu) != std::string::npos) return true;
    return false;
}

void GlRenderer::Impl::freeAll() {
    // A lost context took its objects with it: their names are only forgotten.
    const bool del = !lost;
    auto delProgram = [del](GLuint& p) {
        if (p && del) glDeleteProgram(p);
        p = 0;
    };
    auto delBuffer = [del](GLuint& b) {
        if (b && del) glDeleteBuffers(1, &b);
        b = 0;
    };
    auto delVao = [del](GLuint& a) {
        if (a && del) glDeleteVertexArrays(1, &a);
        a = 0;
    };
    auto delTex = [del](GLuint& t) {
        if (t && del) glDeleteTextures(1, &t);
        t = 0;
    };
    auto delRb = [del](GLuint& r) {
        if (r && del) glDeleteRenderbuffers(1, &r);
        r = 0;
    };
    auto delFbo = [del](GLuint& f) {
        if (f && del) glDeleteFramebuffers(1, &f);
        f = 0;
    };
    for (MeshProgram& m : meshPrograms) {
        delProgram(m.id);
        m = MeshProgram{};
    }
    for (UiProgram& u : uiPrograms) {
        delProgram(u.id);
        u = UiProgram{};
    }
    for (auto& m : meshes) {
        delVao(m.vao);
        delBuffer(m.vbo);
    }
    delBuffer(meshInstanceVbo);
    delVao(uiVao);
    delBuffer(uiQuadVbo);
    delBuffer(uiInstanceVbo);
    delTex(whiteTex);
    delTex(glyphTex);
    delTex(atlasTex);
    for (auto& [name, s] : slots) delTex(s.own);
    slots.clear();
    for (auto& [name, c] : mipCopies) delTex(c.tex);
    mipCopies.clear();
    seenLibrary = ~uint64_t{0};
    delFbo(msaaFbo);
    delRb(msaaColor);
    delRb(msaaDepth);
    delFbo(fbo);
    delRb(color);
    delRb(depth);
    delFbo(sceneFbo);
    delTex(sceneTex);
    delProgram(filterProgram);
    delVao(filterVao);
    filterFailed = false;
    fboFiltered = false;
    delFbo(backdropCache.fbo);
    delTex(backdropCache.tex);
    backdropCache = BackdropCache{};
    shownKey = FrameKey{};
    shownDecorBox.reset();
    mustDraw = true;
    fboW = fboH = 0;
    fboSamples = -1;
    framesDrawn = 0;
    ready = false;
}

int GlRenderer::Impl::wantedSamples() const {
    if (opt.smoothing == Smoothing::Off || opt.smoothing == Smoothing::EdgeFilter) return 0;
    int asked = opt.msaaSamples;
    if (asked < 0) asked = opt.smoothing == Smoothing::Multisample || !software ? 4 : 0;
    const int samples = std::clamp(asked, 0, maxSamples);
    return samples <= 1 || multisampleBroken ? 0 : samples;
}

// Where multisampling is off by choice or can't be had, and not turned off by the caller.
bool GlRenderer::Impl::wantsFilter() const {
    if (filterFailed || wantedSamples() > 0) return false;
#ifdef __EMSCRIPTEN__
    // A browser's CPU rasteriser is drawn straight into its canvas: the filter would bring back
    // a buffer of ours and a copy of it each frame, which cost it more than the drawing.
    if (opt.smoothing == Smoothing::Auto) return false;
#endif
    return opt.smoothing == Smoothing::EdgeFilter ||
           (opt.smoothing == Smoothing::Auto && opt.msaaSamples < 0);
}

namespace {

void makeRb(GLuint& rb, int s, GLenum format, int w, int h) {
    if (!rb) glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (s > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
}

}  // namespace

// The edge filter draws the scene into a texture of its own; whether it could be made.
bool GlRenderer::Impl::ensureSceneTarget(bool filter, GLenum depthAttachment) {
    if (filter) {
        if (sceneTex) glDeleteTextures(1, &sceneTex);
        sceneTex = makeTexture(GL_RGBA8, GL_RGBA, width, height, nullptr);
        if (!sceneFbo) glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log("RENDER: can't make the scene's buffer for the edge filter; drawing without it");
            filterFailed = true;
            filter = false;
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, depth);
        }
    }
    if (!filter && sceneFbo) {
        glDeleteFramebuffers(1, &sceneFbo);
        glDeleteTextures(1, &sceneTex);
        sceneFbo = sceneTex = 0;
    }
    return filter;
}

// The multisampled buffer, resolved into ours; the samples it could have.
int GlRenderer::Impl::ensureMsaaTarget(int samples, GLenum depthFormat, GLenum depthAttachment) {
    if (samples > 0) {
        if (!msaaFbo) glGenFramebuffers(1, &msaaFbo);
        makeRb(msaaColor, samples, GL_RGBA8, width, height);
        makeRb(msaaDepth, samples, depthFormat, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, msaaDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log("RENDER: no multisampling here; drawing without it");
            samples = 0;
            multisampleBroken = true;
        }
    }
    if (samples == 0 && msaaFbo) {
        glDeleteFramebuffers(1, &msaaFbo);
        glDeleteRenderbuffers(1, &msaaColor);
        glDeleteRenderbuffers(1, &msaaDepth);
        msaaFbo = msaaColor = msaaDepth = 0;
    }
    return samples;
}

bool GlRenderer::Impl::ensureTargets() {
    int samples = wantedSamples();
    bool filter = samples == 0 && wantsFilter() && linkFilterProgram();
    if (fbo && fboW == width && fboH == height && fboSamples == samples && fboFiltered == filter)
        return true;

    // Nothing uses a stencil. A software rasteriser keeps its buffers in the process's memory,
    // so it gets a 16-bit depth: 1 MB less at 540x960, and the same pictures there. A GPU keeps
    // the finer 24 bits.
    const GLenum depthFormat = software ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
    const GLenum depthAttachment = software ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
    if (!fbo) glGenFramebuffers(1, &fbo);
    makeRb(color, 0, GL_RGBA8, width, height);
    makeRb(depth, 0, depthFormat, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, filter ? 0 : depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log("RENDER: can't make the frame buffer");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    filter = ensureSceneTarget(filter, depthAttachment);
    samples = ensureMsaaTarget(samples, depthFormat, depthAttachment);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fboW = width;
    fboH = height;
    fboSamples = samples;
    fboFiltered = filter;
    const int said = filter ? 1 : samples;
    if (said != loggedSmoothing) {
        loggedSmoothing = said;
        log(filter ? std::string("RENDER: edges smoothed by a filter over the scene")
            : samples > 0
                ? "RENDER: edges smoothed by " + std::to_string(samples) + "x multisampling"
                : std::string("RENDER: edges not smoothed"));
    }
    return true;
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;  // GL objects go with release(), while a context exists

bool GlRenderer::init(int w, int h, RenderOptions options) {
    auto& im = *impl_;
    if (im.ready) release();
    im.opt = std::move(options);
    im.width = std::max(1, w);
    im.height = std::max(1, h);
    im.dialect = glIsDesktop() ? GlslDialect::Desktop330 : GlslDialect::Es300;
    const std::string driver = driverName();
    const char* renderer = driver.empty() ? nullptr : driver.c_str();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    setGraphicsDevice(renderer ? renderer : "unknown", 0);
    im.software = isSoftwareRasteriser(renderer ? renderer : "");
    glGetIntegerv(GL_MAX_SAMPLES, &im.maxSamples);
    im.multisampleBroken = false;
#ifdef __EMSCRIPTEN__
    im.canvasKeepsFrame = canvasKeepsFrame() != 0;
#endif
    log(std::string("RENDER: ") + (renderer ? renderer : "?") + ", " + (version ? version : "?"));
    im.programCache = ProgramCache(programBinariesWork() ? im.opt.programCache : "");
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    im.driverKey = std::string(vendor ? vendor : "") + '\n' + (renderer ? renderer : "") + '\n' +
                   (version ? version : "");

    // The mesh program waits for the first mesh: the splash draws none, so it is shown sooner.
    if (!im.linkUiProgram()) {
        im.freeAll();
        return false;
    }
    im.makeMeshes();
    im.makeUiQuad();
    const uint8_t white[4] = {255, 255, 255, 255};
    im.whiteTex = Impl::makeTexture(GL_RGBA8, GL_RGBA, 1, 1, white);
    im.loadFont();

    im.ready = true;
    return true;
}

void GlRenderer::release() {
    const auto built = [](const auto& p) { return p.id != 0; };
    if (impl_->ready ||
        std::any_of(std::begin(impl_->meshPrograms), std::end(impl_->meshPrograms), built) ||
        std::any_of(std::begin(impl_->uiPrograms), std::end(impl_->uiPrograms), built))
        impl_->freeAll();
}

bool GlRenderer::rebuild(bool contextWasLost) {
    auto& im = *impl_;
    if (!contextWasLost && im.ready) im.keepPictures();
    RenderOptions options = im.opt;
    const int w = im.width, h = im.height;
    im.lost = contextWasLost;
    release();
    im.lost = false;
    const bool ok = init(w, h, std::move(options));
    log(ok ? "RENDER: every GL object made again" : "RENDER: can't make the GL objects again");
    return ok;
}

void GlRenderer::contextLost() {
    impl_->lost = true;
    impl_->mustDraw = true;
}

bool GlRenderer::contextIsLost() const {
    return impl_->lost;
}

bool GlRenderer::ready() const {
    return impl_->ready;
}

void GlRenderer::setTargetSize(int w, int h) {
    impl_->width = std::max(1, w);
    impl_->height = std::max(1, h);
}
int GlRenderer::targetWidth() const {
    return impl_->width;
}
int GlRenderer::targetHeight() const {
    return impl_->height;
}

void GlRenderer::setBackgroundSprite(std::string name) {
    impl_->opt.backgroundSprite = std::move(name);
}
const std::string& GlRenderer::backgroundSprite() const {
    return impl_->opt.backgroundSprite;
}
void GlRenderer::setMsaaSamples(int samples) {
    impl_->opt.msaaSamples = samples;
}
int GlRenderer::msaaSamplesInUse() const {
    return impl_->wantedSamples();
}
void GlRenderer::setSmoothing(Smoothing s) {
    impl_->opt.smoothing = s;
}
bool GlRenderer::edgeFilterInUse() const {
    return impl_->fboFiltered;
}
RenderOptions& GlRenderer::options() {
    return impl_->opt;
}
const RenderStats& GlRenderer::stats() const {
    return impl_->stats;
}

// Drivers build a pipeline at its first draw; a software one takes tens of milliseconds for
// each. The second frame (the splash, where nothing moves) builds the scene's pipelines with a
// draw into one pixel, which the frame's clear then covers, so the menu doesn't wait for them.
void GlRenderer::Impl::warmUp() {
    // A cube around the whole view, so that the pixel really is drawn.
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(4.0f, 4.0f, 0.5f));
    MeshItem one{static_cast<int>(MeshRenderer::Mesh::Cube), whiteTex, 0.0f,
                 MeshInstance{model, glm::vec4(1.0f), glm::vec4(0, 0, 1, 1), glm::vec4(0),
                              glm::vec4(63, 1, 1, 0)}};
    std::vector<MeshItem> items{one};
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    drawMeshes(items, true, glm::mat4(1.0f), glm::mat4(1.0f));
    glDepthMask(GL_FALSE);
    drawMeshes(items, false, glm::mat4(1.0f), glm::mat4(1.0f));
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::render(Engine& engine) {
    auto& im = *impl_;
    // Into our buffer, which keeps the last frame: a frame where only decorations moved then
    // redraws just the rectangle they cover, and copies it all in.
    im.draw(engine, true);
}

void GlRenderer::setWindowKeepsFrame(bool keeps) {
    impl_->windowKeepsFrame = keeps;
    impl_->mustDraw = true;
}

bool GlRenderer::softwareRasteriser() const {
    return impl_->software;
}

void GlRenderer::invalidate() {
    impl_->mustDraw = true;
}

namespace {
template <class T>
void put(std::vector<float>& out, const T& v) {
    static_assert(sizeof(T) % sizeof(float) == 0);
    const auto* f = reinterpret_cast<const float*>(&v);
    out.insert(out.end(), f, f + sizeof(T) / sizeof(float));
}
void putCount(std::vector<float>& out, size_t n) {
    out.push_back(static_cast<float>(n));
}

// Whether two frames differ by more than a player could see: an easing camera creeps towards
// its goal for ever, by amounts far below a pixel (1e-4 of a world unit or of a canvas unit).
bool differs(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= 1e-4f)) return true;
    return false;
}
}  // namespace

void GlRenderer::Impl::frameKey(const Camera* cam, const glm::mat4& view, const glm::mat4& proj,
                                FrameKey& k) const {
    k.steady.clear();
    k.decor.clear();
    k.library = spriteLibraryVersion();
    k.backdrop = opt.backgroundSprite.empty() ? engine::backdrop() : opt.backgroundSprite;
    putCount(k.steady, static_cast<size_t>(width));
    putCount(k.steady, static_cast<size_t>(height));
    // Into the window or into our buffers: a new way in has nothing drawn yet.
    putCount(k.steady, static_cast<size_t>(fboSamples) + 1);
    putCount(k.steady, fboFiltered ? 1 : 0);
    put(k.steady, opt.lightDirection);
    put(k.steady, opt.ambient);
    putCount(k.steady, cam ? 1 : 0);
    if (cam) {
        put(k.steady, cam->backgroundColor);
        put(k.steady, view);
        put(k.steady, proj);
    }
    for (const auto* list : {&opaque, &translucent, &ghosts}) {
        putCount(k.steady, list->size());
        for (const MeshItem& it : *list) {
            std::vector<float>& out = it.decor ? k.decor : k.steady;
            putCount(out, static_cast<size_t>(it.mesh));
            putCount(out, it.tex);
            put(out, it.inst);
        }
    }
    putCount(k.steady, uiData.size());
    for (size_t i = 0; i < uiData.size(); ++i) {
        put(k.steady, uiData[i]);
        putCount(k.steady, uiTextures[i]);
    }
}

std::optional<glm::ivec4> GlRenderer::Impl::meshBox(const glm::mat4& view, const glm::mat4& proj,
                                                    bool decorOnly, int margin) const {
    glm::vec2 lo(1e9f), hi(-1e9f);
    bool any = false;
    const glm::mat4 viewProj = proj * view;
    for (const auto* list : {&opaque, &translucent, &ghosts})
        for (const MeshItem& it : *list) {
            if (decorOnly && !it.decor) continue;
            any = true;
            const glm::mat4 m = viewProj * it.inst.model;
            for (int c = 0; c < 8; ++c) {
                const glm::vec4 p = m * glm::vec4(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f,
                                                  c & 4 ? 0.5f : -0.5f, 1.0f);
                if (p.w <= 1e-4f) return glm::ivec4(0, 0, width, height);  // behind the eye
                const glm::vec2 ndc = glm::vec2(p) / p.w;
                lo = glm::min(lo, ndc);
                hi = glm::max(hi, ndc);
            }
        }
    if (!any) return std::nullopt;
    const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
    const glm::vec2 a = glm::floor((lo * 0.5f + 0.5f) * size) - static_cast<float>(margin);
    const glm::vec2 b = glm::ceil((hi * 0.5f + 0.5f) * size) + static_cast<float>(margin);
    // Clamped as floats first: a mesh far off to one side lies at huge pixel positions.
    const glm::vec2 top(size);
    const glm::ivec2 from(glm::clamp(a, glm::vec2(0.0f), top));
    const glm::ivec2 to(glm::clamp(b, glm::vec2(0.0f), top));
    return glm::ivec4(from, to);
}

std::optional<glm::ivec4> GlRenderer::Impl::decorBox(const glm::mat4& view,
                                                     const glm::mat4& proj) const {
    // A little wider for the edges' smoothing: through the filter, far enough that nothing it
    // changes for the decorations' sake lies outside.
    const int margin = fboFiltered ? 3 + kFilterReach : 2;
    std::optional<glm::ivec4> box = meshBox(view, proj, true, margin);
    // One reaching behind the eye: no rectangle holds it.
    if (box && *box == glm::ivec4(0, 0, width, height)) return std::nullopt;
    return box;
}

void GlRenderer::Impl::draw(Engine& engine, bool show) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuMs();
    stats = RenderStats{};
    if (!ready || lost || !ensureTargets()) return;
    syncSprites();

    // What the frame holds, first: drawing waits until it differs from what is shown.
    Camera* cam = Camera::main();
    const glm::mat4 view = cam ? cam->viewMatrix() : glm::mat4(1.0f);
    const glm::mat4 proj = cam ? cam->projectionMatrix() : glm::mat4(1.0f);
    gatherFrame(engine, view);
    if (show && sameAsShown(cam, view, proj)) {
        finishStats(t0, cpu0);
        return;
    }
    stats.drawn = true;
    std::optional<glm::ivec4> region;
    if (show) region = changedRegion(view, proj);

    // A full-canvas copy a frame costs a software driver more than the frame's own drawing.
    const bool inWindow = show && canvasKeepsFrame && fboSamples == 0 && !fboFiltered;
    const GLuint target = inWindow ? 0 : fboSamples > 0 ? msaaFbo : fboFiltered ? sceneFbo : fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    if (show && ++framesDrawn == 2) {
        warmUp();
        stats.drawCalls = 0;
        region.reset();  // its pixel must be covered
    }
    drawInto(target, cam, view, proj, region);
    stats.submitMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    resolve(show, inWindow, region);
    finishStats(t0, cpu0);
}

void GlRenderer::Impl::finishStats(std::chrono::steady_clock::time_point t0, double cpu0) {
    stats.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    stats.cpuMs = threadCpuMs() - cpu0;
}

void GlRenderer::Impl::gatherFrame(Engine& engine, const glm::mat4& view) {
    opaque.clear();
    translucent.clear();
    ghosts.clear();
    widgets.clear();
    for (GameObject* root : engine.roots()) collect(*root, view, false);
    // UI: by depth, then in hierarchy order (the walk above is pre-order).
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const Widget* a, const Widget* b) { return a->depth < b->depth; });
    uiData.clear();
    uiTextures.clear();
    for (const Widget* w : widgets) addWidget(*w, uiTextures);
    stats.opaqueInstances = static_cast<int>(opaque.size() + ghosts.size());
    stats.translucentInstances = static_cast<int>(translucent.size());
}

bool GlRenderer::Impl::sameAsShown(const Camera* cam, const glm::mat4& view,
                                   const glm::mat4& proj) {
    FrameKey& key = nextKey;
    frameKey(cam, view, proj, key);
    const bool steady = mustDraw || key.library != shownKey.library ||
                        key.backdrop != shownKey.backdrop || differs(key.steady, shownKey.steady);
    if (!steady && !differs(key.decor, shownKey.decor)) return true;
    std::swap(shownKey, key);
    mustDraw = false;
    stats.steadyChange = steady;
    return false;
}

// Only decorations moved: the rectangle they covered and now cover is all that changes.
std::optional<glm::ivec4> GlRenderer::Impl::changedRegion(const glm::mat4& view,
                                                          const glm::mat4& proj) {
    std::optional<glm::ivec4> region;
    const std::optional<glm::ivec4> box = decorBox(view, proj);
    if (!stats.steadyChange && box && shownDecorBox) {
        const glm::ivec4 a = *box, b = *shownDecorBox;
        region = glm::ivec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z),
                            std::max(a.w, b.w));
    }
    shownDecorBox = box;
    return region;
}

void GlRenderer::Impl::clearTarget(GLuint target, bool multisampled, glm::vec4 bg) {
    glDepthMask(GL_TRUE);
    if (copyBackdrop(target, multisampled, bg)) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glClearColor(bg.x, bg.y, bg.z, 1.0f);  // an opaque frame, or compositors show through
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void GlRenderer::Impl::drawScene(const Camera* cam, const glm::mat4& view, const glm::mat4& proj) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // everything is premultiplied
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (!cam) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    drawMeshes(opaque, true, view, proj);
    glDepthMask(GL_FALSE);
    drawMeshes(translucent, false, view, proj);
    // What may be hidden shows faintly where the scene covers it, then is drawn over that
    // wherever it is in front: last, so it never shows through itself.
    glDepthFunc(GL_GREATER);
    drawMeshes(ghosts, false, view, proj, 0.45f);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    drawMeshes(ghosts, true, view, proj);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

namespace {
void scissorTo(const glm::ivec4& box) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(box.x, box.y, std::max(0, box.z - box.x), std::max(0, box.w - box.y));
}
glm::ivec4 grown(const glm::ivec4& box, int by, int w, int h) {
    return glm::ivec4(std::max(0, box.x - by), std::max(0, box.y - by), std::min(w, box.z + by),
                      std::min(h, box.w + by));
}
glm::ivec4 overlap(const glm::ivec4& a, const glm::ivec4& b) {
    return glm::ivec4(std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z),
                      std::min(a.w, b.w));
}
bool empty(const glm::ivec4& box) {
    return box.z <= box.x || box.w <= box.y;
}
}  // namespace

std::optional<GlRenderer::Impl::FilterAreas> GlRenderer::Impl::filterAreas(
    const glm::mat4& view, const glm::mat4& proj, const std::optional<glm::ivec4>& work) const {
    // Only near the meshes can the filter change anything: elsewhere the frame is the backdrop.
    const std::optional<glm::ivec4> box = meshBox(view, proj, false, 1 + kFilterReach);
    if (!box) return std::nullopt;
    const glm::ivec4 all(0, 0, width, height);
    FilterAreas a;
    a.filter = overlap(*box, work ? *work : all);
    // What it reads is drawn afresh too, so a part redrawn matches the whole frame.
    a.scene = grown(a.filter, kFilterReach, width, height);
    if (empty(a.filter)) return std::nullopt;
    return a;
}

void GlRenderer::Impl::drawInto(GLuint target, const Camera* cam, const glm::mat4& view,
                                const glm::mat4& proj, const std::optional<glm::ivec4>& region) {
    glViewport(0, 0, width, height);
    if (region) scissorTo(*region);
    const glm::vec4 bg = cam ? cam->backgroundColor : glm::vec4(0, 0, 0, 1);
    if (target == sceneFbo && sceneFbo) {
        // The backdrop into the frame; the scene near its meshes into its own buffer, then
        // through the filter into the frame.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        clearTarget(fbo, false, bg);
        if (const std::optional<FilterAreas> areas =
                cam ? filterAreas(view, proj, region) : std::nullopt) {
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
            scissorTo(areas->scene);
            clearTarget(sceneFbo, false, bg);
            drawScene(cam, view, proj);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            scissorTo(areas->filter);
            filterScene();
        }
        if (region)
            scissorTo(*region);
        else
            glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        clearTarget(target, fboSamples > 0, bg);
        drawScene(cam, view, proj);
    }
    drawUi(uiData, uiTextures, region);
}

void GlRenderer::Impl::resolve(bool show, bool inWindow, const std::optional<glm::ivec4>& region) {
    if (inWindow) {
        glDisable(GL_SCISSOR_TEST);
        const glm::ivec4 box = region ? *region : glm::ivec4(0, 0, width, height);
        stats.changedX = box.x;
        stats.changedY = box.y;
        stats.changedW = box.z - box.x;
        stats.changedH = box.w - box.y;
        glFlush();
        return;
    }
    if (fboSamples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glDisable(GL_SCISSOR_TEST);
    if (show) {
        // A swapped window's buffer keeps nothing: all of it goes in.
        const glm::ivec4 box = (windowKeepsFrame || canvasKeepsFrame) && region
                                   ? *region
                                   : glm::ivec4(0, 0, width, height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(box.x, box.y, box.z, box.w, box.x, box.y, box.z, box.w,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        stats.changedX = box.x;
        stats.changedY = box.y;
        stats.changedW = box.z - box.x;
        stats.changedH = box.w - box.y;
    }
    // Hands the frame to the driver now. Offscreen, the window's swap does nothing, and a
    // software driver then piled every frame's commands up in memory.
    if (show) glFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image GlRenderer::capture() {
    auto& im = *impl_;
    Image img;
    if (!im.ready || im.lost) return img;
    {
        // Drawn again from the scene as it is: the frame shown may be one the scene has since
        // moved from by less than a pixel, and a picture taken must be exact.
        Engine* engine = Engine::currentOrNull();
        if (!engine) return img;
        const RenderStats shown = im.stats;
        im.draw(*engine, false);
        im.stats = shown;
    }
    if (!im.fbo) return img;
    img.width = im.fboW;
    img.height = im.fboH;
    std::vector<uint8_t> raw(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    // Mesa's software rasteriser (22.3) may read a renderbuffer back before it has finished
    // drawing into it: a picture then holds tiles of the frame before.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    img.rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * row],
                    &raw[static_cast<size_t>(img.height - 1 - y) * row], row);
    return img;
}

bool GlRenderer::screenshot(const std::string& path) {
    const Image img = capture();
    if (img.empty()) {
        log("SCREENSHOT: nothing drawn yet");
        return false;
    }
    return writePng(img, path);
}

bool writePng(const Image& img, const std::string& path) {
    if (img.empty() ||
        !stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        log("PNG: can't write " + path);
        return false;
    }
    return true;
}

}  // namespace engine::platform
