// The device's web requests. On the desktop one thread of its own makes them one at a time with
// cpp-httplib (the leaderboard's few requests need no more); in the browser fetch makes them
// (web/library.js) and calls back here.
#include "engine/http.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <unordered_map>

extern "C" void zentrel_http_fetch(int ticket, const char* method, const char* url,
                                   const char* body);

namespace {
std::unordered_map<int, std::function<void(engine::HttpReply)>>& pending() {
    static std::unordered_map<int, std::function<void(engine::HttpReply)>> p;
    return p;
}
}  // namespace

// fetch's answer: status 0 and no body when there was none.
extern "C" EMSCRIPTEN_KEEPALIVE void zentrel_http_done(int ticket, int status, const char* body) {
    auto it = pending().find(ticket);
    if (it == pending().end()) return;
    auto answer = std::move(it->second);
    pending().erase(it);
    answer({status, body ? body : ""});
}

namespace engine {
namespace {
class WebHttp : public Http {
  protected:
    void start(const std::string& method, const std::string& url, const std::string& body,
               Answer answer) override {
        static int next = 1;
        const int ticket = next++;
        pending()[ticket] = std::move(answer);
        zentrel_http_fetch(ticket, method.c_str(), url.c_str(), body.c_str());
    }
};
}  // namespace

std::unique_ptr<Http> makeDeviceHttp() {
    return std::make_unique<WebHttp>();
}
}  // namespace engine

#else
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <thread>

namespace engine {
namespace {

class DesktopHttp : public Http {
  public:
    DesktopHttp() : worker_([this] { run(); }) {}
    ~DesktopHttp() override {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }

  protected:
    void start(const std::string& method, const std::string& url, const std::string& body,
               Answer answer) override {
        {
            std::lock_guard lock(m_);
            jobs_.push_back({method, url, body, std::move(answer)});
        }
        cv_.notify_one();
    }

  private:
    struct Job {
        std::string method, url, body;
        Answer answer;
    };

    static HttpReply perform(const Job& j) {
        // "http://host:port" and the path after it.
        const auto scheme = j.url.find("://");
        if (scheme == std::string::npos) return {};
        const auto slash = j.url.find('/', scheme + 3);
        const std::string origin = j.url.substr(0, slash);
        const std::string path = slash == std::string::npos ? "/" : j.url.substr(slash);
        httplib::Client c(origin);
        if (!c.is_valid()) return {};
        c.set_connection_timeout(5);
        c.set_read_timeout(10);
        c.set_write_timeout(10);
        httplib::Result r =
            j.method == "POST" ? c.Post(path, j.body, "application/json") : c.Get(path);
        if (!r) return {};
        return {r->status, r->body};
    }

    void run() {
        for (;;) {
            Job j;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (stop_) return;  // what was not sent is never answered: the game is ending
                j = std::move(jobs_.front());
                jobs_.pop_front();
            }
            j.answer(perform(j));
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<Http> makeDeviceHttp() {
    return std::make_unique<DesktopHttp>();
}

}  // namespace engine
#endif
