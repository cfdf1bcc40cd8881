/*
 * Connects the engine to what lies outside it: links, the clipboard, vibration and facts about the
 * device. A link gets a ticket and its callback is parked; the opener in use posts that ticket
 * with an outcome to a shared inbox, possibly from another thread, and a later call on the main
 * thread pairs the two and runs the callback. The clipboard text, its backend and the GPU's name
 * and memory are process-wide state. Browser builds reach the page through small JavaScript
 * bridges.
 */
#include "engine/app.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/log.h"

extern char** environ;

namespace engine {

#ifdef __EMSCRIPTEN__
namespace {
// clang-format off
EM_JS(bool, openInBrowser, (const char* url), {
    if (typeof window === "undefined") return false;
    // With noopener the call returns nothing even when the tab opened.
    window.open(UTF8ToString(url), "_blank", "noopener");
    return true;
});
// The page decides whether the buzz is felt (the browser's support, reduced motion).
EM_JS(void, pageVibrate, (int ms), {
    if (typeof Module.zentrelVibrate === "function") Module.zentrelVibrate(ms);
});
// Tests only that the browser offers the vibration call, which says nothing about whether the
// device has a motor.
EM_JS(bool, pageCanVibrate, (), {
    return typeof navigator === "object" && typeof navigator.vibrate === "function";
});
EM_JS(void, pageGameSaved, (), {
    if (typeof Module.zentrelGameSaved === "function") Module.zentrelGameSaved();
});
// clang-format on
}  // namespace
#endif

bool isOpenableUrl(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("http://") || starts("https://") || starts("mailto:"))) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    // The longest link that passes has 8191 bytes.
    return url.size() < 8192;
}

void UrlOpener::open(const std::string& url, Done done) {
    const uint64_t ticket = ++next_;
    // The callback is parked before start() runs, because start() may post the outcome at once.
    waiting_.emplace_back(ticket, std::move(done));
    if (!isOpenableUrl(url)) {
        log("URL REFUSED: " + url.substr(0, 80));
        // A refusal takes the same way as a real outcome, so the callback still waits for
        // deliver().
        inbox_->post(ticket, false);
        return;
    }
    start(ticket, url);
}

void UrlOpener::deliver() {
    std::vector<std::pair<uint64_t, bool>> results;
    {
        std::lock_guard lock(inbox_->m);
        // Swapping empties the inbox under a short lock, and the callbacks then run without it. An
        // outcome posted meanwhile waits for the next call.
        results.swap(inbox_->results);
    }
    for (const auto& [ticket, ok] : results) {
        const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                     [t = ticket](const auto& w) { return w.first == t; });
        if (it == waiting_.end()) continue;
        // The callback is moved out and its entry erased before it runs: a link opened from inside
        // it appends to waiting_, which could invalidate the iterator.
        Done done = std::move(it->second);
        waiting_.erase(it);
        if (done) done(ok);  // may open another link
    }
}

void RecordingUrlOpener::start(uint64_t ticket, const std::string& url) {
    opened.push_back(url);
    inbox_->post(ticket, !failing);
}

void SystemUrlOpener::start(uint64_t ticket, const std::string& url) {
#ifdef __EMSCRIPTEN__
    // The page opens it in a new tab; the link goes over as a string, never as script.
    inbox_->post(ticket, openInBrowser(url.c_str()));
#else
    std::string prog = "xdg-open";
    std::vector<char*> argv{prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc is tested and not errno.
    const int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        log("could not start xdg-open to open a link");
        inbox_->post(ticket, false);
        return;
    }
    // Its exit status is the answer, waited for off the main thread (which also reaps it).
    std::thread([inbox = inbox_, pid, ticket] {
        // The thread owns a share of the inbox and does not touch the opener, so it can still post
        // after the opener is gone.
        int status = 0;
        // An end by a signal counts as failure, as does any exit status but 0.
        const bool ok =
            waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        inbox->post(ticket, ok);
    }).detach();
#endif
}

namespace {
std::function<void(const std::string&)>& clipboardBackend() {
    static std::function<void(const std::string&)> b;
    return b;
}
std::string& clipboardKept() {
    static std::string s;
    return s;
}
}  // namespace

void setClipboardBackend(std::function<void(const std::string&)> backend) {
    clipboardBackend() = std::move(backend);
}
void setClipboardText(const std::string& text) {
    // The text is kept first, so clipboardText() returns it with or without a backend.
    clipboardKept() = text;
    if (clipboardBackend()) clipboardBackend()(text);
}
const std::string& clipboardText() {
    return clipboardKept();
}

namespace {
// These stand until setGraphicsDevice() replaces them, and deviceInfo() reports whatever is set at
// the time of its call.
std::string g_gpuName = "Null renderer";
int g_gpuMemory = 0;

// Returns what follows the colon on the first line that begins with key, without leading blanks:
// "MemTotal:   2048 kB" gives "2048 kB". A path that cannot be opened yields no lines and so an
// empty string.
std::string firstLineWith(const char* path, const char* key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) {
            auto colon = line.find(':');
            if (colon == std::string::npos) return {};
            auto v = line.substr(colon + 1);
            while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.erase(0, 1);
            return v;
        }
    return {};
}
}  // namespace

void vibrate(int milliseconds) {
#ifdef __EMSCRIPTEN__
    pageVibrate(milliseconds);
#else
    (void)milliseconds;
#endif
}

bool canVibrate() {
#ifdef __EMSCRIPTEN__
    return pageCanVibrate();
#else
    return false;
#endif
}

void gameSaved() {
#ifdef __EMSCRIPTEN__
    pageGameSaved();
#endif
}

void setGraphicsDevice(const std::string& name, int memoryMB) {
    g_gpuName = name;
    g_gpuMemory = memoryMB;
}

DeviceInfo deviceInfo() {
    DeviceInfo d;
    utsname u{};
    if (uname(&u) == 0) {
        d.deviceName = u.nodename;
        d.operatingSystem = std::string(u.sysname) + " " + u.release;
    }
    d.processorType = firstLineWith("/proc/cpuinfo", "model name");
    // The library may answer 0 when it cannot tell the count.
    d.processorCount = static_cast<int>(std::thread::hardware_concurrency());
    const std::string mem = firstLineWith("/proc/meminfo", "MemTotal");
    // strtol stops at the blank before the unit, so "16384000 kB" becomes 16384000, and dividing
    // by 1024 gives 16000 MB. Without the line the field keeps its 0.
    if (!mem.empty())
        d.systemMemoryMB = static_cast<int>(std::strtol(mem.c_str(), nullptr, 10) / 1024);
    d.graphicsDeviceName = g_gpuName;
    d.graphicsMemoryMB = g_gpuMemory;
    return d;
}

}  // namespace engine
