// The OpenGL renderer (3.3 core on the desktop, ES 3.0 on phones and the web): the 3D pass seen by
// Camera::main(), then the UI canvas on top. Meshes and widgets go in instanced batches, so a full
// board is a handful of draw calls. Needs a current GL context; no GL header leaks out of here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/image.h"
#include "engine/render.h"

namespace engine::platform {

// Writes a CPU picture as a PNG file; false (logged) when the file cannot be written.
bool writePng(const Image& img, const std::string& path);

struct RenderStats {
    int drawCalls = 0;
    int opaqueInstances = 0;
    int translucentInstances = 0;
    int widgets = 0;
    int glyphs = 0;
    double wallMs = 0.0;    // time spent inside render(), waits for the driver included
    double cpuMs = 0.0;     // CPU time of the calling thread inside render()
    double submitMs = 0.0;  // wall time walking the scene and issuing the draws, before the
                            // resolve (where a software rasteriser makes render() wait)
    // Whether render() drew: a frame that would show the same picture as the one on screen
    // is skipped, and then the window must not swap either.
    bool drawn = false;
    // Whether something moved that is not decorative (GameObject::decorative).
    bool steadyChange = false;
    // What of the window a drawn frame changed (pixels, bottom-left origin): all of it, unless
    // only decorations moved and the window keeps its frame (setWindowKeepsFrame).
    int changedX = 0, changedY = 0, changedW = 0, changedH = 0;
};

// How the 3D scene's edges are smoothed. Auto: multisampled on a GPU; on a software rasteriser,
// where every sample costs main-thread time, a filter over the scene finds and blends its edges.
enum class Smoothing { Auto, Off, Multisample, EdgeFilter };

struct RenderOptions {
    // A sprite drawn over the whole screen behind the 3D scene; empty: clear to the camera colour.
    std::string backgroundSprite;
    // Multisampling of the scene (0 or 1: off), clamped to what the GPU offers. -1 picks: 4 on a
    // GPU, none on a software rasteriser, where it would cost most of the frame. Either way the
    // frame is drawn into the renderer's own buffer, which keeps it: a frame where only
    // decorations moved redraws just their rectangle, and captures read it back.
    int msaaSamples = -1;
    // Multisample takes msaaSamples (4 when it picks); an explicit msaaSamples of 0 or 1 under
    // Auto turns smoothing off.
    Smoothing smoothing = Smoothing::Auto;
    // Towards the light, in view space (x right, y up, z away from the viewer), so the board
    // stays lit the same way however the camera circles it.
    glm::vec3 lightDirection{-0.35f, 0.75f, -0.55f};
    float ambient = 0.5f;
    // Where linked shader programs are kept for the next start; empty: compiled at each start.
    std::filesystem::path programCache;
};

enum class GlslDialect { Desktop330, Es300 };

// Whether a GL_RENDERER string names a CPU rasteriser (Mesa's llvmpipe, SwiftShader, ...).
bool isSoftwareRasteriser(std::string_view glRenderer);

class GlRenderer : public Renderer {
  public:
    GlRenderer();
    ~GlRenderer() override;

    // Starts baking the UI font's glyphs on another thread, so that they are ready when a GL
    // context is: call it before making one. init() waits for that bake, or bakes them itself.
    static void prepareFont();
    // Waits for a bake that prepareFont started: it must not outlive the font files it reads.
    static void finishFont();
    // Builds shaders, meshes and the glyph atlas in the current context; false (logged) when the
    // context can't run them. Sizes are the drawable's, in pixels.
    bool init(int drawableWidth, int drawableHeight, RenderOptions options = {});
    // Frees every GL object while the context is still current; render() then does nothing.
    void release();
    bool ready() const;
    // Makes every GL object again in the current context (programs, buffers, the glyph atlas,
    // the sprites' pictures, the frame's buffers); the scene is not touched, so the next frame
    // shows the same picture. `contextWasLost`: the old objects are gone with their context;
    // otherwise they are still there, and what the sprite library has freed is read from them.
    bool rebuild(bool contextWasLost);
    // The context is gone (a browser took it): nothing draws until rebuild().
    void contextLost();
    bool contextIsLost() const;

    // The window's drawable changed size (pixels).
    void setTargetSize(int width, int height);
    int targetWidth() const;
    int targetHeight() const;

    void setBackgroundSprite(std::string name);
    const std::string& backgroundSprite() const;
    void setMsaaSamples(int samples);
    // What multisampling the scene gets now (0: none).
    int msaaSamplesInUse() const;
    void setSmoothing(Smoothing s);
    // Whether the scene's edges go through the filter (a frame drawn since the choice).
    bool edgeFilterInUse() const;
    RenderOptions& options();

    // The window's buffer keeps what was copied into it from one frame to the next (the
    // platform shows it by copying it out, not by swapping): a frame where only decorations
    // moved then copies in just their rectangle.
    void setWindowKeepsFrame(bool keeps);
    // Whether a CPU rasteriser draws (see isSoftwareRasteriser).
    bool softwareRasteriser() const;

    void render(Engine& engine) override;
    // The next render() draws even if nothing changed: the window lost its picture (exposed,
    // shown again).
    void invalidate();
    // Writes the last frame as PNG (rows flipped to the file's top-down order).
    bool screenshot(const std::string& path) override;
    // The last frame, rows from the top. When drawing to the window, the current engine's scene
    // is drawn once more, offscreen, and read back.
    Image capture();
    const RenderStats& stats() const;

    // The #version line (and precision) this context's shaders get.
    static std::string shaderHeader(GlslDialect dialect);
    // Compiles and links every program in the given dialect in the current context, then frees
    // them; false with the compiler's message in `error`.
    static bool checkShaders(GlslDialect dialect, std::string* error);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
