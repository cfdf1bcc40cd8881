// The OpenGL entry points: through epoxy on the desktop, which picks GL core or GLES at run time;
// the GLES 3 headers directly on the web, where the context is always WebGL 2.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
namespace engine::platform {
inline bool glIsDesktop() {
    return false;
}
}  // namespace engine::platform
#else
#include <epoxy/gl.h>
namespace engine::platform {
inline bool glIsDesktop() {
    return epoxy_is_desktop_gl();
}
}  // namespace engine::platform
#endif
