#include "engine/platform/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <mutex>
#include <set>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform/atlas.h"
#include "engine/render.h"
#include "engine/sprites.h"
#include "engine/time.h"
#include "engine/ui.h"

#define STBIW_STATIC
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace engine::platform {

namespace {

// ---------------------------------------------------------------- shaders

// Bodies are shared by GLSL 3.30 core and GLSL ES 3.00; only the header differs.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUvRect;
layout(location = 9) in vec4 iParams;
uniform mat4 uView;
uniform mat4 uProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vUvRect;
out vec4 vParams;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    mat3 normalMatrix = mat3(uView) * transpose(inverse(mat3(model)));
    vNormal = normalMatrix * aNormal;
    vUv = aUv;
    vColor = iColor;
    vUvRect = iUvRect;
    vParams = iParams;
    gl_Position = uProj * (uView * (model * vec4(aPos, 1.0)));
}
)";

const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vUvRect;
in vec4 vParams;
uniform sampler2D uTex;
uniform vec3 uLight;
uniform float uAmbient;
uniform int uEdgeMode;   // 0 none, 1 bevelled solid, 2 outlined glass
uniform int uOpaque;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float light = uAmbient + (1.0 - uAmbient) * max(dot(n, uLight), 0.0);
    vec3 rgb = vColor.rgb;
    float alpha = vColor.a;
    if (vParams.z > 0.5) {
        vec2 uv = fract(vUv + vParams.xy);
        vec4 t = texture(uTex, vUvRect.xy + vec2(uv.x, 1.0 - uv.y) * vUvRect.zw);
        rgb *= t.rgb / max(t.a, 0.0001);
        alpha *= t.a;
    }
    if (uOpaque == 1) alpha = 1.0;
    float e = min(min(vUv.x, 1.0 - vUv.x), min(vUv.y, 1.0 - vUv.y));
    float aa = fwidth(e);
    vec3 lit = rgb * light;
    if (uEdgeMode == 1) {
        // A dark rim with a bright bevel inside keeps touching cubes of one colour apart.
        float rim = 1.0 - smoothstep(0.03, 0.03 + aa + 0.015, e);
        float bevel = smoothstep(0.045, 0.075, e) * (1.0 - smoothstep(0.075, 0.12, e));
        lit = lit * (1.0 - 0.5 * rim) + rgb * 0.12 * bevel;
    } else if (uEdgeMode == 2) {
        float line = 1.0 - smoothstep(0.0, 0.015 + aa, e);
        lit = mix(lit, mix(rgb, vec3(1.0), 0.5), line);
        alpha = mix(alpha, max(alpha, 0.5), line);
    }
    fragColor = vec4(lit * alpha, alpha);
}
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iA;      // centre.xy, x axis.xy (canvas units)
layout(location = 2) in vec4 iB;      // y axis.xy, kind, fill amount
layout(location = 3) in vec4 iUvRect; // u0, v0, du, dv (v from the top)
layout(location = 4) in vec4 iColor;
layout(location = 5) in vec2 iFill;   // radial
uniform vec2 uCanvasToNdc;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out float vKind;
out float vFill;
out float vRadial;
void main() {
    vec2 p = iA.xy + aCorner.x * iA.zw + aCorner.y * iB.xy;
    vLocal = aCorner + 0.5;
    vUv = iUvRect.xy + vec2(vLocal.x, 1.0 - vLocal.y) * iUvRect.zw;
    vColor = iColor;
    vKind = iB.z;
    vFill = iB.w;
    vRadial = iFill.x;
    gl_Position = vec4(p * uCanvasToNdc, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in float vKind;
in float vFill;
in float vRadial;
uniform sampler2D uSprite;
uniform sampler2D uGlyphs;
out vec4 fragColor;
void main() {
    if (vFill < 1.0) {
        if (vRadial > 0.5) {
            // Clockwise from twelve o'clock.
            vec2 d = vLocal - 0.5;
            float turn = atan(d.x, d.y) / 6.2831853;
            if (turn < 0.0) turn += 1.0;
            if (turn > vFill) discard;
        } else if (vLocal.x > vFill) {
            discard;
        }
    }
    vec4 tint = vec4(vColor.rgb * vColor.a, vColor.a);
    if (vKind > 1.5) {
        fragColor = tint * texture(uGlyphs, vUv).r;
    } else if (vKind > 0.5) {
        fragColor = texture(uSprite, vUv) * tint;
    } else {
        fragColor = tint;
    }
}
)";

GLuint compileShader(GLenum stage, const std::string& src, std::string* error) {
    GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
        if (error) *error = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint linkProgram(GlslDialect d, const char* vs, const char* fs, std::string* error) {
    const std::string header = GlRenderer::shaderHeader(d);
    GLuint v = compileShader(GL_VERTEX_SHADER, header + vs, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, header + fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetProgramInfoLog(p, sizeof buf - 1, nullptr, buf);
        if (error) *error = buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// ---------------------------------------------------------------- meshes

struct Vertex {
    glm::vec3 pos, normal;
    glm::vec2 uv;
};

// GL keeps triangles that turn counter-clockwise on screen; in our left-handed world that is a
// triangle whose plain cross product points into the mesh.
void addTriangle(std::vector<Vertex>& out, Vertex a, Vertex b, Vertex c, glm::vec3 outward) {
    if (glm::dot(glm::cross(b.pos - a.pos, c.pos - a.pos), outward) > 0.0f) std::swap(b, c);
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

std::vector<Vertex> cubeVertices() {
    std::vector<Vertex> v;
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(-n.z, 0, n.x);
        const glm::vec3 w = glm::cross(n, u);
        auto corner = [&](float a, float b) {
            return Vertex{n * 0.5f + u * (a - 0.5f) + w * (b - 0.5f), n, {a, b}};
        };
        addTriangle(v, corner(0, 0), corner(1, 0), corner(1, 1), n);
        addTriangle(v, corner(0, 0), corner(1, 1), corner(0, 1), n);
    }
    return v;
}

std::vector<Vertex> sphereVertices() {
    std::vector<Vertex> v;
    const int rings = 16, segments = 24;
    auto at = [&](int r, int s) {
        const float theta = glm::pi<float>() * static_cast<float>(r) / rings;
        const float phi = 2.0f * glm::pi<float>() * static_cast<float>(s) / segments;
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                          std::sin(theta) * std::sin(phi));
        return Vertex{
            n * 0.5f, n, {static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings}};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Vertex a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            const glm::vec3 out = glm::normalize(a.pos + b.pos + c.pos + d.pos);
            if (r > 0) addTriangle(v, a, b, d, out);
            if (r + 1 < rings) addTriangle(v, b, c, d, out);
        }
    return v;
}

std::vector<Vertex> quadVertices() {
    // Faces -Z, towards a camera looking along +Z.
    const glm::vec3 n(0, 0, -1);
    auto corner = [&](float a, float b) { return Vertex{{a - 0.5f, b - 0.5f, 0.0f}, n, {a, b}}; };
    std::vector<Vertex> v;
    addTriangle(v, corner(0, 0), corner(1, 0), corner(1, 1), n);
    addTriangle(v, corner(0, 0), corner(1, 1), corner(0, 1), n);
    return v;
}

constexpr int kMeshKinds = 3;  // MeshRenderer::Mesh

struct MeshGeometry {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
    bool cull = true;
};

// One instance of a mesh: model matrix, colour, texture rectangle, (offset, textured, -).
struct MeshInstance {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 uvRect;
    glm::vec4 params;
};
static_assert(sizeof(MeshInstance) == 28 * sizeof(float));

struct UiInstance {
    glm::vec4 a;  // centre, x axis
    glm::vec4 b;  // y axis, kind, fill
    glm::vec4 uvRect;
    glm::vec4 color;
    glm::vec2 fill;  // radial, unused
};
static_assert(sizeof(UiInstance) == 18 * sizeof(float));

enum UiKind { kSolid = 0, kSprite = 1, kGlyph = 2 };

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

// As small as holds the sprites: a software driver keeps a copy of it, or more.
constexpr int kAtlasStartSize = 1024;
constexpr int kAtlasLargest = 2048;
constexpr int kAtlasMaxSprite = 512;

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

GLuint makeTexture(GLenum internal, GLenum format, int w, int h, const void* data) {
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

// The glyph atlas is the same for every renderer of the process; it is baked once, on a worker
// thread when prepareFont() ran early enough to overlap with the GL context's creation.
struct FontBakery {
    std::mutex m;
    std::string forFiles;
    std::shared_future<std::shared_ptr<const FontAtlas>> atlas;

    static std::string key(const FontFiles& f) { return f.regular + '\n' + f.bold; }
    void start(std::launch how) {
        const FontFiles files = fontFiles();
        std::lock_guard lock(m);
        if (atlas.valid() && forFiles == key(files)) return;
        forFiles = key(files);
        atlas = std::async(how, [files] {
                    auto a = std::make_shared<FontAtlas>();
                    a->bake(files);
                    return std::shared_ptr<const FontAtlas>(std::move(a));
                }).share();
    }
    std::shared_ptr<const FontAtlas> get() {
        start(std::launch::deferred);  // no-op when already started for these files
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

bool isSoftwareRasteriser(std::string_view glRenderer) {
    std::string r(glRenderer);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
        if (r.find(cpu) != std::string::npos) return true;
    return false;
}

void GlRenderer::prepareFont() {
    fontBakery().start(std::launch::async);
}

// ---------------------------------------------------------------- state

struct GlRenderer::Impl {
    bool ready = false;
    GlslDialect dialect = GlslDialect::Desktop330;
    RenderOptions opt;
    int width = 1, height = 1;
    RenderStats stats;

    GLuint meshProgram = 0, uiProgram = 0;
    GLint uView = -1, uProj = -1, uLight = -1, uAmbient = -1, uEdgeMode = -1, uOpaque = -1,
          uMeshTex = -1;
    GLint uCanvasToNdc = -1, uSprite = -1, uGlyphs = -1;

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

    // Per-frame scratch, kept to avoid reallocating.
    struct MeshItem {
        int mesh;
        GLuint tex;
        float viewDepth;
        MeshInstance inst;
    };
    std::vector<MeshItem> opaque, translucent;
    std::vector<MeshInstance> meshData;
    std::vector<const Widget*> widgets;
    std::vector<UiInstance> uiData;
    std::vector<GLuint> uiTextures;  // per instance: the sprite texture it needs, 0 for none
    std::vector<GlyphQuad> glyphs;

    void freeAll();
    bool ensureTargets();
    void syncSprites();
    void uploadSprite(SpriteSlot& s, const Image& img);
    const TextureRef* sprite(const std::string& name, bool logMissing, TextureRef& scratch);
    void collect(GameObject& o, const glm::mat4& view);
    void drawMeshes(std::vector<MeshItem>& items, bool opaquePass, const glm::mat4& view,
                    const glm::mat4& proj);
    void drawUi(const std::vector<UiInstance>& inst, const std::vector<GLuint>& tex);
    void addWidget(const Widget& w, std::vector<GLuint>& tex);
    void addSliced(const Sprite& sp, const glm::mat4& m, const UiInstance& whole,
                   glm::vec2 picturePixels, GLuint texture, std::vector<GLuint>& tex);
    void drawBackground();
    // Into the window's framebuffer (`direct`), or into ours: multisampled, then resolved into
    // `fbo`, and copied to the window when `show`.
    void draw(Engine& engine, bool direct, bool show);
    int wantedSamples() const;
    float canvasPpu() const {
        return canvasPixelsPerUnit(static_cast<float>(width), static_cast<float>(height));
    }
    void warmUp();
    int framesDrawn = 0;
    bool ensureMeshProgram();
    bool meshProgramFailed = false;

    bool software = false;  // a CPU rasteriser: every pixel costs main-thread time
    int maxSamples = 0;
    bool multisampleBroken = false;
    bool lastFrameDirect = false;
};

void GlRenderer::Impl::freeAll() {
    auto delProgram = [](GLuint& p) {
        if (p) glDeleteProgram(p);
        p = 0;
    };
    auto delBuffer = [](GLuint& b) {
        if (b) glDeleteBuffers(1, &b);
        b = 0;
    };
    auto delVao = [](GLuint& a) {
        if (a) glDeleteVertexArrays(1, &a);
        a = 0;
    };
    auto delTex = [](GLuint& t) {
        if (t) glDeleteTextures(1, &t);
        t = 0;
    };
    auto delRb = [](GLuint& r) {
        if (r) glDeleteRenderbuffers(1, &r);
        r = 0;
    };
    auto delFbo = [](GLuint& f) {
        if (f) glDeleteFramebuffers(1, &f);
        f = 0;
    };
    delProgram(meshProgram);
    delProgram(uiProgram);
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
    seenLibrary = ~uint64_t{0};
    delFbo(msaaFbo);
    delRb(msaaColor);
    delRb(msaaDepth);
    delFbo(fbo);
    delRb(color);
    delRb(depth);
    fboW = fboH = 0;
    fboSamples = -1;
    framesDrawn = 0;
    meshProgramFailed = false;
    ready = false;
}

int GlRenderer::Impl::wantedSamples() const {
    const int asked = opt.msaaSamples < 0 ? (software ? 0 : 4) : opt.msaaSamples;
    const int samples = std::clamp(asked, 0, maxSamples);
    return samples <= 1 || multisampleBroken ? 0 : samples;
}

bool GlRenderer::Impl::ensureTargets() {
    int samples = wantedSamples();
    if (fbo && fboW == width && fboH == height && fboSamples == samples) return true;

    auto makeRb = [](GLuint& rb, int s, GLenum format, int w, int h) {
        if (!rb) glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (s > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    };
    if (!fbo) glGenFramebuffers(1, &fbo);
    makeRb(color, 0, GL_RGBA8, width, height);
    makeRb(depth, 0, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log("RENDER: can't make the frame buffer");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    if (samples > 0) {
        if (!msaaFbo) glGenFramebuffers(1, &msaaFbo);
        makeRb(msaaColor, samples, GL_RGBA8, width, height);
        makeRb(msaaDepth, samples, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  msaaDepth);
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
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fboW = width;
    fboH = height;
    fboSamples = samples;
    return true;
}

void GlRenderer::Impl::uploadSprite(SpriteSlot& s, const Image& img) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (img.empty()) return;
    if (s.inAtlas) {
        const auto padded = premultipliedPadded(img, 1);
        glBindTexture(GL_TEXTURE_2D, atlasTex);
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

    std::map<std::string, const Image*, std::less<>> now;
    for (const std::string& name : spriteNames())
        if (const Image* img = findSprite(name)) now[name] = img;
    auto fitsAtlas = [](const Image& i) {
        return !i.empty() && i.width <= kAtlasMaxSprite && i.height <= kAtlasMaxSprite;
    };

    // Gone or resized: its atlas area stays unused until the next full repack.
    for (auto it = slots.begin(); it != slots.end();) {
        auto n = now.find(it->first);
        if (n == now.end() || n->second->width != it->second.w ||
            n->second->height != it->second.h) {
            if (it->second.own) glDeleteTextures(1, &it->second.own);
            it = slots.erase(it);
        } else {
            ++it;
        }
    }

    // New sprites go around the ones already in the atlas; only when they don't fit is the
    // whole atlas packed and uploaded again.
    std::vector<std::string> fresh;
    std::vector<PackRect> rects;
    for (const auto& [name, img] : now) {
        if (slots.count(name)) continue;
        SpriteSlot& s = slots[name];
        s.w = img->width;
        s.h = img->height;
        if (!fitsAtlas(*img)) continue;  // uploaded below, as its own texture
        fresh.push_back(name);
        rects.push_back({img->width + 4, img->height + 4});
    }
    if (!rects.empty() && (!atlasTex || !packer.add(rects))) {
        // Everything again, into the smallest atlas that holds it all. Each sprite's padding
        // is uploaded with it, so the texture never needs clearing.
        fresh.clear();
        rects.clear();
        for (auto& [name, s] : slots) {
            if (!fitsAtlas(*now[name])) continue;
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
        if (size != atlasSize || !atlasTex) {
            if (atlasTex) glDeleteTextures(1, &atlasTex);
            atlasSize = size;
            atlasTex = makeTexture(GL_RGBA8, GL_RGBA, size.x, size.y, nullptr);
        }
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        SpriteSlot& s = slots[fresh[i]];
        s.inAtlas = rects[i].packed;  // what doesn't fit gets a texture of its own
        s.x = s.inAtlas ? rects[i].x + 2 : 0;
        s.y = s.inAtlas ? rects[i].y + 2 : 0;
        s.version = 0;
    }

    for (auto& [name, s] : slots) {
        const uint64_t v = spriteVersion(name);
        if (s.version == v) continue;
        s.version = v;
        uploadSprite(s, *now[name]);
    }
}

// The texture and rectangle of a sprite; nullptr for an unknown or empty one.
const TextureRef* GlRenderer::Impl::sprite(const std::string& name, bool logMissing,
                                           TextureRef& out) {
    auto it = slots.find(name);
    if (it == slots.end()) {
        if (logMissing && !findSprite(name) && loggedMissing.insert(name).second)
            log("SPRITE: unknown sprite \"" + name + "\", drawn as a plain rectangle");
        return nullptr;
    }
    const SpriteSlot& s = it->second;
    if (s.w <= 0 || s.h <= 0) return nullptr;
    if (s.inAtlas) {
        out.tex = atlasTex;
        out.uv = glm::vec4(s.x, s.y, s.w, s.h) / glm::vec4(atlasSize, atlasSize);
    } else {
        out.tex = s.own;
        out.uv = glm::vec4(0, 0, 1, 1);
    }
    return &out;
}

void GlRenderer::Impl::collect(GameObject& o, const glm::mat4& view) {
    if (!o.activeSelf() || o.destroyPending()) return;
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* w = dynamic_cast<const Widget*>(c.get())) {
            widgets.push_back(w);
            continue;
        }
        auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
        if (!mr || o.layer == kUiLayer) continue;
        const Material& m = mr->currentMaterial();
        MeshItem item;
        item.mesh = std::clamp(static_cast<int>(mr->mesh), 0, kMeshKinds - 1);
        item.tex = whiteTex;
        item.inst.model = o.transform().localToWorld();
        item.inst.color = m.color;
        item.inst.uvRect = glm::vec4(0, 0, 1, 1);
        item.inst.params = glm::vec4(m.textureOffset, 0, 0);
        TextureRef scratch;
        if (!m.texture.empty())
            if (const TextureRef* t = sprite(m.texture, true, scratch)) {
                item.tex = t->tex;
                item.inst.uvRect = t->uv;
                item.inst.params.z = 1.0f;
            }
        item.viewDepth = (view * item.inst.model[3]).z;
        const bool glass = mr->translucent || m.color.w < 1.0f;
        (glass ? translucent : opaque).push_back(item);
    }
    for (GameObject* ch : o.children()) collect(*ch, view);
}

bool GlRenderer::Impl::ensureMeshProgram() {
    if (meshProgram || meshProgramFailed) return meshProgram != 0;
    std::string error;
    meshProgram = linkProgram(dialect, kMeshVertex, kMeshFragment, &error);
    if (!meshProgram) {
        log("RENDER: shaders failed, the scene won't draw: " + error);
        meshProgramFailed = true;
        return false;
    }
    uView = glGetUniformLocation(meshProgram, "uView");
    uProj = glGetUniformLocation(meshProgram, "uProj");
    uLight = glGetUniformLocation(meshProgram, "uLight");
    uAmbient = glGetUniformLocation(meshProgram, "uAmbient");
    uEdgeMode = glGetUniformLocation(meshProgram, "uEdgeMode");
    uOpaque = glGetUniformLocation(meshProgram, "uOpaque");
    uMeshTex = glGetUniformLocation(meshProgram, "uTex");
    glUseProgram(meshProgram);
    glUniform1i(uMeshTex, 0);
    return true;
}

void GlRenderer::Impl::drawMeshes(std::vector<MeshItem>& items, bool opaquePass,
                                  const glm::mat4& view, const glm::mat4& proj) {
    if (items.empty() || !ensureMeshProgram()) return;
    if (opaquePass) {
        std::stable_sort(items.begin(), items.end(), [](const MeshItem& a, const MeshItem& b) {
            return a.mesh != b.mesh ? a.mesh < b.mesh : a.tex < b.tex;
        });
    } else {
        std::stable_sort(items.begin(), items.end(), [](const MeshItem& a, const MeshItem& b) {
            return a.viewDepth > b.viewDepth;
        });
    }
    meshData.clear();
    for (const auto& it : items) meshData.push_back(it.inst);
    glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshData.size() * sizeof(MeshInstance)),
                 meshData.data(), GL_STREAM_DRAW);

    glUseProgram(meshProgram);
    glUniformMatrix4fv(uView, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(uProj, 1, GL_FALSE, glm::value_ptr(proj));
    glUniform3fv(uLight, 1, glm::value_ptr(glm::normalize(opt.lightDirection)));
    glUniform1f(uAmbient, opt.ambient);
    glUniform1i(uOpaque, opaquePass ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);

    size_t start = 0;
    while (start < items.size()) {
        size_t end = start + 1;
        while (end < items.size() && items[end].mesh == items[start].mesh &&
               items[end].tex == items[start].tex)
            ++end;
        const MeshGeometry& g = meshes[items[start].mesh];
        const bool cube = items[start].mesh == static_cast<int>(MeshRenderer::Mesh::Cube);
        glUniform1i(uEdgeMode, cube ? (opaquePass ? 1 : 2) : 0);
        if (g.cull)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, items[start].tex);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
        const auto base = static_cast<uintptr_t>(start * sizeof(MeshInstance));
        for (int k = 0; k < 7; ++k)
            glVertexAttribPointer(
                static_cast<GLuint>(3 + k), 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                reinterpret_cast<const void*>(base + static_cast<uintptr_t>(k) * 16));
        glDrawArraysInstanced(GL_TRIANGLES, 0, g.count, static_cast<GLsizei>(end - start));
        ++stats.drawCalls;
        start = end;
    }
    glBindVertexArray(0);
}

// Nine quads: corners at their own size, edges stretched one way, the middle both ways.
void GlRenderer::Impl::addSliced(const Sprite& sp, const glm::mat4& m, const UiInstance& whole,
                                 glm::vec2 picturePixels, GLuint texture,
                                 std::vector<GLuint>& tex) {
    const glm::vec2 half(sp.width * 0.5f, sp.height * 0.5f);
    const float scale = std::max(sp.sliceScale, 1e-6f);
    // On canvas, at most half the widget each way; in the picture, at most half of it.
    const glm::vec2 border = glm::min(glm::vec2(sp.sliceBorder * scale), half);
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
            if (w <= 0.0f || h <= 0.0f) continue;
            const glm::vec2 c((xs[i] + xs[i + 1]) * 0.5f, (ys[j] + ys[j + 1]) * 0.5f);
            UiInstance q = whole;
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
        font->layout(label->text, label->fontSize, label->bold, label->align, w.width,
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

void GlRenderer::Impl::drawUi(const std::vector<UiInstance>& inst, const std::vector<GLuint>& tex) {
    if (inst.empty()) return;
    glUseProgram(uiProgram);
    const float ppu = canvasPpu();
    glUniform2f(uCanvasToNdc, 2.0f * ppu / static_cast<float>(width),
                2.0f * ppu / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphTex ? glyphTex : whiteTex);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, uiInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inst.size() * sizeof(UiInstance)),
                 inst.data(), GL_STREAM_DRAW);
    glBindVertexArray(uiVao);
    // Solid quads and glyphs don't care which sprite texture is bound, so only a change of
    // sprite texture starts a new batch.
    size_t start = 0;
    while (start < inst.size()) {
        GLuint batchTex = tex[start];
        size_t end = start + 1;
        for (; end < inst.size(); ++end) {
            if (tex[end] == 0 || tex[end] == batchTex) continue;
            if (batchTex == 0) {
                batchTex = tex[end];
                continue;
            }
            break;
        }
        glBindTexture(GL_TEXTURE_2D, batchTex ? batchTex : whiteTex);
        const auto base = static_cast<uintptr_t>(start * sizeof(UiInstance));
        for (int k = 0; k < 5; ++k)
            glVertexAttribPointer(
                static_cast<GLuint>(1 + k), k == 4 ? 2 : 4, GL_FLOAT, GL_FALSE, sizeof(UiInstance),
                reinterpret_cast<const void*>(base + static_cast<uintptr_t>(k) * 16));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(end - start));
        ++stats.drawCalls;
        start = end;
    }
    glBindVertexArray(0);
}

void GlRenderer::Impl::drawBackground() {
    // The renderer's own option wins; otherwise the scene's backdrop.
    const std::string name =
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

// ---------------------------------------------------------------- the renderer

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;  // GL objects go with release(), while a context exists

std::string GlRenderer::shaderHeader(GlslDialect d) {
    return d == GlslDialect::Es300
               ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               : "#version 330 core\n";
}

bool GlRenderer::checkShaders(GlslDialect d, std::string* error) {
    const std::pair<const char*, const char*> programs[] = {{kMeshVertex, kMeshFragment},
                                                            {kUiVertex, kUiFragment}};
    for (const auto& [vs, fs] : programs) {
        GLuint p = linkProgram(d, vs, fs, error);
        if (!p) return false;
        glDeleteProgram(p);
    }
    return true;
}

bool GlRenderer::init(int w, int h, RenderOptions options) {
    auto& im = *impl_;
    if (im.ready) release();
    im.opt = std::move(options);
    im.width = std::max(1, w);
    im.height = std::max(1, h);
    im.dialect = epoxy_is_desktop_gl() ? GlslDialect::Desktop330 : GlslDialect::Es300;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    setGraphicsDevice(renderer ? renderer : "unknown", 0);
    im.software = isSoftwareRasteriser(renderer ? renderer : "");
    glGetIntegerv(GL_MAX_SAMPLES, &im.maxSamples);
    im.multisampleBroken = false;
    log(std::string("RENDER: ") + (renderer ? renderer : "?") + ", " + (version ? version : "?"));

    // The mesh program waits for the first mesh: the splash draws none, so it is shown sooner.
    std::string error;
    im.uiProgram = linkProgram(im.dialect, kUiVertex, kUiFragment, &error);
    if (!im.uiProgram) {
        log("RENDER: shaders failed: " + error);
        im.freeAll();
        return false;
    }
    im.uCanvasToNdc = glGetUniformLocation(im.uiProgram, "uCanvasToNdc");
    im.uSprite = glGetUniformLocation(im.uiProgram, "uSprite");
    im.uGlyphs = glGetUniformLocation(im.uiProgram, "uGlyphs");
    glUseProgram(im.uiProgram);
    glUniform1i(im.uSprite, 0);
    glUniform1i(im.uGlyphs, 1);
    glUseProgram(0);

    glGenBuffers(1, &im.meshInstanceVbo);
    const std::vector<Vertex> geometry[kMeshKinds] = {cubeVertices(), quadVertices(),
                                                      sphereVertices()};
    static_assert(static_cast<int>(MeshRenderer::Mesh::Cube) == 0 &&
                  static_cast<int>(MeshRenderer::Mesh::Quad) == 1 &&
                  static_cast<int>(MeshRenderer::Mesh::Sphere) == 2);
    for (int k = 0; k < kMeshKinds; ++k) {
        MeshGeometry& g = im.meshes[k];
        g.count = static_cast<GLsizei>(geometry[k].size());
        g.cull = k != static_cast<int>(MeshRenderer::Mesh::Quad);  // quads are seen from both sides
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry[k].size() * sizeof(Vertex)),
                     geometry[k].data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        glBindBuffer(GL_ARRAY_BUFFER, im.meshInstanceVbo);
        for (GLuint a = 3; a < 10; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(
                a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                reinterpret_cast<const void*>(static_cast<uintptr_t>(a - 3) * 16));
            glVertexAttribDivisor(a, 1);
        }
    }

    const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                               -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenVertexArrays(1, &im.uiVao);
    glBindVertexArray(im.uiVao);
    glGenBuffers(1, &im.uiQuadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, im.uiQuadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &im.uiInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, im.uiInstanceVbo);
    for (GLuint a = 1; a < 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, a == 5 ? 2 : 4, GL_FLOAT, GL_FALSE, sizeof(UiInstance),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(a - 1) * 16));
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    im.whiteTex = makeTexture(GL_RGBA8, GL_RGBA, 1, 1, white);
    im.font = fontBakery().get();
    if (im.font->ready())
        im.glyphTex = makeTexture(GL_R8, GL_RED, im.font->width(), im.font->height(),
                                  im.font->pixels().data());

    im.ready = true;
    return true;
}

void GlRenderer::release() {
    if (impl_->ready || impl_->meshProgram) impl_->freeAll();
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
                 MeshInstance{model, glm::vec4(1.0f), glm::vec4(0, 0, 1, 1), glm::vec4(0)}};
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
    im.lastFrameDirect = im.wantedSamples() == 0;
    im.draw(engine, im.lastFrameDirect, true);
}

void GlRenderer::Impl::draw(Engine& engine, bool direct, bool show) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuMs();
    auto& im = *this;
    im.stats = RenderStats{};
    if (!im.ready || (!direct && !im.ensureTargets())) return;
    im.syncSprites();

    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : im.fboSamples > 0 ? im.msaaFbo : im.fbo);
    if (show && ++im.framesDrawn == 2) {
        im.warmUp();
        im.stats.drawCalls = 0;
    }
    glViewport(0, 0, im.width, im.height);
    Camera* cam = Camera::main();
    const glm::vec4 bg = cam ? cam->backgroundColor : glm::vec4(0, 0, 0, 1);
    glClearColor(bg.x, bg.y, bg.z, 1.0f);  // an opaque frame, or compositors show through
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // everything is premultiplied
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    im.drawBackground();

    im.opaque.clear();
    im.translucent.clear();
    im.widgets.clear();
    const glm::mat4 view = cam ? cam->viewMatrix() : glm::mat4(1.0f);
    for (GameObject* root : engine.roots()) im.collect(*root, view);
    if (cam) {
        const glm::mat4 proj = cam->projectionMatrix();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDepthMask(GL_TRUE);
        im.drawMeshes(im.opaque, true, view, proj);
        glDepthMask(GL_FALSE);
        im.drawMeshes(im.translucent, false, view, proj);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        im.stats.opaqueInstances = static_cast<int>(im.opaque.size());
        im.stats.translucentInstances = static_cast<int>(im.translucent.size());
    }

    // UI: by depth, then in hierarchy order (the walk above is pre-order).
    std::stable_sort(im.widgets.begin(), im.widgets.end(),
                     [](const Widget* a, const Widget* b) { return a->depth < b->depth; });
    im.uiData.clear();
    im.uiTextures.clear();
    for (const Widget* w : im.widgets) im.addWidget(*w, im.uiTextures);
    im.drawUi(im.uiData, im.uiTextures);
    im.stats.submitMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    if (!direct) {
        if (im.fboSamples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, im.msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, im.fbo);
            glBlitFramebuffer(0, 0, im.width, im.height, 0, 0, im.width, im.height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (show) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, im.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, im.width, im.height, 0, 0, im.width, im.height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    // Hands the frame to the driver now. Offscreen, the window's swap does nothing, and a
    // software driver then piled every frame's commands up in memory.
    if (show) glFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    im.stats.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    im.stats.cpuMs = threadCpuMs() - cpu0;
}

Image GlRenderer::capture() {
    auto& im = *impl_;
    Image img;
    if (!im.ready) return img;
    if (im.lastFrameDirect) {
        // The window's frame is gone once shown; the scene hasn't moved since, so draw it again.
        Engine* engine = Engine::currentOrNull();
        if (!engine) return img;
        const RenderStats shown = im.stats;
        im.draw(*engine, false, false);
        im.stats = shown;
    }
    if (!im.fbo) return img;
    img.width = im.fboW;
    img.height = im.fboH;
    std::vector<uint8_t> raw(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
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
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        log("SCREENSHOT: can't write " + path);
        return false;
    }
    return true;
}

}  // namespace engine::platform
