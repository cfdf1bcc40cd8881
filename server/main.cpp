// zentrel-server: stores games whose scores it proved by replaying them, and serves the boards.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/service.h"
#include "server/storage.h"
#include "server/verify.h"

namespace {

using nlohmann::json;

// The defaults quoted here are plain text, separate from the initialisers in Options and in
// server::Limits, so a changed default has to be changed here too.
constexpr const char* kUsage =
    R"(Usage: zentrel-server [OPTION]...
Stores Zentrel games after replaying each one to prove its score, and serves leaderboards.

  --listen HOST:PORT     where to take requests (default 127.0.0.1:8080; port 0: any free one,
                         said in the "listening" log line)
  --db URL               sqlite:PATH (default sqlite:zentrel-server.db) or postgresql://...
  --threads N            requests handled at once (default 128)
  --db-connections N     PostgreSQL connections kept open (default 8)
  --player-limit N       games a player may send a minute (default 6000, 0: no limit)
  --address-limit N      requests an address may make a minute (default 20000, 0: no limit)
  --trust-proxy          take the client's address from X-Forwarded-For (behind a load
                         balancer that sets it; never when clients reach the server directly)
  --help, --version

Endpoints: GET /v1/health, GET /v1/daily, POST /v1/games, GET /v1/leaderboard?day=&mode=&limit=,
GET /v1/games/ID. Log lines are JSON objects on standard error. SIGTERM or SIGINT stops the
server once the requests in flight are answered.
)";

// parseOptions overwrites these fields in place, so an option that is not given keeps its
// initialiser.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db = "sqlite:zentrel-server.db";
    int threads = 128;
    int dbConnections = 8;
    server::Limits limits;
    bool trustProxy = false;
};

// Keeps the write and flush of one log line together when pool threads, the signal thread and main
// log at once.
std::mutex logMutex;

// UTC with milliseconds: 1700000000123 splits into 1700000000 s and 123 ms and gives
// "2023-11-14T22:13:20.123Z".
std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    // The _r form fills the caller's own tm; gmtime shares a static one, which threads logging at
    // once would overwrite.
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
    return buf;
}

// Time first, then the fields as given: a line reads left to right.
void logLine(const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json line{{"time", timestamp()}};
    for (const auto& [k, v] : fields.items()) line[k] = v;
    // Indent -1 keeps the object on one line. With "replace", invalid UTF-8, say in a request's
    // path, becomes U+FFFD; the default handler would throw instead.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    std::lock_guard lock(logMutex);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

// Reads a decimal from lo to 1000000000 and leaves out alone on failure. An empty text stops at
// its start, "12x" stops before its end, and a number too big for long is clamped by strtol and so
// exceeds the cap, which itself fits an int.
bool parseCount(const char* text, int lo, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < lo || v > 1000000000) return false;
    out = static_cast<int>(v);
    return true;
}

// 0: go on; otherwise the exit status.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            // Tells main that the answer is already printed; main turns -1 into exit status 0, as
            // 0 here means go on.
            return -1;
        }
        if (a == "--version") {
            std::printf("zentrel-server %s\n", ZENTREL_VERSION);
            return -1;
        }
        // Options without a value must be handled above the next check, which demands one.
        if (a == "--trust-proxy") {
            o.trustProxy = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zentrel-server: %s needs a value (see --help)\n", a.c_str());
            return 2;
        }
        const char* v = argv[++i];
        bool ok = true;
        if (a == "--listen") {
            std::string s = v;
            // The last colon splits off the port, so an IPv6 host keeps its own: "[::1]:8080"
            // gives "[::1]" and 8080. A colon in first place means no host and is refused.
            auto colon = s.rfind(':');
            ok = colon != std::string::npos && colon > 0 &&
                 parseCount(s.c_str() + colon + 1, 0, o.port) && o.port <= 65535;
            if (ok) o.host = s.substr(0, colon);
            // The brackets belong to the HOST:PORT notation only; the bind calls get the bare
            // "::1".
            if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']')
                o.host = o.host.substr(1, o.host.size() - 2);
        } else if (a == "--db") {
            o.db = v;
            ok = !o.db.empty();
        } else if (a == "--threads") {
            ok = parseCount(v, 1, o.threads);
        } else if (a == "--db-connections") {
            ok = parseCount(v, 1, o.dbConnections);
        } else if (a == "--player-limit") {
            // A lower bound of 0 lets the limit be switched off: RateLimit lets everything pass at
            // 0.
            ok = parseCount(v, 0, o.limits.gamesPerPlayerMinute);
        } else if (a == "--address-limit") {
            ok = parseCount(v, 0, o.limits.requestsPerAddressMinute);
        } else {
            std::fprintf(stderr, "zentrel-server: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "zentrel-server: %s does not take \"%s\" (see --help)\n",
                         a.c_str(), v);
            return 2;
        }
    }
    return 0;
}

// The service's clock. It reads the wall clock because the service turns it into calendar days;
// durations are measured with steady_clock instead.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Each request's start and what its handler had to say, for its log line; a request is handled
// on one thread from its routing to its logging.
thread_local std::chrono::steady_clock::time_point requestStart;
// Pool threads serve one request after another, so the pre-routing handler must reset this and
// requestReplayMs, or a line would show an earlier request's values.
thread_local std::string requestNote;
thread_local double requestReplayMs = 0;

// Turns a service Reply into the HTTP response and leaves its error text and replay time in the
// thread's variables, where the logger picks them up.
void send(httplib::Response& res, const server::Reply& r) {
    res.status = r.status;
    if (r.retryAfter > 0) res.set_header("Retry-After", std::to_string(r.retryAfter));
    requestReplayMs = r.replayMs;
    // contains must come first: operator[] on a const json may not be asked for a key it lacks.
    if (r.status >= 400 && r.body.contains("error"))
        requestNote = r.body["error"].get<std::string>();
    res.set_content(r.body.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json");
}

// Keeps an absent parameter apart from an empty one: without "limit" the leaderboard uses its
// default, while "limit=" arrives as "" and is refused.
std::optional<std::string> param(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return std::nullopt;
    return req.get_param_value(key);
}

// Behind a load balancer every request comes from the balancer: the client is the first address
// it forwards.
std::string clientOf(const httplib::Request& req, bool trustProxy) {
    if (trustProxy && req.has_header("X-Forwarded-For")) {
        std::string first = req.get_header_value("X-Forwarded-For");
        // Without a comma find gives npos and substr keeps the whole value. A blank first entry
        // falls through to the connection's own address.
        first = first.substr(0, first.find(','));
        const auto b = first.find_first_not_of(' '), e = first.find_last_not_of(' ');
        if (b != std::string::npos) return first.substr(b, e - b + 1);
    }
    return req.remote_addr;
}

// The handlers hold the service by reference, so it must outlive the server's listening;
// trustProxy is copied into them.
void route(httplib::Server& http, server::Service& service, bool trustProxy) {
    http.set_pre_routing_handler(
        [&service, trustProxy](const httplib::Request& req, httplib::Response& res) {
            requestStart = std::chrono::steady_clock::now();
            requestNote.clear();
            requestReplayMs = 0;
            // A browser's CORS preflight is answered before admit, so it uses up none of the
            // address's allowance; the headers it asks about are the default ones set below.
            if (req.method == "OPTIONS") {
                res.status = 204;
                return httplib::Server::HandlerResponse::Handled;
            }
            // admit returns a reply only when it refuses. Every other request takes one from its
            // address's bucket here, health checks included.
            if (auto refused = service.admit(clientOf(req, trustProxy))) {
                send(res, *refused);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    http.Get("/v1/health", [&service](const httplib::Request&, httplib::Response& res) {
        send(res, service.health());
    });
    http.Get("/v1/daily", [&service](const httplib::Request&, httplib::Response& res) {
        send(res, service.daily());
    });
    http.Post("/v1/games",
              [&service, trustProxy](const httplib::Request& req, httplib::Response& res) {
                  send(res, service.submit(req.body, clientOf(req, trustProxy)));
              });
    // The pattern lets only digits through, but a number may still be too long for 64 bits; the
    // service answers that with 404.
    http.Get("/v1/games/([0-9]+)", [&service](const httplib::Request& req, httplib::Response& res) {
        send(res, service.game(req.matches[1]));
    });
    http.Get("/v1/leaderboard", [&service](const httplib::Request& req, httplib::Response& res) {
        send(res, service.leaderboard(param(req, "day"), param(req, "mode"), param(req, "limit")));
    });
    // What httplib answers itself (no such path, a body over the limit) is JSON too.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib also calls this for error statuses the handlers set themselves; a body already
        // there is their reply and must stay.
        if (!res.body.empty()) return;
        const char* what = res.status == 404   ? "no such endpoint"
                           : res.status == 413 ? "the body is over 256 KiB"
                           : res.status == 405 ? "method not allowed"
                                               : "bad request";
        send(res, {res.status, json{{"error", what}}});
    });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            // Stays as it is when the thrown object is not a std::exception.
            std::string what = "unknown";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            // The exception's own text goes to this log line only. The client and the request's
            // log line get the fixed message sent below.
            logLine({{"level", "error"}, {"event", "handler_failed"}, {"error", what}});
            send(res, {500, json{{"error", "the server could not store the game"}}});
        });
    // Runs once the response is written, on the request's thread, which is why the thread-local
    // start and note are still this request's.
    http.set_logger([trustProxy](const httplib::Request& req, const httplib::Response& res) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              requestStart)
                        .count();
        // Times are rounded to keep lines short: 12.3456 ms becomes 1235 / 100 = 12.35. The replay
        // time keeps three decimals.
        nlohmann::ordered_json line{{"level", "info"},
                                    {"event", "request"},
                                    {"method", req.method},
                                    {"path", req.path},
                                    {"status", res.status},
                                    {"ms", std::round(ms * 100) / 100},
                                    {"address", clientOf(req, trustProxy)}};
        if (requestReplayMs > 0) line["replay_ms"] = std::round(requestReplayMs * 1000) / 1000;
        if (!requestNote.empty()) line["error"] = requestNote;
        logLine(line);
    });
    // Lets web pages of any origin call the API. Content-Type has to be listed because a JSON POST
    // triggers a preflight, whose answer a browser may keep for 86400 s, a day.
    http.set_default_headers({{"Access-Control-Allow-Origin", "*"},
                              {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                              {"Access-Control-Allow-Headers", "Content-Type"},
                              {"Access-Control-Max-Age", "86400"}});
    // httplib answers a larger body with 413 itself, and the error handler above gives that its
    // JSON text.
    http.set_payload_max_length(server::kMaxBody);
}

}  // namespace

// The order matters: block the signals, open the store, build the service on it, bind the port,
// start the signal thread, then serve on this thread until stopped. Shutdown runs backwards, with
// the store closed last.
int main(int argc, char** argv) {
    Options o;
    if (int rc = parseOptions(argc, argv, o)) return rc < 0 ? 0 : rc;

    // The signals wait for one thread alone: every thread made after this inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before the store, the pool and the waiter can start threads: a thread with these
    // signals unblocked would take one by its default action and end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; now the
    // write just fails with an error.
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<server::GameStore> store;
    try {
        store = server::openStore(o.db, o.dbConnections);
    } catch (const std::exception& e) {
        logLine({{"level", "error"}, {"event", "store_failed"}, {"error", e.what()}});
        return 1;
    }
    logLine({{"level", "info"}, {"event", "store_open"}, {"db", store->describe()}});

    // The service gets a bare pointer and does not own the store, so the store must stay open
    // until no request is running.
    server::Service service({store.get(), server::replayRecord, server::seedOfDay, nowMs},
                            o.limits);
    httplib::Server http;
    // httplib calls this when it starts listening, and owns and deletes the pool it returns.
    http.new_task_queue = [n = o.threads] { return new httplib::ThreadPool(size_t(n)); };
    route(http, service, o.trustProxy);
    // httplib's default also sets SO_REUSEPORT, which lets a second server take a port in use
    // and share its requests; a port in use must fail to start instead.
    http.set_socket_options([](socket_t sock) {
        // Allows a restart to bind at once while connections of the previous run still linger in
        // TIME_WAIT.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    int port = o.port;
    if (port == 0)
        port = http.bind_to_any_port(o.host);
    else if (!http.bind_to_port(o.host, port))
        port = -1;
    // port is -1 by now, so the log line gives the requested o.port.
    if (port < 0) {
        logLine({{"level", "error"},
                 {"event", "listen_failed"},
                 {"host", o.host},
                 {"port", o.port},
                 {"error", std::strerror(errno)}});
        return 1;
    }

    // Whichever side sets this first, the signal thread or main, owns the shutdown; the exchange
    // tells the other that it came second.
    std::atomic<bool> stopping{false};
    // Frees the signal thread from its wait for is_running when listening ended without that being
    // seen.
    std::atomic<bool> listenEnded{false};
    std::thread waiter([&] {
        int sig = 0;
        // Takes a blocked signal as an ordinary return value, so what follows may lock, log and
        // sleep, which a signal handler may not.
        sigwait(&stopSignals, &sig);
        if (stopping.exchange(true)) return;  // the server ended on its own and woke this thread
        logLine({{"level", "info"}, {"event", "stopping"}, {"signal", strsignal(sig)}});
        // A stop before the loop runs would be lost: wait for it to run.
        while (!http.is_running() && !listenEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        http.stop();
    });

    // Logged after the bind, with the port really bound, so a start with port 0 can be found from
    // this line.
    logLine({{"level", "info"},
             {"event", "listening"},
             {"host", o.host},
             {"port", port},
             {"pid", static_cast<int>(getpid())},
             {"threads", o.threads},
             {"player_limit", o.limits.gamesPerPlayerMinute},
             {"address_limit", o.limits.requestsPerAddressMinute}});
    // Blocks here for the server's whole life, until http.stop() or a failure of the listening
    // itself.
    bool served = http.listen_after_bind();
    listenEnded = true;
    // If no signal came, the waiter still sits in sigwait and join would hang. SIGTERM aimed at
    // that thread wakes it, and it sees stopping set and returns.
    if (!stopping.exchange(true)) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    // Only now, with listening over and the waiter joined, does no one use the store any more.
    store.reset();
    logLine({{"level", "info"}, {"event", "stopped"}});
    return served || stopping ? 0 : 1;
}
