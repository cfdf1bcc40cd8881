// Staged routines: C++20 coroutines owned by a component. `co_await engine::wait(s)` resumes on a
// later frame once s seconds of game time have passed (a deadline, checked once per frame).
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

// The web toolchain's standard library still keeps coroutines under std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif

namespace engine {

class Routine {
  public:
    struct promise_type {
        double resumeAt = 0.0;
        int64_t resumeFrame = 0;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // The scheduler takes the coroutine over.
    Handle release() { return std::exchange(h_, {}); }

  private:
    Handle h_{};
};

struct WaitAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Suspend until `seconds` of game time have passed; always resumes on a later frame.
inline WaitAwaiter wait(double seconds) {
    return WaitAwaiter{seconds};
}

// Suspend until the next frame.
inline WaitAwaiter nextFrame() {
    return WaitAwaiter{0.0};
}

}  // namespace engine
