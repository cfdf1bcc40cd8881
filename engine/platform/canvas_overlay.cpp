/*
 * Decides whether a changed rectangle can be shown in a small 2D canvas over the WebGL one, and
 * keeps that canvas on the page. overlayBox merges the new region with what is already shown; show
 * then copies those pixels from the bound read framebuffer, so it must run while the finished
 * frame is still bound there. `shown_` carries the rectangle from one frame to the next until hide
 * clears it.
 */
#include "engine/platform/canvas_overlay.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::platform {

namespace {
// The upper edges are exclusive, so a box with equal edges covers no pixels.
bool empty(const glm::ivec4& b) {
    return b.z <= b.x || b.w <= b.y;
}
}  // namespace

std::optional<glm::ivec4> overlayBox(const std::optional<glm::ivec4>& shown,
                                     const std::optional<glm::ivec4>& region, int width,
                                     int height) {
    if (!region) return std::nullopt;
    glm::ivec4 box = *region;
    // An empty region keeps the shown box as it is; a union would stretch it to the empty box's
    // corner.
    if (shown && empty(box)) {
        box = *shown;
    } else if (shown) {
        box = glm::ivec4(std::min(box.x, shown->x), std::min(box.y, shown->y),
                         std::max(box.z, shown->z), std::max(box.w, shown->w));
    }
    // A box wholly outside the canvas collapses to nothing here and is refused below.
    box = glm::clamp(box, glm::ivec4(0), glm::ivec4(width, height, width, height));
    if (empty(box)) return std::nullopt;
    // On a 1000 x 500 canvas the limit is 200000 pixels: a union of 300 x 150 is 45000 and stays
    // in the overlay.
    const double area = static_cast<double>(box.z - box.x) * static_cast<double>(box.w - box.y);
    if (area > kOverlayMaxShare * static_cast<double>(width) * static_cast<double>(height))
        return std::nullopt;
    return box;
}

#ifdef __EMSCRIPTEN__
namespace {
// clang-format off
EM_JS(int, overlayFits, (), {
    var c = Module.canvas;
    if (!c || !c.parentNode || GLctx.getContextAttributes().alpha) return 0;
    var r = c.getBoundingClientRect(), d = window.devicePixelRatio || 1;
    return Math.abs(r.width * d - c.width) < 0.01 && Math.abs(r.height * d - c.height) < 0.01 ? 1 : 0;
});
// The rectangle's rows come up from the bottom, as GL keeps them; the canvas under the overlay
// is opaque, and so is the overlay.
EM_JS(void, overlayShow, (int x0, int y0, int x1, int y1, int height), {
    var c = Module.canvas, o = Module.zentrelOverlay;
    if (!o || o.parentNode !== c.parentNode) {
        // An overlay under another parent would be placed against the wrong box, so it is made
        // anew beside the canvas.
        if (o) o.remove();
        o = document.createElement("canvas");
        o.id = "zentrel-overlay";
        o.setAttribute("aria-hidden", "true");
        o.style.cssText = "position:absolute;pointer-events:none;display:none";
        c.parentNode.insertBefore(o, c.nextSibling);
        Module.zentrelOverlay = o;
        o.zentrelContext = o.getContext("2d", {alpha: false});
    }
    var w = x1 - x0, h = y1 - y0, d = window.devicePixelRatio || 1;
    if (o.width !== w || o.height !== h) {
        // Assigning a canvas size clears it, so this and the new buffers wait for a real change of
        // size.
        o.width = w;
        o.height = h;
        o.zentrelPixels = new ImageData(w, h);
        o.zentrelRow = new Uint32Array(w);
    }
    var img = o.zentrelPixels, row = o.zentrelRow, px = new Uint32Array(img.data.buffer);
    GLctx.readPixels(x0, y0, w, h, GLctx.RGBA, GLctx.UNSIGNED_BYTE, new Uint8Array(img.data.buffer));
    for (var top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        // Swaps the two rows through the spare one; with an odd height the middle row stays put.
        row.set(px.subarray(top * w, top * w + w));
        px.copyWithin(top * w, bottom * w, bottom * w + w);
        px.set(row, bottom * w);
    }
    for (var i = 0; i < px.length; ++i) px[i] |= 0xff000000;
    o.zentrelContext.putImageData(img, 0, 0);
    var s = o.style;
    s.left = c.offsetLeft + x0 / d + "px";
    s.top = c.offsetTop + (height - y1) / d + "px";
    s.width = w / d + "px";
    s.height = h / d + "px";
    s.display = "block";
});
EM_JS(void, overlayHide, (), {
    if (Module.zentrelOverlay) Module.zentrelOverlay.style.display = "none";
});
// clang-format on
}  // namespace

// Compares the page size times the device pixel ratio with the backing size: 800 at 1.5 needs
// 1200, within 0.01. A context with alpha is refused too.
bool CanvasOverlay::fits() {
    return overlayFits() != 0;
}

void CanvasOverlay::show(const glm::ivec4& box, int height) {
    overlayShow(box.x, box.y, box.z, box.w, height);
    shown_ = box;
}

// The element is only hidden, so the next show can reuse it and its buffers.
void CanvasOverlay::hide() {
    if (shown_) overlayHide();
    shown_.reset();
}
#else
bool CanvasOverlay::fits() {
    return false;
}
// Off the web only the rectangle is recorded.
void CanvasOverlay::show(const glm::ivec4& box, int) {
    shown_ = box;
}
void CanvasOverlay::hide() {
    shown_.reset();
}
#endif

}  // namespace engine::platform
