#include "engine/platform/sdl_x11.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

namespace engine::platform {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib is SDL's, already loaded, so nothing new is linked.
bool watchX11Visibility(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return false;
    using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    using SelectInput = int (*)(Display*, Window, long);
    auto get = reinterpret_cast<GetAttributes>(dlsym(xlib, "XGetWindowAttributes"));
    auto select = reinterpret_cast<SelectInput>(dlsym(xlib, "XSelectInput"));
    bool ok = false;
    XWindowAttributes a{};
    if (get && select && get(info.info.x11.display, info.info.x11.window, &a)) {
        select(info.info.x11.display, info.info.x11.window,
               a.your_event_mask | VisibilityChangeMask);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        ok = true;
    }
    dlclose(xlib);
    return ok;
}

int x11Covered(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg->subsystem != SDL_SYSWM_X11) return -1;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify) return -1;
    return x.xvisibility.state == VisibilityFullyObscured ? 1 : 0;
}
#else
bool watchX11Visibility(SDL_Window*) {
    return false;
}
int x11Covered(const SDL_Event&) {
    return -1;
}
#endif

}  // namespace engine::platform
