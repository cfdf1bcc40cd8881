// The app's outside world: opening links, and what the device is.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Opens a web page, store page or mail link. Returns false for a link it refuses.
    virtual bool open(const std::string& url) = 0;
};

// Keeps the links instead of opening them: headless runs and tests.
class RecordingUrlOpener : public UrlOpener {
  public:
    bool open(const std::string& url) override;
    std::vector<std::string> opened;
};

// Hands the link to the desktop's opener (xdg-open) as one argument; no shell is involved.
class SystemUrlOpener : public UrlOpener {
  public:
    bool open(const std::string& url) override;
};

// Only http, https and mailto links, without control characters, are ever opened.
bool isOpenableUrl(const std::string& url);

struct DeviceInfo {
    std::string deviceName;
    std::string operatingSystem;
    std::string processorType;
    int processorCount = 0;
    std::string graphicsDeviceName;
    int systemMemoryMB = 0;
    int graphicsMemoryMB = 0;
};

DeviceInfo deviceInfo();

// The window's switches the player sets. Without a window they are only kept, so headless runs
// and tests see what was asked for.
class WindowSettings {
  public:
    virtual ~WindowSettings() = default;
    virtual bool fullscreen() const { return fullscreen_; }
    virtual void setFullscreen(bool on) {
        if (on == fullscreen_) return;
        fullscreen_ = on;
        if (onFullscreenChanged) onFullscreenChanged(on);
    }
    virtual bool vsync() const { return vsync_; }
    virtual void setVsync(bool on) { vsync_ = on; }
    // Told of every change of full screen, whoever made it: the settings screen or F11.
    std::function<void(bool)> onFullscreenChanged;

  private:
    bool fullscreen_ = false;
    bool vsync_ = true;
};
// The renderer fills in what it learns about the GPU.
void setGraphicsDevice(const std::string& name, int memoryMB);

}  // namespace engine
