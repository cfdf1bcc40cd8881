// The app's outside world: opening links, and what the device is.
#pragma once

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
// The renderer fills in what it learns about the GPU.
void setGraphicsDevice(const std::string& name, int memoryMB);

}  // namespace engine
