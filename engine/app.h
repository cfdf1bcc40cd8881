// The app's outside world: opening links, and what the device is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class UrlOpener {
  public:
    using Done = std::function<void(bool opened)>;
    virtual ~UrlOpener() = default;
    // Asks for a web page, store page or mail link to be opened. `done` learns whether it was,
    // always on the main thread, from deliver() in a later frame (never inside this call).
    void open(const std::string& url, Done done = {});
    // Runs the `done` of every open that has finished: the engine calls it once a frame.
    void deliver();

  protected:
    // Where outcomes arrive, from any thread; it outlives the opener for a late answer.
    struct Inbox {
        std::mutex m;
        std::vector<std::pair<uint64_t, bool>> results;
        void post(uint64_t ticket, bool ok) {
            std::lock_guard lock(m);
            results.emplace_back(ticket, ok);
        }
    };
    // Starts opening; posts (ticket, ok) to inbox_ when it knows the outcome.
    virtual void start(uint64_t ticket, const std::string& url) = 0;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();

  private:
    uint64_t next_ = 0;
    std::vector<std::pair<uint64_t, Done>> waiting_;  // main thread only
};

// Keeps the links instead of opening them: headless runs and tests. Each open succeeds unless
// `failing` is set.
class RecordingUrlOpener : public UrlOpener {
  public:
    std::vector<std::string> opened;
    bool failing = false;

  protected:
    void start(uint64_t ticket, const std::string& url) override;
};

// Hands the link to the desktop's opener (xdg-open) as one argument vector, no shell; its exit
// status tells whether the link opened.
class SystemUrlOpener : public UrlOpener {
  protected:
    void start(uint64_t ticket, const std::string& url) override;
};

// The clipboard: a window puts its own in; without one the text is only kept (tests read it).
void setClipboardBackend(std::function<void(const std::string&)> backend);
void setClipboardText(const std::string& text);
const std::string& clipboardText();

// A short buzz of the device where it has one (the browser's vibration); nothing elsewhere.
void vibrate(int milliseconds);
// Whether vibrate can be felt at all here: the settings offer it only then.
bool canVibrate();
// A game in progress was stored: a browser is then asked to keep the site's storage for good.
void gameSaved();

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
