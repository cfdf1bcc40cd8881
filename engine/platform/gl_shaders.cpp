/*
 * Holds the GLSL for the meshes, the UI and the edge filter, and turns it into linked GL programs,
 * one build for each set of #define lines. Every build goes through linkProgram, which puts the
 * dialect's header and the defines before the shared bodies, tries the program cache if it was
 * given one, and otherwise compiles and links. The UI's programs are linked together, a mesh
 * program when its key is first asked for, the filter's once. linkFilterProgram must have
 * succeeded before filterScene draws. All the linking needs a current GL context.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/platform/gl_internal.h"

namespace engine::platform {

namespace {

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
layout(location = 10) in vec4 iLook;
uniform mat4 uView;
uniform mat4 uProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vUvRect;
out vec4 vParams;
out vec3 vLook;
void main() {
    int face = aNormal.x > 0.5 ? 0 : aNormal.x < -0.5 ? 1 : aNormal.y > 0.5 ? 2
             : aNormal.y < -0.5 ? 3 : aNormal.z > 0.5 ? 4 : 5;
    vLook = vec3(float((int(iLook.x + 0.5) >> face) & 1), iLook.y, iLook.z);
#if MESH_EDGE == 2
    // Glass keeps only its outer faces: behind the board's surface a cube is seen through one
    // pane, not through every cell on the way. Past the far plane, the face is never drawn.
    if (vLook.x < 0.5) {
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
        return;
    }
#endif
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

// A software rasteriser runs every branch for every pixel, so each pass gets its own build with
// only its path: MESH_EDGE (0 none, 1 bevelled solid, 2 outlined glass), MESH_OPAQUE, MESH_GHOST
// (the see-through pass, flat at uGhost's opacity) and MESH_TEXTURED.
const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vUvRect;
in vec4 vParams;
in vec3 vLook;  // this face draws its edges, tone, rim
uniform sampler2D uTex;
uniform vec3 uLight;
uniform float uAmbient;
uniform float uGhost;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float light = uAmbient + (1.0 - uAmbient) * max(dot(n, uLight), 0.0);
    vec3 rgb = vColor.rgb;
    float alpha = vColor.a;
#if MESH_TEXTURED
    if (vParams.z > 0.5) {
        vec2 uv = fract(vUv + vParams.xy);
        // The wrap's jump is no change of scale: the mipmap level comes from the unwrapped
        // coordinate, or the border of every quad picks the coarsest one.
        vec2 scale = vec2(1.0, -1.0) * vUvRect.zw;
        vec4 t = textureGrad(uTex, vUvRect.xy + vec2(uv.x, 1.0 - uv.y) * vUvRect.zw,
                             dFdx(vUv) * scale, dFdy(vUv) * scale);
        rgb *= t.rgb / max(t.a, 0.0001);
        alpha *= t.a;
    }
#endif
#if MESH_OPAQUE
    alpha = 1.0;
#endif
#if MESH_GHOST
    fragColor = vec4(mix(rgb, vec3(1.0), 0.35) * uGhost, uGhost);
#else
    float e = min(min(vUv.x, 1.0 - vUv.x), min(vUv.y, 1.0 - vUv.y));
    float aa = fwidth(e);
    vec3 lit = rgb * light * vLook.y;
#if MESH_EDGE == 1
    // A dark rim with a bright bevel inside keeps touching cubes of one colour apart.
    float rim = 1.0 - smoothstep(0.03, 0.03 + aa + 0.015, e);
    float bevel = smoothstep(0.045, 0.075, e) * (1.0 - smoothstep(0.075, 0.12, e));
    lit = lit * (1.0 - 0.5 * vLook.z * rim) + rgb * 0.12 * vLook.y * bevel;
#elif MESH_EDGE == 2
    // Outer faces, the only ones drawn: a crisp grid line.
    float line = 1.0 - smoothstep(0.0, 0.02 + aa, e);
    lit = rgb * light * vLook.y;
    lit = mix(lit, mix(rgb, vec3(1.0), 0.65), line);
    alpha = mix(alpha, max(alpha, 0.75), line);
#endif
    fragColor = vec4(lit * alpha, alpha);
#endif
}
)";

// Corners run from -0.5 to 0.5, so the two axes in iA and iB span the widget's full width and
// height, rotation included. The corner (0.5, 0.5) gives vLocal (1, 1) and vUv (u0 + du, v0): y
// points up on the canvas while v runs down, hence the 1.0 - vLocal.y. uCanvasToNdc scales without
// an offset, so canvas (0, 0) is the middle of the target.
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

// As the mesh's, one build a kind (UI_KIND: 0 solid, 1 sprite, 2 glyph); UI_ANY takes every
// kind and partial fills, for the few widgets that are partly filled.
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
#if UI_ANY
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
#endif
    vec4 tint = vec4(vColor.rgb * vColor.a, vColor.a);
#if UI_ANY
    if (vKind > 1.5) {
        fragColor = tint * texture(uGlyphs, vUv).r;
    } else if (vKind > 0.5) {
        fragColor = texture(uSprite, vUv) * tint;
    } else {
        fragColor = tint;
    }
#elif UI_KIND == 2
    fragColor = tint * texture(uGlyphs, vUv).r;
#elif UI_KIND == 1
    fragColor = texture(uSprite, vUv) * tint;
#else
    fragColor = tint;
#endif
}
)";

// One triangle over the whole target, from the vertex's number alone.
const char* kFilterVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Finds an edge by the contrast of the pixel's four neighbours, then blends along it: read
// unfiltered but for the two taps along the edge (a software rasteriser pays for every texel),
// none farther than 3 pixels (kFilterReach), and flat or gently shaded areas (the backdrop, a
// lit face) come out exactly as they went in.
const char* kFilterFragment = R"(
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 top = textureSize(uScene, 0) - 1;
    vec4 m = texelFetch(uScene, p, 0);
    float n = luma(texelFetch(uScene, min(p + ivec2(0, 1), top), 0).rgb);
    float s = luma(texelFetch(uScene, max(p - ivec2(0, 1), ivec2(0)), 0).rgb);
    float e = luma(texelFetch(uScene, min(p + ivec2(1, 0), top), 0).rgb);
    float w = luma(texelFetch(uScene, max(p - ivec2(1, 0), ivec2(0)), 0).rgb);
    float lm = luma(m.rgb);
    float lo = min(lm, min(min(n, s), min(e, w)));
    float hi = max(lm, max(max(n, s), max(e, w)));
    if (hi - lo < max(0.05, hi * 0.15)) {
        fragColor = m;
        return;
    }
    // Along the edge: across the gradient, as long as the edge is nearly level or upright.
    vec2 dir = vec2(n - s, w - e);
    float reduce = max((n + s + e + w) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-4.0), vec2(4.0)) * uTexel;
    vec2 uv = gl_FragCoord.xy * uTexel;
    vec4 b = 0.5 * (texture(uScene, uv - dir * 0.5) + texture(uScene, uv + dir * 0.5));
    float lb = luma(b.rgb);
    fragColor = lb < lo || lb > hi ? 0.5 * (m + b) : b;
}
)";

// Returns a shader the caller must delete, or 0 with nothing left to free. `error` may be null,
// and is written only on failure.
GLuint compileShader(GLenum stage, const std::string& src, std::string* error) {
    GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    // A null length array makes GL read up to the terminating NUL; GL copies the text during the
    // call, so src need not outlive it.
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        // A longer log is cut off to fit the buffer.
        glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
        if (error) *error = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

#ifndef __EMSCRIPTEN__
// From its kept binary, or 0 when there is none or this driver no longer takes it.
GLuint programFromBinary(const ProgramBinary& binary) {
    // A binary the driver refuses shows up as a failed link status, just like a bad link, so that
    // status decides. On 0 linkProgram goes on to compile from source.
    GLuint p = glCreateProgram();
    glProgramBinary(p, binary.format, binary.bytes.data(),
                    static_cast<GLsizei>(binary.bytes.size()));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    glDeleteProgram(p);
    return 0;
}

// Call it on a linked program. The length is asked for first to size the buffer; a driver that
// offers no binary reports 0 and nothing is stored.
void keepBinary(GLuint p, uint64_t key, ProgramCache& cache) {
    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    ProgramBinary b;
    b.bytes.resize(static_cast<size_t>(length));
    GLenum format = 0;
    glGetProgramBinary(p, length, &length, &format, b.bytes.data());
    // glGetProgramBinary writes back how many bytes it really wrote, so the buffer is trimmed to
    // that. The max keeps a negative length from turning into a huge size_t.
    b.bytes.resize(static_cast<size_t>(std::max(0, length)));
    b.format = format;
    cache.store(key, b);
}

// The hint takes effect at the next link, so this must come before glLinkProgram.
void askForBinary(GLuint p) {
    glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}
#else
// WebGL hands out no binaries; the renderer never turns the cache on there.
GLuint programFromBinary(const ProgramBinary&) {
    // 0 reads as a refused binary, so linkProgram would compile from source.
    return 0;
}
void keepBinary(GLuint, uint64_t, ProgramCache&) {}
void askForBinary(GLuint) {}
#endif

// With a cache, a program kept by an earlier start is taken as it is; one compiled here is kept.
GLuint linkProgram(GlslDialect d, const char* vs, const char* fs, std::string* error,
                   const std::string& defines = {}, ProgramCache* cache = nullptr,
                   const std::string& driver = {}) {
    // #version has to come before anything else in the source, and the defines before the bodies
    // whose #if lines test them.
    const std::string header = GlRenderer::shaderHeader(d) + defines;
    const std::string vsSource = header + vs, fsSource = header + fs;
    // Stays 0 without an enabled cache, and 0 then means "don't ask for or keep a binary" further
    // down.
    uint64_t key = 0;
    if (cache && cache->enabled()) {
        // The driver is part of the key because a binary only suits the driver that made it. The
        // '\0' marks where one stage ends, so text moved from one shader to the other still
        // changes the key's input. The defines are in both sources, so each variant has its own
        // entry.
        key = programKey(driver, vsSource + '\0' + fsSource);
        // A program from the cache returns here without its sampler units set; callers set those
        // after linkProgram on either path.
        if (auto binary = cache->load(key))
            if (GLuint p = programFromBinary(*binary)) return p;
    }
    GLuint v = compileShader(GL_VERTEX_SHADER, vsSource, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fsSource, error);
    if (!f) {
        // The vertex shader did compile, so it has to be freed on this way out.
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    if (key) askForBinary(p);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: it lives until the program goes, so
    // glDeleteProgram is all that callers need later.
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
    // A non-zero key means the cache was there and enabled, so the pointer can be followed. Only
    // programs that linked get here.
    if (key) keepBinary(p, key, *cache);
    return p;
}

}  // namespace

// GLSL ES has no default float precision in fragment shaders, so the ES header must set one;
// desktop GLSL needs none.
std::string GlRenderer::shaderHeader(GlslDialect d) {
    return d == GlslDialect::Es300
               ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               : "#version 330 core\n";
}

// The variant's number is the UI_KIND itself: 2 builds the glyph path. The kUiAny build can leave
// UI_KIND undefined, because the shader tests UI_ANY first and never reaches the #elif lines.
std::string GlRenderer::Impl::uiDefines(int variant) {
    return variant == kUiAny
               ? "#define UI_ANY 1\n"
               : "#define UI_ANY 0\n#define UI_KIND " + std::to_string(variant) + "\n";
}

// Unpacks the key as edge * 8 + opaque * 4 + ghost * 2 + textured. Key 13 gives 13 / 8 = 1
// (bevelled), 3 % 2 = 1 (opaque), 6 % 2 = 0 (no ghost) and 13 % 2 = 1 (textured). Whoever builds a
// key must pack it the same way.
std::string GlRenderer::Impl::meshDefines(int key) {
    return "#define MESH_EDGE " + std::to_string(key / 8) + "\n#define MESH_OPAQUE " +
           std::to_string(key / 4 % 2) + "\n#define MESH_GHOST " + std::to_string(key / 2 % 2) +
           "\n#define MESH_TEXTURED " + std::to_string(key % 2) + "\n";
}

// Passes no cache, so each program really goes through the compiler. Stops at the first failure,
// whose message is the one left in `error`.
bool GlRenderer::checkShaders(GlslDialect d, std::string* error) {
    if (GLuint p = linkProgram(d, kFilterVertex, kFilterFragment, error))
        glDeleteProgram(p);
    else
        return false;
    for (int v = 0; v < Impl::kUiVariants; ++v) {
        GLuint p = linkProgram(d, kUiVertex, kUiFragment, error, Impl::uiDefines(v));
        if (!p) return false;
        glDeleteProgram(p);
    }
    // Takes in every mesh key, even those a scene may never ask meshProgramFor for.
    for (int k = 0; k < Impl::kMeshVariants; ++k) {
        GLuint p = linkProgram(d, kMeshVertex, kMeshFragment, error, Impl::meshDefines(k));
        if (!p) return false;
        glDeleteProgram(p);
    }
    return true;
}

// Links all UI variants up front and gives up at the first that fails; the ones linked before it
// stay in uiPrograms. It writes over each id without deleting what was there, so older programs
// must be freed or gone by then.
bool GlRenderer::Impl::linkUiProgram() {
    for (int v = 0; v < kUiVariants; ++v) {
        std::string error;
        UiProgram& u = uiPrograms[v];
        u.id = linkProgram(dialect, kUiVertex, kUiFragment, &error, uiDefines(v), &programCache,
                           driverKey);
        if (!u.id) {
            log("RENDER: shaders failed: " + error);
            return false;
        }
        u.canvasToNdc = glGetUniformLocation(u.id, "uCanvasToNdc");
        // glUniform calls act on the program in use, so it is bound before its samplers are set.
        // Sprites are read from texture unit 0 and the glyph atlas from unit 1, and drawing code
        // must bind them there. A variant that doesn't use one of the samplers may have location
        // -1, which GL ignores.
        glUseProgram(u.id);
        glUniform1i(glGetUniformLocation(u.id, "uSprite"), 0);
        glUniform1i(glGetUniformLocation(u.id, "uGlyphs"), 1);
    }
    glUseProgram(0);
    return true;
}

// Cheap to call repeatedly: a linked program returns at once, and filterFailed makes a failure
// stick, so it is logged once and not compiled again each time.
bool GlRenderer::Impl::linkFilterProgram() {
    if (filterProgram) return true;
    if (filterFailed) return false;
    std::string error;
    filterProgram =
        linkProgram(dialect, kFilterVertex, kFilterFragment, &error, {}, &programCache, driverKey);
    if (!filterProgram) {
        log("RENDER: the edge filter's shaders failed; edges are not smoothed: " + error);
        filterFailed = true;
        return false;
    }
    filterTexel = glGetUniformLocation(filterProgram, "uTexel");
    glUseProgram(filterProgram);
    glUniform1i(glGetUniformLocation(filterProgram, "uScene"), 0);
    glUseProgram(0);
    // The filter's vertex shader has no inputs, but a core profile won't draw without a vertex
    // array bound, so an empty one is made.
    if (!filterVao) glGenVertexArrays(1, &filterVao);
    return true;
}

// Through the filter into the frame, within the scissor the caller set.
void GlRenderer::Impl::filterScene() {
    // The filter's output must replace what is there, and its triangle must not be rejected by
    // leftover depth. Both states stay off afterwards, as do the program and texture stay bound,
    // so a later pass sets what it needs.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(filterProgram);
    // The size of one pixel in texture coordinates: a 1000 by 500 frame gives (0.001, 0.002). The
    // shader uses it to turn gl_FragCoord into a place in the scene, so sceneTex has to match
    // width and height.
    glUniform2f(filterTexel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneTex);
    glBindVertexArray(filterVao);
    // Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3), which covers the whole target
    // with no diagonal seam; the rest is clipped.
    glDrawArrays(GL_TRIANGLES, 0, 3);  // not counted: drawCalls counts the scene's and the UI's
    glBindVertexArray(0);
}

// Links the variant on first use and hands back the same entry later. Null means that it failed,
// now or before, and the caller has to skip the draw; the failure is logged once for each key. The
// key isn't checked, so it must lie in 0 to kMeshVariants - 1.
const GlRenderer::Impl::MeshProgram* GlRenderer::Impl::meshProgramFor(int key) {
    MeshProgram& m = meshPrograms[key];
    if (m.id) return &m;
    if (m.failed) return nullptr;
    std::string error;
    m.id = linkProgram(dialect, kMeshVertex, kMeshFragment, &error, meshDefines(key), &programCache,
                       driverKey);
    if (!m.id) {
        log("RENDER: shaders failed, the scene won't draw: " + error);
        m.failed = true;
        return nullptr;
    }
    m.view = glGetUniformLocation(m.id, "uView");
    m.proj = glGetUniformLocation(m.id, "uProj");
    m.light = glGetUniformLocation(m.id, "uLight");
    m.ambient = glGetUniformLocation(m.id, "uAmbient");
    // Only the MESH_GHOST builds use uGhost, so elsewhere this can be -1, and setting it then does
    // nothing.
    m.ghost = glGetUniformLocation(m.id, "uGhost");
    // Left in use on this path alone: a call that finds the program already linked binds nothing,
    // so callers can't count on it being current.
    glUseProgram(m.id);
    glUniform1i(glGetUniformLocation(m.id, "uTex"), 0);
    return &m;
}

}  // namespace engine::platform
