// Web requests: each answer reaches its caller once, in a later poll, whatever thread gave it and
// in whatever order; the desktop's service against a real HTTP server on loopback.
#include "engine/http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace {

// Keeps each request's answer to be given by the test.
class HeldHttp : public engine::Http {
  public:
    std::vector<Answer> held;

  protected:
    void start(const std::string&, const std::string&, const std::string&, Answer a) override {
        held.push_back(std::move(a));
    }
};

TEST(Http, EachAnswerReachesItsCallerOnceInALaterPoll) {
    HeldHttp http;
    std::vector<std::string> got;
    for (const char* name : {"a", "b", "c"})
        http.request("GET", "http://x/", "", [&got, name](const engine::HttpReply& r) {
            got.push_back(std::string(name) + std::to_string(r.status));
        });
    ASSERT_EQ(http.held.size(), 3u);
    EXPECT_EQ(http.waiting(), 3u);
    http.held[2]({201, ""});
    std::thread([&] { http.held[0]({0, ""}); }).join();
    http.held[2]({500, ""});  // a second answer of one request is no answer
    EXPECT_TRUE(got.empty()) << "answered inside the service, not in a poll";
    http.poll();
    EXPECT_EQ(got, (std::vector<std::string>{"c201", "a0"}));
    http.poll();
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(http.waiting(), 1u);
    // A handler that asks again is served by a later poll, not by the one it runs in.
    http.request("GET", "http://x/", "", [&](const engine::HttpReply&) {
        http.request("GET", "http://x/", "", [&](const engine::HttpReply&) { got.push_back("d"); });
    });
    http.held[3]({200, ""});
    http.poll();
    EXPECT_EQ(http.waiting(), 2u);
    // Answers that come after the service is gone go nowhere, and harm nothing.
    auto late = std::move(http.held);
    { HeldHttp gone; }
    late[1]({200, "late"});
}

TEST(Http, TheDesktopsTalksToAServerAndSaysWhenNoneAnswers) {
    httplib::Server server;
    server.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"ok\":true}", "application/json");
    });
    server.Post("/v1/games", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 201;
        res.set_content(req.body, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    auto http = engine::makeDeviceHttp();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::vector<engine::HttpReply> got(3);
    http->request("GET", base + "/v1/health", "", [&](const engine::HttpReply& r) { got[0] = r; });
    http->request("POST", base + "/v1/games", "{\"n\":1}",
                  [&](const engine::HttpReply& r) { got[1] = r; });
    got[2].status = -1;
    http->request("GET", "http://127.0.0.1:1/v1/health", "",
                  [&](const engine::HttpReply& r) { got[2] = r; });
    for (int i = 0; i < 1000 && http->waiting() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        http->poll();
    }
    server.stop();
    serving.join();
    EXPECT_EQ(got[0].status, 200);
    EXPECT_EQ(got[0].body, "{\"ok\":true}");
    EXPECT_EQ(got[1].status, 201);
    EXPECT_EQ(got[1].body, "{\"n\":1}");
    EXPECT_EQ(got[2].status, 0) << "nothing listens on port 1";
}

}  // namespace
