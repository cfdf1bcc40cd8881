// The GL renderer's state, shared by its files: gl_renderer.cpp (the frame and its targets),
// gl_shaders.cpp, gl_meshes.cpp, gl_sprites.cpp and gl_ui.cpp. Private to the platform layer.
#pragma once

#include <chrono>
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/image.h"
#include "engine/object.h"
#include "engine/platform/atlas.h"
#include "engine/platform/gl_api.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/program_cache.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace engine::platform {

struct GlRenderer::Impl {
    static constexpr int kMeshKinds = 3;  // MeshRenderer::Mesh

    struct MeshGeometry {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
        bool cull = true;
    };

    // One instance of a mesh: model matrix, colour, texture rectangle, (offset, textured, -),
    // (edge faces, tone, rim, -).
    struct MeshInstance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 uvRect;
        glm::vec4 params;
        glm::vec4 look;
    };
    static_assert(sizeof(MeshInstance) == 32 * sizeof(float));
    static constexpr int kInstanceVec4s = 8;

    struct UiInstance {
        glm::vec4 a;  // centre, x axis
        glm::vec4 b;  // y axis, kind, fill
        glm::vec4 uvRect;
        glm::vec4 color;
        glm::vec2 fill;  // radial, unused
    };
    static_assert(sizeof(UiInstance) == 18 * sizeof(float));

    struct TextureRef {
        GLuint tex = 0;
        glm::vec4 uv{0, 0, 1, 1};
    };

    struct SpriteSlot {
        uint64_t version = 0;
        int w = 0, h = 0;
        bool inAtlas = false;
        int x = 0, y = 0;  // in the atlas, of the picture itself
        GLuint own = 0;    // its own texture when not in the atlas
    };

    bool ready = false;
    GlslDialect dialect = GlslDialect::Desktop330;
    RenderOptions opt;
    int width = 1, height = 1;
    RenderStats stats;

    // The shaders' builds, one for each path a pixel takes (see gl_shaders.cpp).
    struct MeshProgram {
        GLuint id = 0;
        GLint view = -1, proj = -1, light = -1, ambient = -1, ghost = -1;
        bool failed = false;
    };
    static constexpr int kMeshVariants = 3 * 8;  // edge * 8 + opaque * 4 + ghost * 2 + textured
    MeshProgram meshPrograms[kMeshVariants];
    struct UiProgram {
        GLuint id = 0;
        GLint canvasToNdc = -1;
    };
    static constexpr int kUiAny = 3, kUiVariants = 4;  // solid, sprite, glyph, any
    UiProgram uiPrograms[kUiVariants];
    // Linked programs kept between runs; off where the driver can't hand them back.
    ProgramCache programCache;
    std::string driverKey;  // vendor, renderer and version: a binary is only good for them
    static std::string uiDefines(int variant);
    static std::string meshDefines(int key);

    MeshGeometry meshes[kMeshKinds];
    GLuint meshInstanceVbo = 0;
    GLuint uiVao = 0, uiQuadVbo = 0, uiInstanceVbo = 0;
    GLuint whiteTex = 0;

    std::shared_ptr<const FontAtlas> font;
    GLuint glyphTex = 0;

    GLuint atlasTex = 0;
    glm::ivec2 atlasSize{0};
    std::map<std::string, SpriteSlot, std::less<>> slots;
    RectPacker packer;
    uint64_t seenLibrary = ~uint64_t{0};
    std::set<std::string, std::less<>> loggedMissing;

    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    GLuint fbo = 0, color = 0, depth = 0;
    int fboW = 0, fboH = 0, fboSamples = -1;
    // The edge filter's way: the scene into sceneTex (with `depth`), filtered into `fbo`, which
    // then needs no depth of its own; the UI goes on top there, unfiltered.
    GLuint sceneFbo = 0, sceneTex = 0;
    bool fboFiltered = false;
    GLuint filterProgram = 0, filterVao = 0;
    GLint filterTexel = -1;
    bool filterFailed = false;
    int loggedSmoothing = -1;  // what the log said last: 0 none, 1 filter, else the samples
    bool wantsFilter() const;
    bool linkFilterProgram();
    // The scene's rectangles for a frame through the filter: where it is drawn, and where the
    // filter writes (within `work`, or all of the target); none when nothing 3D is drawn.
    struct FilterAreas {
        glm::ivec4 scene, filter;
    };
    std::optional<FilterAreas> filterAreas(const glm::mat4& view, const glm::mat4& proj,
                                           const std::optional<glm::ivec4>& work) const;
    // How far the filter reads and writes from a pixel it changes (pixels).
    static constexpr int kFilterReach = 3;
    void drawScene(const Camera* cam, const glm::mat4& view, const glm::mat4& proj);
    void clearTarget(GLuint target, bool multisampled, glm::vec4 bg);
    void filterScene();

    // Per-frame scratch, kept to avoid reallocating.
    struct MeshItem {
        int mesh;
        GLuint tex;
        float viewDepth;
        MeshInstance inst;
        bool decor = false;  // under a decorative object
    };
    std::vector<MeshItem> opaque, translucent, ghosts;
    std::vector<MeshInstance> meshData;
    std::vector<const Widget*> widgets;
    std::vector<UiInstance> uiData;
    std::vector<GLuint> uiTextures;     // per instance: the sprite texture it needs, 0 for none
    std::vector<UiInstance> uiOrdered;  // uiData as the batches draw it
    // The UI's draw batches, kept between frames so that a drawn frame allocates nothing.
    struct UiBatch {
        int variant;
        GLuint tex;           // 0: any, for solid quads and glyphs
        size_t first, count;  // its quads in uiOrdered
        glm::vec4 box;        // min x, min y, max x, max y (canvas units)
    };
    std::vector<UiBatch> uiBatches;
    std::vector<size_t> uiBatchOf;  // per instance of uiData: its batch
    std::vector<GlyphQuad> glyphs;

    void freeAll();
    bool ensureTargets();
    bool ensureSceneTarget(bool filter, GLenum depthAttachment);
    int ensureMsaaTarget(int samples, GLenum depthFormat, GLenum depthAttachment);
    int wantedSamples() const;
    // Into our buffer, multisampled then resolved into `fbo`; copied to the window when `show`,
    // or drawn straight into a browser's canvas that keeps its frame.
    void draw(Engine& engine, bool show);
    void gatherFrame(Engine& engine, const glm::mat4& view);
    // Whether the frame would show what is shown; if not, its key becomes the shown one.
    bool sameAsShown(const Camera* cam, const glm::mat4& view, const glm::mat4& proj);
    // The rectangle to redraw, or none for all of it.
    std::optional<glm::ivec4> changedRegion(const glm::mat4& view, const glm::mat4& proj);
    void drawInto(GLuint target, const Camera* cam, const glm::mat4& view, const glm::mat4& proj,
                  const std::optional<glm::ivec4>& region);
    // The multisampled frame into `fbo`, then, when `show`, into the window: all of it, or only
    // `region` where the window keeps its frame; nothing to copy when drawn `inWindow`.
    void resolve(bool show, bool inWindow, const std::optional<glm::ivec4>& region);
    bool windowKeepsFrame = false;
    bool canvasKeepsFrame = false;  // the browser's canvas, drawn into directly
    void finishStats(std::chrono::steady_clock::time_point t0, double cpu0);
    void warmUp();
    int framesDrawn = 0;

    // False, logged, when a UI build fails; nullptr, logged once, for a mesh build that fails.
    bool linkUiProgram();
    const MeshProgram* meshProgramFor(int key);

    void makeMeshes();
    void collect(GameObject& o, const glm::mat4& view, bool decor);
    // `ghost` > 0 draws the items faintly, at that opacity and flat, for the see-through pass.
    void drawMeshes(std::vector<MeshItem>& items, bool opaquePass, const glm::mat4& view,
                    const glm::mat4& proj, float ghost = 0.0f);

    static GLuint makeTexture(GLenum internal, GLenum format, int w, int h, const void* data);
    // Brings the GPU's copies up to the sprite library: the atlas and sprites' own textures.
    void syncSprites();
    struct SpriteNowEntry {
        glm::ivec2 size;
        const Image* img;
        bool arriving;  // reserved: its place is kept, its pixels are still to come
        bool premultiplied = false;
    };
    using SpriteNow = std::map<std::string, SpriteNowEntry, std::less<>>;
    struct SpriteMove {
        std::string name;
        int fromX, fromY;
    };
    // Whether any sprite is still arriving.
    bool readSpriteLibrary(SpriteNow& now) const;
    void dropChangedSlots(const SpriteNow& now);
    void addNewSlots(const SpriteNow& now, std::vector<std::string>& fresh,
                     std::vector<PackRect>& rects);
    GLuint repackAtlas(SpriteNow& now, std::vector<std::string>& fresh,
                       std::vector<PackRect>& rects, std::vector<SpriteMove>& moves);
    void moveFreedPictures(GLuint oldAtlas, const std::vector<SpriteMove>& moves);
    size_t uploadChangedSprites(SpriteNow& now);
    static void trimHeap(size_t released, bool arriving);
    void uploadSprite(SpriteSlot& s, const Image& img, bool premultiplied = false);
    // Pictures the library no longer holds, read back from the GPU (premultiplied) before its
    // objects are made again; the next sprite sync uploads them.
    struct KeptPicture {
        Image picture;
        uint64_t version = 0;
    };
    std::map<std::string, KeptPicture, std::less<>> keptPictures;
    void keepPictures();
#ifdef __EMSCRIPTEN__
    // A browser may take the context, and every picture on the GPU with it, at any moment,
    // with nothing left to read back: the library keeps its copies there.
    static constexpr bool releasesPixels = false;
#else
    static constexpr bool releasesPixels = true;
#endif
    bool lost = false;  // the context is gone: nothing draws until a rebuild
    const TextureRef* sprite(const std::string& name, bool logMissing, TextureRef& scratch);
    // A sprite as a mesh wears it: its own mipmapped copy (see gl_sprites.cpp).
    const TextureRef* meshSprite(const std::string& name, TextureRef& scratch);
    struct MipCopy {
        GLuint tex = 0;
        uint64_t version = 0;
        int w = 0, h = 0;
    };
    std::map<std::string, MipCopy, std::less<>> mipCopies;

    void makeUiQuad();
    void loadFont();
    // With a region, only the quads that reach it (in window pixels, y up) are drawn.
    void batchUi(const std::vector<UiInstance>& inst, const std::vector<GLuint>& tex,
                 const glm::vec4& clip, float ppu);
    void drawUi(const std::vector<UiInstance>& inst, const std::vector<GLuint>& tex,
                const std::optional<glm::ivec4>& region = std::nullopt);
    void addWidget(const Widget& w, std::vector<GLuint>& tex);
    void addSliced(const Sprite& sp, const glm::mat4& m, const UiInstance& whole,
                   glm::vec2 picturePixels, GLuint texture, std::vector<GLuint>& tex);
    void drawBackground();
    // The backdrop drawn once into a texture of the target's size, redrawn only when its
    // sprite, the clear colour or the size changes; each frame copies it in, which also
    // stands for the colour clear.
    struct BackdropCache {
        std::string name;
        uint64_t version = 0;
        int w = 0, h = 0;
        glm::vec4 clear{0.0f};
        GLuint tex = 0, fbo = 0;
    } backdropCache;
    // False when there is no backdrop to copy: the caller clears to the camera's colour.
    bool copyBackdrop(GLuint target, bool multisampled, glm::vec4 clear);

    // What the shown frame drew, flattened, with the decorative meshes apart from the rest;
    // the next frame's is built beside it and compared.
    struct FrameKey {
        std::vector<float> steady, decor;
        uint64_t library = 0;
        std::string backdrop;
    };
    FrameKey shownKey, nextKey;
    // Where on the target the decorative meshes of the shown frame lie (pixels: x0, y0, x1, y1).
    std::optional<glm::ivec4> shownDecorBox;
    std::optional<glm::ivec4> decorBox(const glm::mat4& view, const glm::mat4& proj) const;
    // Where the meshes (only the decorative ones with `decorOnly`) lie on the target, `margin`
    // pixels wider: none when there are none, all of it when one reaches behind the eye.
    std::optional<glm::ivec4> meshBox(const glm::mat4& view, const glm::mat4& proj, bool decorOnly,
                                      int margin) const;
    bool mustDraw = true;
    void frameKey(const Camera* cam, const glm::mat4& view, const glm::mat4& proj,
                  FrameKey& into) const;
    float canvasPpu() const {
        return canvasPixelsPerUnit(static_cast<float>(width), static_cast<float>(height));
    }

    bool software = false;  // a CPU rasteriser: every pixel costs main-thread time
    int maxSamples = 0;
    bool multisampleBroken = false;
};

}  // namespace engine::platform
