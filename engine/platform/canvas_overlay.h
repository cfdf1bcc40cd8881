// In the browser, a WebGL frame makes the compositor take in the whole canvas again, on the CPU
// where the GPU is SwiftShader: at the menu that costs more than the frame's own drawing. A frame
// that changes only a small rectangle is drawn into the renderer's own buffer instead, and that
// rectangle shown in a small 2D canvas laid over the WebGL one, which then gets no new frame.
#pragma once

#include <glm/glm.hpp>
#include <optional>

namespace engine::platform {

// Past this share of the canvas a full frame is cheaper than the overlay's read-back and copy.
constexpr double kOverlayMaxShare = 0.4;

// The rectangle (pixels, bottom-left origin: x0, y0, x1, y1) the overlay shows after a frame
// that changes `region` (none: all of the canvas) of a `width` x `height` canvas, where it
// already shows `shown` (none: hidden); none when the frame must go to the canvas itself.
// Once shown, the overlay only grows: the canvas under it is as old as the overlay.
std::optional<glm::ivec4> overlayBox(const std::optional<glm::ivec4>& shown,
                                     const std::optional<glm::ivec4>& region, int width,
                                     int height);

// The page's side: the 2D canvas over `#canvas`. Does nothing off the web.
class CanvasOverlay {
  public:
    // Whether the canvas's backing pixels are the screen's own, one for one: scaled, the
    // overlay's edges would be smoothed apart from the canvas under them.
    static bool fits();
    // Reads `box` back from the bound read framebuffer (`height` rows tall) and shows it.
    void show(const glm::ivec4& box, int height);
    void hide();
    const std::optional<glm::ivec4>& shown() const { return shown_; }

  private:
    std::optional<glm::ivec4> shown_;
};

}  // namespace engine::platform
