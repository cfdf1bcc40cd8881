/*
 * Reaches past SDL to the X server for what SDL doesn't offer: whether a window is covered, its
 * colour before drawing, copying part of the back buffer, and its true size. The functions that
 * take a window go through one helper, which lends them SDL's own display connection and an Xlib
 * handle. Visibility takes two steps: watching is switched on first, and then the events it brings
 * are decoded one at a time. Built without SDL's X11 driver, each function just gives its "not
 * available" answer.
 */
#include "engine/platform/sdl_x11.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

namespace engine::platform {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// Xlib is SDL's, already loaded, so nothing new is linked. Calls use(display, window, attributes,
// xlib) for the window's X11 side, and gives what it returns; false where there is none.
template <class Use>
bool withX11(SDL_Window* w, Use use) {
    SDL_SysWMinfo info;
    // SDL reads the version to know which struct layout the caller has, so it must be set before
    // the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // RTLD_NOLOAD yields a handle only if the library is already in the process. It still takes a
    // reference, which the dlclose below gives back, so `xlib` is meant for use inside the `use`
    // call only.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return false;
    using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    auto get = reinterpret_cast<GetAttributes>(dlsym(xlib, "XGetWindowAttributes"));
    XWindowAttributes a{};
    const bool ok = get && get(info.info.x11.display, info.info.x11.window, &a) &&
                    use(info.info.x11.display, info.info.x11.window, a, xlib);
    dlclose(xlib);
    return ok;
}
}  // namespace

bool watchX11Visibility(SDL_Window* w) {
    return withX11(w, [](Display* d, Window win, const XWindowAttributes& a, void* xlib) {
        using SelectInput = int (*)(Display*, Window, long);
        auto select = reinterpret_cast<SelectInput>(dlsym(xlib, "XSelectInput"));
        if (!select) return false;
        // XSelectInput replaces this client's whole mask for the window. Passing the visibility
        // bit alone would cut off the events SDL selected for itself.
        select(d, win, a.your_event_mask | VisibilityChangeMask);
        // SDL leaves raw window-system events off by default; without this, x11Covered would have
        // nothing to decode.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        return true;
    });
}

int x11Covered(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg->subsystem != SDL_SYSWM_X11) return -1;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify) return -1;
    return x.xvisibility.state == VisibilityFullyObscured ? 1 : 0;
}
namespace {
// One 8-bit channel into a visual's mask.
unsigned long channel(unsigned value, unsigned long mask) {
    // A zero mask has no set bit, so the search below would never find an end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Scales 0..255 to the mask's width, rounding to nearest. With mask 0xF800, shift is 11 and
    // top 31: value 128 gives (3968 + 127) / 255 = 16, placed as 0x8000.
    const unsigned long top = mask >> shift;
    return ((value * top + 127) / 255) << shift;
}
}  // namespace

bool setX11Background(SDL_Window* w, unsigned rgb) {
    return withX11(w, [rgb](Display* d, Window win, const XWindowAttributes& a, void* xlib) {
        using SetBackground = int (*)(Display*, Window, unsigned long);
        auto set = reinterpret_cast<SetBackground>(dlsym(xlib, "XSetWindowBackground"));
        if (!set || !a.visual ||
            (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor))
            return false;
        // SDL gives a DirectColor visual an identity colour map: its masks read as TrueColor.
        const unsigned long pixel = channel((rgb >> 16) & 255, a.visual->red_mask) |
                                    channel((rgb >> 8) & 255, a.visual->green_mask) |
                                    channel(rgb & 255, a.visual->blue_mask);
        set(d, win, pixel);
        return true;
    });
}

std::function<void(int, int, int, int)> x11CopySubBuffer(SDL_Window* w) {
    std::function<void(int, int, int, int)> copy;
    withX11(w, [&copy](Display* d, Window win, const XWindowAttributes&, void* xlib) {
        using Extensions = const char* (*)(Display*, int);
        using DefaultScreen = int (*)(Display*);
        using CopySub = void (*)(Display*, Window, int, int, int, int);
        auto extensions =
            reinterpret_cast<Extensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        auto screen = reinterpret_cast<DefaultScreen>(dlsym(xlib, "XDefaultScreen"));
        if (!extensions || !screen) return false;
        // GLX hands out an address for any name: only the list says what is there.
        const char* list = extensions(d, screen(d));
        if (!list || !std::strstr(list, "GLX_MESA_copy_sub_buffer")) return false;
        auto sub = reinterpret_cast<CopySub>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
        if (!sub) return false;
        // Keeps the display, window and GLX function by value and nothing from `xlib`, whose
        // handle is closed once withX11 returns. The window must still exist whenever the copy is
        // called.
        copy = [d, win, sub](int x, int y, int cw, int ch) { sub(d, win, x, y, cw, ch); };
        return true;
    });
    // withX11's result isn't needed: after a failure at any step `copy` is still empty.
    return copy;
}

bool x11WindowSize(SDL_Window* w, int& width, int& height) {
    return withX11(w, [&](Display*, Window, const XWindowAttributes& a, void*) {
        // The references are written only on success, so on false the caller's values stand.
        if (a.width <= 0 || a.height <= 0) return false;
        width = a.width;
        height = a.height;
        return true;
    });
}
#else
std::function<void(int, int, int, int)> x11CopySubBuffer(SDL_Window*) {
    return {};
}
bool setX11Background(SDL_Window*, unsigned) {
    return false;
}
bool watchX11Visibility(SDL_Window*) {
    return false;
}
int x11Covered(const SDL_Event&) {
    return -1;
}
bool x11WindowSize(SDL_Window*, int&, int&) {
    return false;
}
#endif

}  // namespace engine::platform
