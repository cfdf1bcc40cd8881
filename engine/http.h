// Requests to web services (the leaderboard). A request's answer reaches the game on the main
// thread, from a later frame's poll, exactly once; a request that got no answer at all has
// status 0. The null service answers every request so: a build or a test without the network.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpReply {
    int status = 0;  // 0: no answer (no network, no server, a timeout)
    std::string body;
};

class Http {
  public:
    using Done = std::function<void(const HttpReply&)>;
    virtual ~Http() = default;
    // method "GET" or "POST" (a JSON body); url "http://host[:port]/path" (https where the
    // device can).
    void request(const std::string& method, const std::string& url, const std::string& body,
                 Done done);
    // The engine calls it once a frame: the answers that came are handed over here.
    void poll();
    // Requests still waiting for their answer.
    size_t waiting() const { return waiting_.size(); }

  protected:
    // Callable from any thread, even after the service is gone; only the first call counts.
    using Answer = std::function<void(HttpReply)>;
    virtual void start(const std::string& method, const std::string& url, const std::string& body,
                       Answer answer) = 0;

  private:
    struct Inbox {
        std::mutex m;
        std::vector<std::pair<int, HttpReply>> answered;
    };
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    int nextId_ = 1;
    std::vector<std::pair<int, Done>> waiting_;  // main thread only
};

class NullHttp : public Http {
  protected:
    void start(const std::string&, const std::string&, const std::string&, Answer a) override {
        a({});
    }
};

// The device's: cpp-httplib on a thread of its own on the desktop, fetch in the browser.
std::unique_ptr<Http> makeDeviceHttp();

}  // namespace engine
